/*
 * Reads and writes the groups table for CaptureStore. Every query's rows become CaptureGroups
 * through decodeGroup, which fills missing columns with defaults, and every lookup skips rows with
 * deleted_at set. Writes run inside a Database transaction, so the existence and name checks see
 * the same rows the write then changes. Both writers call postChange, and markPending records
 * which columns changed. Deleting a shared group archives it instead.
 */
#include "store/CaptureStore.h"

#include "model/Text.h"
#include "model/Uuid.h"
#include "store/EnumColumn.h"

namespace tavro {

namespace {

std::vector<CaptureGroup> decodeGroups(const std::vector<Row>& rows) {
    std::vector<CaptureGroup> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.push_back(CaptureStore::decodeGroup(row));
    return out;
}

// The folder holds the path itself or anything below it: the folder is given a trailing slash
// before the prefix test. So "/a/b" holds "/a/b" and "/a/b/c" but not "/a/bc".
bool folderHolds(std::string folder, std::string_view path) {
    if (path == folder)
        return true;
    if (!folder.ends_with('/'))
        folder += '/';
    return path.starts_with(folder);
}

} // namespace

// Fills every missing column with a default, so a sparse row still decodes. fallbackTime is read
// once, so a row missing both dates gets equal createdAt and updatedAt.
CaptureGroup CaptureStore::decodeGroup(const Row& row) {
    const Seconds fallbackTime = now();
    CaptureGroup group;
    auto id = row.string("id");
    group.id = id ? *id : makeUUID();
    group.name = row.string("name").value_or("Untitled");
    group.colorHex = row.string("color_hex").value_or("#6E7BF2");
    group.path = row.string("path");
    group.createdAt = row.date("created_at").value_or(fallbackTime);
    group.updatedAt = row.date("updated_at").value_or(fallbackTime);
    group.remoteID = row.string("remote_id");
    group.syncState = enumColumn(row, "sync_state", SyncState::local);
    group.dirty = row.boolValue("dirty");
    group.deletedAt = row.date("deleted_at");
    group.workspaceID = row.string("workspace_id");
    // Only the exact text "workspace" gives a workspace group; null or any other value gives a
    // private one.
    group.visibility = row.string("visibility") == "workspace" ? GroupVisibility::workspace
                                                               : GroupVisibility::privateGroup;
    group.createdBy = row.string("created_by");
    group.defaultAssigneeID = row.string("default_assignee_id");
    group.archivedAt = row.date("archived_at");
    group.version = row.intValue("version").value_or(0);
    return group;
}

std::vector<CaptureGroup> CaptureStore::groups() const {
    return decodeGroups(db_->query("SELECT * FROM groups WHERE deleted_at IS NULL AND archived_at "
                                   "IS NULL ORDER BY name COLLATE NOCASE;"));
}

std::vector<CaptureGroup> CaptureStore::groups(std::int64_t characters) const {
    // Ordered as groups() orders them, but by the names as cut: sorting by whole names would
    // hold them all. Names alike that far are ordered by id.
    return decodeGroups(db_->query(
        "SELECT id, substr(name, 1, ?1) AS name, color_hex, substr(path, 1, ?1) AS path, "
        "created_at, updated_at, remote_id, sync_state, dirty, deleted_at, workspace_id, "
        "visibility, created_by, default_assignee_id, archived_at, version FROM groups g WHERE "
        "deleted_at IS NULL AND archived_at IS NULL ORDER BY substr(g.name, 1, ?1) COLLATE NOCASE, "
        "g.id;",
        {characters}));
}

// Excludes deleted rows but not archived ones, unlike groups().
std::optional<CaptureGroup> CaptureStore::group(std::string_view id) const {
    auto rows = db_->query("SELECT * FROM groups WHERE id = ? AND deleted_at IS NULL;", {id});
    if (rows.empty())
        return std::nullopt;
    return decodeGroup(rows.front());
}

std::optional<CaptureGroup>
CaptureStore::groupNamed(std::string_view name,
                         const std::optional<std::string>& workspaceID) const {
    return liveGroupNamed(name, workspaceID, false);
}

std::optional<CaptureGroup>
CaptureStore::archivedGroupNamed(std::string_view name,
                                 const std::optional<std::string>& workspaceID) const {
    return liveGroupNamed(name, workspaceID, true);
}

std::optional<CaptureGroup>
CaptureStore::liveGroupNamed(std::string_view name, const std::optional<std::string>& workspaceID,
                             bool archived) const {
    // Names match case-insensitively, and a null workspace matches both a null and an empty
    // workspace_id. archived picks whether archived_at must be set or unset.
    auto rows = db_->query(std::string("SELECT * FROM groups WHERE LOWER(name) = LOWER(?) AND "
                                       "COALESCE(workspace_id, '') = COALESCE(?, '') AND "
                                       "deleted_at IS NULL AND archived_at IS ") +
                               (archived ? "NOT NULL;" : "NULL;"),
                           {name, workspaceID});
    if (rows.empty())
        return std::nullopt;
    return decodeGroup(rows.front());
}

std::optional<CaptureGroup> CaptureStore::groupMatchingPath(std::string_view path) const {
    // Walks groups in name order and returns the first match. With nested folders, the group whose
    // name sorts first wins, not the deepest folder.
    for (auto& group : groups())
        if (group.path && !group.path->empty() && folderHolds(*group.path, path))
            return std::move(group);
    return std::nullopt;
}

CaptureGroup CaptureStore::upsertGroup(const CaptureGroup& record) {
    // The existence and name checks and the write are one transaction, so two programs creating
    // the same group at once end with one.
    return db_->transaction([&]() -> CaptureGroup {
        CaptureGroup group = record;
        // The name is normalized before the clash check, so the check and the stored name agree.
        group.name = text::singleLine(group.name);
        auto stored = db_->query("SELECT workspace_id FROM groups WHERE id = ?;", {group.id});
        const bool exists = !stored.empty();
        if (exists) {
            // The row keeps its workspace whatever the record says; names clash within it.
            group.workspaceID = stored.front().string("workspace_id");
        } else {
            if (!group.workspaceID)
                group.workspaceID = defaultWorkspaceID();
            if (!group.createdBy)
                group.createdBy = currentUserID();
        }
        // A different group already holding this name in the workspace is returned as is, and
        // nothing is written. Archived groups don't count as a clash.
        if (auto other = groupNamed(group.name, group.workspaceID); other && other->id != group.id)
            return *other;
        // For an existing id, only the columns in the SET list change, and dirty is forced to 1.
        // created_at, remote_id, sync_state, workspace_id, visibility, created_by and version keep
        // their stored values.
        db_->execute(
            "INSERT INTO groups (id, name, color_hex, path, created_at, updated_at, remote_id, "
            "sync_state, dirty, deleted_at, workspace_id, visibility, created_by, "
            "default_assignee_id, archived_at, version, pending) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
            "name = excluded.name, color_hex = excluded.color_hex, path = excluded.path, "
            "updated_at = excluded.updated_at, dirty = 1, deleted_at = excluded.deleted_at, "
            "default_assignee_id = excluded.default_assignee_id, "
            "archived_at = excluded.archived_at;",
            {group.id, group.name, group.colorHex, group.path, group.createdAt, now(),
             group.remoteID, rawValue(group.syncState), SQLValue::flag(group.dirty),
             SQLValue::date(group.deletedAt), group.workspaceID, rawValue(group.visibility),
             group.createdBy, group.defaultAssigneeID, SQLValue::date(group.archivedAt),
             group.version, nullptr});
        // An update marks only the columns that sync sends for a group, while a new row marks all
        // of its columns.
        if (exists)
            markPending("groups", group.id, {"name", "color_hex", "archived_at"});
        else
            markPending("groups", group.id, {"*"});
        postChange();
        return group;
    });
}

void CaptureStore::deleteGroup(std::string_view id) {
    db_->transaction([&] {
        // group() skips deleted rows. So an unknown id, or one already deleted, takes the else
        // branch: a missing id changes no row, and a deleted one gets its deleted_at rewritten.
        auto found = group(id);
        const Seconds time = now();
        // A shared group is archived rather than deleted and is queued for sync. A private group
        // is only marked deleted, with no pending columns recorded.
        if (found && found->isShared()) {
            db_->execute(
                "UPDATE groups SET archived_at = ?, updated_at = ?, dirty = 1 WHERE id = ?;",
                {time, time, id});
            markPending("groups", id, {"archived_at"});
        } else {
            db_->execute(
                "UPDATE groups SET deleted_at = ?, updated_at = ?, dirty = 1 WHERE id = ?;",
                {time, time, id});
        }
        // Runs on every call, even one that changed no row.
        postChange();
    });
}

} // namespace tavro
