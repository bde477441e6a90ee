/*
 * Keeps a capture's tags and comments in the local database. replaceTags rewrites the capture_tags
 * links, creating tag rows by name as needed. setTags wraps it with a pending mark and a change
 * notice, and changeTags writes only when the normalized list would differ. Comments are read
 * through decodeComment, which fills defaults, and addComment completes the author fields and sync
 * state before inserting and touching the capture's updated_at.
 */
#include "store/CaptureStore.h"

#include "model/TagNames.h"
#include "model/Uuid.h"
#include "store/EnumColumn.h"

namespace tavro {

// Names are normalized before any lookup, so the links follow that form. Tags rows are matched by
// exact name, and a missing one is created with a fresh UUID. INSERT OR IGNORE drops a link that
// is already there. Nothing is marked pending here; setTags adds that.
void CaptureStore::replaceTags(const std::vector<std::string>& names, std::string_view captureID) {
    const auto normal = normalizedTagNames(names);
    db_->transaction([&] {
        db_->execute("DELETE FROM capture_tags WHERE capture_id = ?;", {captureID});
        for (const auto& name : normal) {
            auto rows = db_->query("SELECT id FROM tags WHERE name = ?;", {name});
            std::optional<std::string> tagID;
            if (!rows.empty())
                tagID = rows.front().string("id");
            if (!tagID) {
                tagID = makeUUID();
                db_->execute("INSERT INTO tags (id, name, created_at) VALUES (?,?,?);",
                             {*tagID, name, now()});
            }
            db_->execute("INSERT OR IGNORE INTO capture_tags (capture_id, tag_id) VALUES (?,?);",
                         {captureID, *tagID});
        }
    });
}

void CaptureStore::setTags(const std::vector<std::string>& names, std::string_view captureID) {
    db_->transaction([&] {
        replaceTags(names, captureID);
        markPending("captures", captureID, {"tags"});
        postChange();
    });
}

std::vector<std::string> CaptureStore::changeTags(const TagChange& change,
                                                  std::string_view captureID) {
    return db_->transaction([&] {
        const std::vector<std::string> stored = tags(captureID);
        const std::vector<std::string> changed = withTagChange(stored, change);
        // Compares against the normalized stored list. A change that leaves that list as it is
        // writes nothing, marks nothing pending and posts no change.
        if (changed != normalizedTagNames(stored))
            setTags(changed, captureID);
        // Reads back from the database so the caller sees the stored form, whether or not anything
        // was written.
        return tags(captureID);
    });
}

Comment CaptureStore::decodeComment(const Row& row) {
    Comment comment;
    auto id = row.string("id");
    // A row without an id gets a fresh UUID, so its id differs on each read.
    comment.id = id ? *id : makeUUID();
    comment.captureID = row.string("capture_id").value_or("");
    // Missing fields fall back to "unknown", "" for body, now() for created_at, "comment" for kind
    // and the local sync state.
    comment.author = row.string("author").value_or("unknown");
    comment.isAgent = row.boolValue("is_agent");
    comment.body = row.string("body").value_or("");
    comment.createdAt = row.date("created_at").value_or(now());
    comment.authorID = row.string("author_id");
    comment.actorLabel = row.string("actor_label");
    comment.kind = row.string("kind").value_or("comment");
    comment.syncState = enumColumn(row, "sync_state", SyncState::local);
    return comment;
}

std::vector<Comment> CaptureStore::comments(std::string_view captureID) const {
    std::vector<Comment> out;
    for (const auto& row : db_->query(
             "SELECT * FROM comments WHERE capture_id = ? ORDER BY created_at ASC;", {captureID}))
        out.push_back(decodeComment(row));
    return out;
}

void CaptureStore::addComment(Comment comment) {
    if (!comment.authorID)
        comment.authorID = currentUserID();
    // An agent comment without a label gets one naming the author and the signed-in user. Author
    // "agent" and user "user" give "agent · user"; with no user name, the label is just "agent".
    if (comment.isAgent && !comment.actorLabel) {
        auto userName = currentUserName();
        comment.actorLabel = userName ? comment.author + " · " + *userName : comment.author;
    }
    db_->transaction([&] {
        auto capture = rawCapture(comment.captureID);
        // Only a local comment on a shared capture is promoted to pendingPush. A missing capture,
        // or one that is not shared, leaves the state as passed.
        if (capture && capture->isShared() && comment.syncState == SyncState::local)
            comment.syncState = SyncState::pendingPush;
        // INSERT OR IGNORE keeps an existing row with the same id, yet the capture's updated_at is
        // still bumped and a change still posted below.
        db_->execute("INSERT OR IGNORE INTO comments (id, capture_id, author, is_agent, body, "
                     "created_at, author_id, actor_label, kind, sync_state) "
                     "VALUES (?,?,?,?,?,?,?,?,?,?);",
                     {comment.id, comment.captureID, comment.author,
                      SQLValue::flag(comment.isAgent), comment.body, comment.createdAt,
                      comment.authorID, comment.actorLabel, comment.kind,
                      rawValue(comment.syncState)});
        db_->execute("UPDATE captures SET updated_at = ? WHERE id = ?;",
                     {now(), comment.captureID});
        postChange();
    });
}

} // namespace tavro
