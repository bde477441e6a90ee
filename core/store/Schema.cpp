/*
 * Keeps the library's layout in step with the program. The five numbered scripts bring a file from
 * its stored user_version up to currentVersion inside one transaction. Indexes and tables added
 * later carry no version: they are created where missing, under a zero busy wait, so a locked file
 * is left for a later try. migrate is the waiting path for the numbered steps; addLateAdditions
 * and addLateTables cover what came after.
 */
#include "store/Schema.h"

#include "store/Database.h"
#include "store/DatabaseError.h"

#include <algorithm>
#include <array>

namespace tavro::Schema {

namespace {

// The base layout. Every statement uses IF NOT EXISTS, so running it over a partly built file adds
// only what is missing.
constexpr const char* step1 = R"SQL(
CREATE TABLE IF NOT EXISTS projects (
    id          TEXT PRIMARY KEY,
    name        TEXT NOT NULL,
    color_hex   TEXT NOT NULL DEFAULT '#6E7BF2',
    path        TEXT,
    created_at  REAL NOT NULL,
    updated_at  REAL NOT NULL,
    remote_id   TEXT,
    sync_state  TEXT NOT NULL DEFAULT 'local',
    dirty       INTEGER NOT NULL DEFAULT 0,
    deleted_at  REAL
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_projects_name ON projects(name) WHERE deleted_at IS NULL;
CREATE INDEX IF NOT EXISTS idx_projects_path ON projects(path);
CREATE TABLE IF NOT EXISTS captures (
    id             TEXT PRIMARY KEY,
    created_at     REAL NOT NULL,
    updated_at     REAL NOT NULL,
    note           TEXT NOT NULL DEFAULT '',
    status         TEXT NOT NULL DEFAULT 'open',
    priority       TEXT NOT NULL DEFAULT 'normal',
    project_id     TEXT REFERENCES projects(id) ON DELETE SET NULL,
    image_path     TEXT NOT NULL,
    thumb_path     TEXT,
    image_width    INTEGER NOT NULL DEFAULT 0,
    image_height   INTEGER NOT NULL DEFAULT 0,
    image_bytes    INTEGER NOT NULL DEFAULT 0,
    capture_mode   TEXT NOT NULL DEFAULT 'region',
    app_name       TEXT,
    app_bundle_id  TEXT,
    window_title   TEXT,
    url            TEXT,
    display_name   TEXT,
    claimed_by     TEXT,
    claimed_at     REAL,
    resolved_at    REAL,
    resolution_ref TEXT,
    remote_id      TEXT,
    sync_state     TEXT NOT NULL DEFAULT 'local',
    dirty          INTEGER NOT NULL DEFAULT 0,
    deleted_at     REAL
);
CREATE INDEX IF NOT EXISTS idx_captures_status ON captures(status) WHERE deleted_at IS NULL;
CREATE INDEX IF NOT EXISTS idx_captures_created ON captures(created_at) WHERE deleted_at IS NULL;
CREATE INDEX IF NOT EXISTS idx_captures_project ON captures(project_id) WHERE deleted_at IS NULL;
CREATE TABLE IF NOT EXISTS tags (
    id          TEXT PRIMARY KEY,
    name        TEXT NOT NULL,
    created_at  REAL NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_tags_name ON tags(name);
CREATE TABLE IF NOT EXISTS capture_tags (
    capture_id  TEXT NOT NULL REFERENCES captures(id) ON DELETE CASCADE,
    tag_id      TEXT NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
    PRIMARY KEY (capture_id, tag_id)
);
CREATE INDEX IF NOT EXISTS idx_capture_tags_tag ON capture_tags(tag_id);
CREATE TABLE IF NOT EXISTS comments (
    id          TEXT PRIMARY KEY,
    capture_id  TEXT NOT NULL REFERENCES captures(id) ON DELETE CASCADE,
    author      TEXT NOT NULL,
    is_agent    INTEGER NOT NULL DEFAULT 0,
    body        TEXT NOT NULL,
    created_at  REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_comments_capture ON comments(capture_id, created_at);
CREATE TABLE IF NOT EXISTS activity (
    id          TEXT PRIMARY KEY,
    capture_id  TEXT REFERENCES captures(id) ON DELETE CASCADE,
    kind        TEXT NOT NULL,
    detail      TEXT NOT NULL DEFAULT '',
    actor       TEXT NOT NULL DEFAULT 'you',
    created_at  REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_activity_capture ON activity(capture_id, created_at);
CREATE INDEX IF NOT EXISTS idx_activity_created ON activity(created_at);
)SQL";

// Moves screenshots into their own table. The backfill gives each live capture that has no image
// row one, at position 0, copied from its cover columns, with a random 32-hex-digit id.
// Soft-deleted captures get none, and a capture that already has images is passed over, so a
// repeat run adds no duplicates.
constexpr const char* step2 = R"SQL(
CREATE TABLE IF NOT EXISTS capture_images (
    id              TEXT PRIMARY KEY,
    capture_id      TEXT NOT NULL REFERENCES captures(id) ON DELETE CASCADE,
    position        INTEGER NOT NULL DEFAULT 0,
    image_path      TEXT NOT NULL,
    annotated_path  TEXT,
    thumb_path      TEXT,
    width           INTEGER NOT NULL DEFAULT 0,
    height          INTEGER NOT NULL DEFAULT 0,
    bytes           INTEGER NOT NULL DEFAULT 0,
    annotation_json TEXT,
    created_at      REAL NOT NULL,
    remote_id       TEXT,
    sync_state      TEXT NOT NULL DEFAULT 'local',
    dirty           INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_capture_images_capture ON capture_images(capture_id, position);
INSERT INTO capture_images (id, capture_id, position, image_path, thumb_path, width, height, bytes, created_at)
SELECT lower(hex(randomblob(16))), c.id, 0, c.image_path, c.thumb_path, c.image_width, c.image_height, c.image_bytes, c.created_at
FROM captures c
WHERE c.deleted_at IS NULL
  AND NOT EXISTS (SELECT 1 FROM capture_images i WHERE i.capture_id = c.id);
)SQL";

// Renames projects to groups and project_id to group_id, then replaces the indexes that carried
// the old names.
constexpr const char* step3 = R"SQL(
ALTER TABLE projects RENAME TO groups;
ALTER TABLE captures RENAME COLUMN project_id TO group_id;
DROP INDEX IF EXISTS idx_projects_name;
DROP INDEX IF EXISTS idx_projects_path;
DROP INDEX IF EXISTS idx_captures_project;
CREATE UNIQUE INDEX IF NOT EXISTS idx_groups_name ON groups(name) WHERE deleted_at IS NULL;
CREATE INDEX IF NOT EXISTS idx_groups_path ON groups(path);
CREATE INDEX IF NOT EXISTS idx_captures_group ON captures(group_id) WHERE deleted_at IS NULL;
)SQL";

// Existing captures read 0 for the new column.
constexpr const char* step4 = R"SQL(
ALTER TABLE captures ADD COLUMN display_scale REAL NOT NULL DEFAULT 0;
)SQL";

// Foreign keys are switched off around the migration's transaction, not here: the pragma is a
// no-op inside a transaction.
constexpr const char* step5 = R"SQL(
UPDATE captures SET id = lower(id), group_id = lower(group_id);
UPDATE groups SET id = lower(id);
UPDATE capture_images SET id = lower(id), capture_id = lower(capture_id);
UPDATE comments SET id = lower(id), capture_id = lower(capture_id);
UPDATE activity SET id = lower(id), capture_id = lower(capture_id);
UPDATE tags SET id = lower(id);
UPDATE capture_tags SET capture_id = lower(capture_id), tag_id = lower(tag_id);
ALTER TABLE captures ADD COLUMN workspace_id TEXT;
ALTER TABLE captures ADD COLUMN author_id TEXT;
ALTER TABLE captures ADD COLUMN assignee_id TEXT;
ALTER TABLE captures ADD COLUMN claimed_by_id TEXT;
ALTER TABLE captures ADD COLUMN version INTEGER NOT NULL DEFAULT 0;
ALTER TABLE captures ADD COLUMN pending TEXT;
ALTER TABLE captures ADD COLUMN local_only INTEGER NOT NULL DEFAULT 0;
CREATE INDEX IF NOT EXISTS idx_captures_workspace ON captures(workspace_id) WHERE deleted_at IS NULL;
CREATE INDEX IF NOT EXISTS idx_captures_sync ON captures(sync_state);
ALTER TABLE groups ADD COLUMN workspace_id TEXT;
ALTER TABLE groups ADD COLUMN visibility TEXT NOT NULL DEFAULT 'private';
ALTER TABLE groups ADD COLUMN created_by TEXT;
ALTER TABLE groups ADD COLUMN default_assignee_id TEXT;
ALTER TABLE groups ADD COLUMN archived_at REAL;
ALTER TABLE groups ADD COLUMN version INTEGER NOT NULL DEFAULT 0;
ALTER TABLE groups ADD COLUMN pending TEXT;
DROP INDEX IF EXISTS idx_groups_name;
CREATE UNIQUE INDEX IF NOT EXISTS idx_groups_name ON groups(COALESCE(workspace_id, ''), name) WHERE deleted_at IS NULL;
ALTER TABLE capture_images ADD COLUMN original_sha256 TEXT;
ALTER TABLE capture_images ADD COLUMN marked_sha256 TEXT;
ALTER TABLE capture_images ADD COLUMN thumb_sha256 TEXT;
ALTER TABLE capture_images ADD COLUMN version INTEGER NOT NULL DEFAULT 0;
ALTER TABLE capture_images ADD COLUMN pending TEXT;
ALTER TABLE capture_images ADD COLUMN deleted_at REAL;
ALTER TABLE comments ADD COLUMN author_id TEXT;
ALTER TABLE comments ADD COLUMN actor_label TEXT;
ALTER TABLE comments ADD COLUMN kind TEXT NOT NULL DEFAULT 'comment';
ALTER TABLE comments ADD COLUMN sync_state TEXT NOT NULL DEFAULT 'local';
ALTER TABLE activity ADD COLUMN actor_id TEXT;
ALTER TABLE activity ADD COLUMN remote INTEGER NOT NULL DEFAULT 0;
CREATE TABLE IF NOT EXISTS people (
    id          TEXT PRIMARY KEY,
    name        TEXT NOT NULL,
    email       TEXT,
    image_url   TEXT,
    kind        TEXT NOT NULL DEFAULT 'person',
    updated_at  REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS workspaces (
    id            TEXT PRIMARY KEY,
    name          TEXT NOT NULL,
    slug          TEXT NOT NULL,
    role          TEXT NOT NULL,
    settings_json TEXT,
    updated_at    REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS group_members (
    group_id    TEXT NOT NULL,
    user_id     TEXT NOT NULL,
    removed_at  REAL,
    PRIMARY KEY (group_id, user_id)
);
CREATE TABLE IF NOT EXISTS sync_meta (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sync_log (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    at       REAL NOT NULL,
    level    TEXT NOT NULL,
    message  TEXT NOT NULL
);
)SQL";

// The index is the version a step starts from: steps[v] takes version v to v+1. A file at version
// 2 runs steps[2] through steps[4], that is step3, step4 and step5; a file at 0 runs all five.
constexpr std::array<const char*, 5> steps = {step1, step2, step3, step4, step5};

// Added to a library of the current version when it is opened, outside the numbered steps: an
// index changes nothing any reader sees (older programs read and write such a library as before,
// keeping the index up to date without knowing of it), so it needs no version of its own.
struct LateIndex {
    // Checked against sqlite_master before the statement runs, so an existing index costs only a
    // read.
    const char* name;
    const char* sql;
};

// Add an entry here for each new index; IF NOT EXISTS keeps a race between two programs harmless.
constexpr LateIndex lateIndexes[] = {
    // The board's order, live captures only, with the status for its filter: a page of the
    // listing reads its rows in order instead of sorting every match.
    {"idx_captures_board",
     "CREATE INDEX IF NOT EXISTS idx_captures_board ON captures((CASE priority WHEN 'high' THEN 0 "
     "WHEN 'normal' THEN 1 ELSE 2 END), created_at DESC, status) WHERE deleted_at IS NULL;"},
};

// Type and name are bound parameters, so one query serves both indexes and tables.
bool present(Database& db, const char* type, const char* name) {
    return !db.query("SELECT 1 AS one FROM sqlite_master WHERE type = ? AND name = ?;",
                     {type, name})
                .empty();
}

// For what no reader needs: tried at once, never waiting for another program's write lock, so
// that opening a busy library reads and serves at once. Says whether it went through; a library
// busy, read-only or full takes it at a later try.
template <class Write> bool withoutWaiting(Database& db, const Write& write) {
    try {
        // atOnce holds the busy limit at zero milliseconds while write runs, so a lock held
        // elsewhere fails at once instead of waiting.
        Database::BusyLimit atOnce(db, Database::Milliseconds(0));
        write();
        return true;
    } catch (const DatabaseError&) {
        return false;
    }
}

// Tries every index even after one fails, and reports true only if every one went through.
bool addLateIndexes(Database& db) {
    bool all = true;
    for (const auto& index : lateIndexes) {
        const bool added = withoutWaiting(db, [&] {
            if (!present(db, "index", index.name))
                db.executeRaw(index.sql);
        });
        // added is computed before the &&, so a failure never skips the indexes after it.
        all = all && added;
    }
    return all;
}

// Tables added after the last step. They leave the version as it is, so a program that knows
// only the five steps opens the library as before and passes them over.
constexpr const char* lateTables = R"SQL(
CREATE TABLE IF NOT EXISTS blob_failures (
    image_id   TEXT NOT NULL REFERENCES capture_images(id) ON DELETE CASCADE,
    transfer   TEXT NOT NULL,
    shape      TEXT NOT NULL,
    wait       REAL NOT NULL,
    retry_at   REAL NOT NULL,
    PRIMARY KEY (image_id, transfer)
);
CREATE TABLE IF NOT EXISTS service_values (
    row_table  TEXT NOT NULL,
    row_id     TEXT NOT NULL,
    capture_id TEXT NOT NULL REFERENCES captures(id) ON DELETE CASCADE,
    fields     TEXT NOT NULL,
    PRIMARY KEY (row_table, row_id)
);
)SQL";
// Must name each table that lateTables creates, since hasLateTables checks only these.
constexpr std::array<const char*, 2> lateTableNames = {"blob_failures", "service_values"};

} // namespace

int storedVersion(Database& db) {
    auto rows = db.query("PRAGMA user_version;");
    if (rows.empty())
        return 0;
    return int(rows.front().intValue("user_version").value_or(0));
}

// A file already at the current version only gets its late indexes, and whether they were added is
// ignored; a newer file is left untouched.
void migrate(Database& db) {
    const int version = storedVersion(db);
    if (version == currentVersion)
        addLateIndexes(db);
    if (version >= currentVersion)
        return;
    // All steps run in one immediate transaction: a second program opening the same old file
    // waits, then finds the new version and does nothing; a crash mid-way leaves the old version
    // intact rather than a half-migrated file that no longer opens.
    db.executeRaw("PRAGMA foreign_keys = OFF;");
    try {
        db.transaction([&] {
            // Read again under the transaction's lock: another program may have finished the
            // migration while this one waited.
            int version = storedVersion(db);
            if (version >= currentVersion)
                return;
            // The max guards a negative user_version, which would otherwise index before the
            // array.
            for (int step = std::max(version, 0); step < currentVersion; ++step)
                db.executeRaw(steps[size_t(step)]);
            // The version is written in the same transaction as the steps, so it is set only if
            // every step commits.
            db.executeRaw("PRAGMA user_version = " + std::to_string(currentVersion) + ";");
        });
    } catch (...) {
        // Foreign keys are turned back on before the error propagates, so the connection is not
        // left with them off.
        db.executeRaw("PRAGMA foreign_keys = ON;");
        throw;
    }
    db.executeRaw("PRAGMA foreign_keys = ON;");
    // Runs only after the commit, since the steps must exist first.
    addLateIndexes(db);
}

// The tables are tried even if an index failed, because both calls run before the &&.
bool addLateAdditions(Database& db) {
    const bool indexes = addLateIndexes(db);
    // Only a library that lacks one is written to.
    const bool tables = withoutWaiting(db, [&] {
        if (!hasLateTables(db))
            db.executeRaw(lateTables);
    });
    return indexes && tables;
}

// True only when every listed table exists; one missing table means false.
bool hasLateTables(Database& db) {
    return std::all_of(lateTableNames.begin(), lateTableNames.end(),
                       [&](const char* name) { return present(db, "table", name); });
}

// The check outside the transaction avoids taking the write lock when nothing is missing; the
// check inside covers another program adding the tables meanwhile.
void addLateTables(Database& db) {
    if (hasLateTables(db))
        return;
    db.transaction([&] {
        if (!hasLateTables(db))
            db.executeRaw(lateTables);
    });
}

} // namespace tavro::Schema
