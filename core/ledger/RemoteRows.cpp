/*
 * Applies rows pulled from the service for groups, group members, people, comments and activity to
 * the local database. Each apply method first checks the row's ids and lengths, and logs and
 * returns false when it skips one. Groups carry most of the logic: a pulled name that another
 * group here already holds is either taken, by folding that group into the pulled one
 * (makeRoomForGroupName, then joinGroups, in one transaction), or left, with the local name kept.
 * namesToTakeBack_, filled when the service refused a local rename, lets the pulled name win even
 * over a group the service has, and the next pull of that group uses the mark up. Comments and
 * activity are stored only for captures that have a row here.
 */
#include "ledger/SyncLedger.h"

#include "ledger/LocalPending.h"
#include "model/Text.h"
#include "model/TextLimits.h"
#include "model/Wire.h"
#include "store/PushTables.h"
#include "store/ServerRow.h"

namespace tavro {

namespace {

using nlohmann::json;

// The field's text as Wire::str reads it, or nullopt; callers store an absent value as NULL rather
// than a default.
std::optional<std::string> wireText(const json& row, std::string_view key) {
    return Wire::str(Wire::field(row, key));
}

// The sync log names a row by the end of its id.
std::string idTail(std::string_view id) {
    // An id longer than 8 characters keeps only its last 8, so a 36-character id logs as its final
    // 8. An id of 8 characters or fewer is used whole.
    return std::string(id.size() > 8 ? id.substr(id.size() - 8) : id);
}

// A name another computer wrote, on the one line every view gives it.
std::optional<std::string> wireName(const json& row, std::string_view key) {
    auto name = wireText(row, key);
    return name ? std::optional(text::singleLine(*name)) : std::nullopt;
}

} // namespace

// Any row with the id counts, because the query does not look at deleted_at.
bool SyncLedger::captureHere(std::string_view captureID) const {
    return !db_->query("SELECT 1 AS one FROM captures WHERE id = ?;", {captureID}).empty();
}

// Returns false for a row with bad ids or an overlong name, or for a new group whose name another
// group here keeps. A deletion counts as applied.
bool SyncLedger::applyRemoteGroup(const json& row) {
    auto id = ServerRow::text(row, "id");
    auto name = ServerRow::text(row, "name");
    if (!id || !name)
        return false;
    // Holders are matched, and the name is stored, in this one-line form.
    name = text::singleLine(*name);
    auto why = ServerRow::refusal(row, {"id"}, {"workspace_id"});
    if (!why)
        why = ServerRow::lengthRefusal(row, {{"name", TextLimits::groupNameCharacters}});
    if (why) {
        log("warn", "Skipped a groups row: " + *why);
        return false;
    }
    bool applied = true;
    db_->transaction([&] {
        if (Wire::date(Wire::field(row, "deleted_at"))) {
            // A deletion removes the row outright, whatever is pending on it.
            db_->execute("DELETE FROM groups WHERE id = ?;", {*id});
            return;
        }
        auto local = db_->query("SELECT sync_state, pending FROM groups WHERE id = ?;", {*id});
        const auto workspace = wireText(row, "workspace_id");
        // Missing visibility and colour fall back to fixed defaults. The colour is written only
        // when no colour change waits here.
        const auto visibility = ServerRow::textOr(row, "visibility", "private");
        const auto createdBy = wireText(row, "created_by");
        const auto assignee = wireText(row, "default_assignee_id");
        const auto version = Wire::integer(Wire::field(row, "version"));
        const auto updatedAt = ServerRow::dateOr(row, "updated_at", now());
        const auto color = ServerRow::textOr(row, "color_hex", "#6E7BF2");
        const auto archivedAt = Wire::date(Wire::field(row, "archived_at"));
        const auto pending =
            local.empty() ? std::set<std::string>() : localPendingFields(local.front());
        // The mark left by a refused rename is used up by this pull, whether or not the name is
        // then taken.
        const auto takingBack = namesToTakeBack_.find(*id);
        const bool refused = takingBack != namesToTakeBack_.end();
        if (refused)
            namesToTakeBack_.erase(takingBack);
        // A rename waiting here keeps the local name, so no holder is sought. Otherwise joining
        // lists the groups to fold in: it is empty when none holds the name, and nullopt when a
        // group the service has keeps it.
        const auto joining = pending.count("name")
                                 ? std::optional<std::vector<std::string>>()
                                 : makeRoomForGroupName(*id, workspace, *name, refused);
        const bool takesName = joining.has_value();
        const auto named = "\u201C" + *name + "\u201D";
        if (local.empty() && !takesName) {
            // Two groups of one name in a workspace: the service's second one cannot be here.
            log("warn", "Skipped a groups row: another group here is named " + named);
            applied = false;
            return;
        }
        // A pending rename is not logged: that local name is the user's own and is still to be
        // pushed.
        if (!pending.count("name") && !takesName)
            log("warn", "groups " + idTail(*id) + ": kept its name here; the service names it " +
                            named + ", as another group here is named");
        if (local.empty()) {
            // A group new here is stored as synced and clean, with no path.
            db_->execute("INSERT INTO groups (id, name, color_hex, path, created_at, updated_at, "
                         "sync_state, dirty, workspace_id, visibility, created_by, "
                         "default_assignee_id, archived_at, version) "
                         "VALUES (?,?,?,NULL,?,?,'synced',0,?,?,?,?,?,?);",
                         {*id, *name, color, ServerRow::dateOr(row, "created_at", now()), updatedAt,
                          workspace, visibility, createdBy, assignee, SQLValue::date(archivedAt),
                          version});
            joinGroups(*id, *joining, *name);
            return;
        }
        // Columns only the service sets are always overwritten. Name, colour and archive date are
        // written only when nothing here waits to change them.
        std::string sql = "UPDATE groups SET workspace_id = ?, visibility = ?, created_by = ?, "
                          "default_assignee_id = ?, version = ?, updated_at = ?";
        std::vector<SQLValue> values = {workspace, visibility, createdBy,
                                        assignee,  version,    updatedAt};
        if (takesName) {
            sql += ", name = ?";
            values.emplace_back(*name);
        }
        if (!pending.count("color_hex")) {
            sql += ", color_hex = ?";
            values.emplace_back(color);
        }
        if (!pending.count("archived_at")) {
            sql += ", archived_at = ?";
            values.push_back(SQLValue::date(archivedAt));
        }
        // Only a row with nothing pending becomes synced; otherwise its pending fields stay to be
        // pushed.
        if (pending.empty())
            sql += ", sync_state = 'synced', pending = NULL";
        sql += " WHERE id = ?;";
        values.emplace_back(*id);
        db_->execute(sql, values);
        // Holders that makeRoomForGroupName set apart with deleted_at = 0 are removed here, in the
        // same transaction as the insert path above.
        if (joining)
            joinGroups(*id, *joining, *name);
    });
    return applied;
}

// Finds the other live groups with the pulled name in the same workspace. For example, holders A
// (never pushed) and B (pushed) with takingBack false return nullopt at B, and A is left untouched
// because no update runs before the loop ends. With no holders, the result is an empty list, so
// the name is taken.
std::optional<std::vector<std::string>>
SyncLedger::makeRoomForGroupName(std::string_view id, const std::optional<std::string>& workspaceID,
                                 const std::string& name, bool takingBack) {
    // COALESCE lets a group with no workspace match another with none. The pulled group itself is
    // left out by id.
    const auto holders = db_->query(
        "SELECT id, " + std::string(PushTables::awaitingFirstPush) +
            " AS unpushed FROM groups WHERE COALESCE(workspace_id, '') = COALESCE(?, '') AND "
            "name = ? AND deleted_at IS NULL AND id != ?;",
        {workspaceID, name, id});
    std::vector<std::string> joining;
    for (const auto& holder : holders) {
        // A group the service has keeps its name; but a refused rename's row takes back the name
        // the service kept, or it would stay here under the name the service refused.
        if (holder.intValue("unpushed").value_or(0) == 0 && !takingBack)
            return std::nullopt;
        joining.push_back(holder.string("id").value_or(""));
    }
    // Out of the name index until it joins.
    for (const auto& holderID : joining)
        db_->execute("UPDATE groups SET deleted_at = 0 WHERE id = ?;", {holderID});
    return joining;
}

void SyncLedger::joinGroups(std::string_view id, const std::vector<std::string>& joining,
                            const std::string& name) {
    for (const auto& holderID : joining) {
        // Read before the holder's row is deleted below; it only chooses which line is logged.
        const bool unpushed = !db_->query("SELECT 1 AS one FROM groups WHERE id = ? AND " +
                                              std::string(PushTables::awaitingFirstPush) + ";",
                                          {holderID})
                                   .empty();
        // Made here and never sent: its push would join the service's group of that name, so
        // it joins it now, with its captures; one the service has learns of its new group too.
        // One the service has as well joins it the same way here, as the service's second group
        // of a name does: the service keeps that one as it is.
        for (const auto& capture :
             db_->query("SELECT id FROM captures WHERE group_id = ?;", {holderID})) {
            const std::string captureID = capture.string("id").value_or("");
            // Each moved capture is marked pending on group_id, so its new group is pushed.
            db_->execute("UPDATE captures SET group_id = ? WHERE id = ?;", {id, captureID});
            store_.markPending("captures", captureID, {"group_id"});
        }
        db_->execute("DELETE FROM groups WHERE id = ?;", {holderID});
        if (unpushed)
            log("info", "Group \u201C" + name +
                            "\u201D made here joined the service's group of the same name");
        else
            log("warn", "Group \u201C" + name +
                            "\u201D here joined the service's group of the same name, with its "
                            "captures; the service has both, and this computer shows one");
    }
}

// user_id is checked by ServerRow::personRefusal rather than as a plain id. removed_at becomes
// NULL when the row has no date there.
bool SyncLedger::applyRemoteGroupMember(const json& row) {
    auto groupID = ServerRow::text(row, "group_id");
    auto userID = ServerRow::text(row, "user_id");
    if (!groupID || !userID)
        return false;
    auto why = ServerRow::refusal(row, {"group_id"});
    if (!why)
        why = ServerRow::personRefusal(row, "user_id");
    if (why) {
        log("warn", "Skipped a group_members row: " + *why);
        return false;
    }
    // INSERT OR REPLACE makes a repeated membership row overwrite a stored one it conflicts with,
    // so a removal date can be set or cleared.
    db_->execute("INSERT OR REPLACE INTO group_members (group_id, user_id, removed_at) "
                 "VALUES (?,?,?);",
                 {*groupID, *userID, SQLValue::date(Wire::date(Wire::field(row, "removed_at")))});
    return true;
}

bool SyncLedger::applyRemotePerson(const json& row) {
    auto id = ServerRow::text(row, "id");
    if (!id)
        return false;
    if (auto why = ServerRow::personRefusal(row, "id")) {
        log("warn", "Skipped a people row: " + *why);
        return false;
    }
    // image_url is read only when image is absent.
    auto image = wireText(row, "image");
    if (!image)
        image = wireText(row, "image_url");
    // A person with no name is stored as "Someone", and one with no kind as "person".
    upsertPerson({*id, ServerRow::textOr(row, "name", "Someone"), wireText(row, "email"), image,
                  ServerRow::textOr(row, "kind", "person")});
    return true;
}

bool SyncLedger::applyRemoteComment(const json& row) {
    auto id = ServerRow::text(row, "id");
    auto captureID = ServerRow::text(row, "capture_id");
    if (!id || !captureID)
        return false;
    auto why = ServerRow::refusal(row, {"id", "capture_id"});
    if (!why)
        why = ServerRow::lengthRefusal(row, {{"body", TextLimits::commentCharacters}});
    if (why) {
        log("warn", "Skipped a comments row: " + *why);
        return false;
    }
    return db_->transaction([&] {
        // A deletion is applied, and counts as applied, even when the capture is not here.
        if (Wire::date(Wire::field(row, "deleted_at"))) {
            db_->execute("DELETE FROM comments WHERE id = ?;", {*id});
            return true;
        }
        // A comment on a capture gone from here (deleted on the server, or never taken) has
        // nothing to hang on: it is passed over.
        if (!captureHere(*captureID))
            return false;
        const auto authorID = wireText(row, "author_id");
        const auto label = wireName(row, "actor_label");
        const auto name = authorID ? store_.personName(*authorID) : std::nullopt;
        const auto kind = ServerRow::textOr(row, "kind", "comment");
        // The comment is this user's own only when the label is absent or equals the person's
        // name. If the label differs, the author becomes the label and, unless the kind is
        // conflict, is_agent is set.
        const bool mine =
            authorID && authorID == store_.currentUserID() && (!label || label == name);
        const std::string author = mine    ? std::string(localActor)
                                   : label ? *label
                                   : name  ? *name
                                           : "someone";
        const bool isAgent = kind != "conflict" && label && label != name;
        // On a repeated id, capture_id, created_at and author_id keep their first values; body,
        // label, kind, author and is_agent follow the service.
        db_->execute("INSERT INTO comments (id, capture_id, author, is_agent, body, created_at, "
                     "author_id, actor_label, kind, sync_state) VALUES (?,?,?,?,?,?,?,?,?,"
                     "'synced') ON CONFLICT(id) DO UPDATE SET body = excluded.body, "
                     "actor_label = excluded.actor_label, kind = excluded.kind, "
                     "author = excluded.author, is_agent = excluded.is_agent, "
                     "sync_state = 'synced';",
                     {*id, *captureID, author, SQLValue::flag(isAgent),
                      ServerRow::textOr(row, "body", ""),
                      ServerRow::dateOr(row, "created_at", now()), authorID, label, kind});
        return true;
    });
}

bool SyncLedger::applyRemoteActivity(const json& row) {
    auto id = ServerRow::text(row, "id");
    auto captureID = ServerRow::text(row, "capture_id");
    auto kind = ServerRow::text(row, "kind");
    if (!id || !captureID || !kind)
        return false;
    if (auto why = ServerRow::refusal(row, {"id", "capture_id"})) {
        log("warn", "Skipped an activity row: " + *why);
        return false;
    }
    return db_->transaction([&] {
        if (!captureHere(*captureID))
            return false;
        // If a local event of the same kind was recorded at 1000 s, a pulled one at 1060 s counts
        // as already recorded. One at 1090 s or later is inserted.
        const Seconds at = ServerRow::dateOr(row, "created_at", now());
        // The same event recorded here a moment ago is already in the history.
        if (!db_->query("SELECT 1 AS one FROM activity WHERE capture_id = ? AND kind = ? AND "
                        "remote = 0 AND ABS(created_at - ?) < 90 LIMIT 1;",
                        {*captureID, *kind, at})
                 .empty())
            return true;
        const auto actorID = wireText(row, "actor_id");
        const auto label = wireName(row, "actor_label");
        const auto name = actorID ? store_.personName(*actorID) : std::nullopt;
        // The actor is the label, else the person's name, else "someone". It becomes localActor
        // only for the current user's id when the current user's name matches it.
        std::string actor = label ? *label : name ? *name : "someone";
        if (actorID && actorID == store_.currentUserID()) {
            if (auto userName = store_.currentUserName(); userName && *userName == actor)
                actor = localActor;
        }
        const auto detail =
            Wire::summarize(*kind, Wire::field(row, "detail"), [this](std::string_view personID) {
                try {
                    return store_.personName(personID);
                } catch (const DatabaseError&) {
                    // The summary then names no one; the event itself is still worth keeping.
                    return std::optional<std::string>();
                }
            });
        // The column holds text: an event without a summary keeps an empty one.
        db_->execute("INSERT OR IGNORE INTO activity (id, capture_id, kind, detail, actor, "
                     "created_at, actor_id, remote) VALUES (?,?,?,?,?,?,?,?);",
                     {*id, *captureID, *kind, detail.value_or(""), actor, at, actorID, 1});
        // An id already stored is ignored by the insert and still counts as applied.
        return true;
    });
}

} // namespace tavro
