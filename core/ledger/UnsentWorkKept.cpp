/*
 * Saves the unsent part of a capture that is live and not matched by
 * PushTables::neverSharedCapture. When the capture has pending edits other than a delete, or
 * screenshots or comments the service never had, a new local capture copied from it takes them
 * over. The checks, the copy and the moves all run in one database transaction. The copy's id is
 * returned; otherwise nothing changes and nothing is returned.
 */
#include "ledger/SyncLedger.h"

#include "ledger/LocalPending.h"
#include "model/Uuid.h"
#include "store/PushTables.h"

namespace tavro {

namespace {

// Screenshots and comments of a capture that the service never had.
const std::string unsentImages = "capture_id = ?1 AND deleted_at IS NULL AND (sync_state = "
                                 "'local' OR " +
                                 std::string(PushTables::awaitingFirstPush) + ")";
// Comments still local or waiting to be pushed count as unsent; unlike images, they have no
// deletion condition.
constexpr std::string_view unsentComments =
    "capture_id = ?1 AND sync_state IN ('local', 'pendingPush')";

} // namespace

std::optional<std::string> SyncLedger::keepUnsentWork(std::string_view captureID) {
    return db_->transaction([&]() -> std::optional<std::string> {
        auto rows = db_->query("SELECT sync_state, pending FROM captures WHERE id = ? AND "
                               "deleted_at IS NULL AND NOT " +
                                   PushTables::neverSharedCapture + ";",
                               {captureID});
        if (rows.empty())
            return std::nullopt; // gone, deleted here, or staying as a local capture anyway
        const auto fields = localPendingFields(rows.front());
        // A pending delete is not work worth keeping, even alongside other pending fields.
        const bool edited = !fields.empty() && !fields.count("delete");
        // Binds captureID as ?1, the placeholder both where clauses use.
        const auto count = [&](const std::string& table, std::string_view where) {
            return db_
                ->query("SELECT COUNT(*) AS n FROM " + table + " WHERE " + std::string(where) + ";",
                        {captureID})
                .front()
                .intValue("n")
                .value_or(0);
        };
        if (!edited && count("capture_images", unsentImages) == 0 &&
            count("comments", unsentComments) == 0)
            return std::nullopt;

        Capture kept = *store_.rawCapture(captureID);
        kept.id = makeUUID();
        kept.updatedAt = now();
        kept.remoteID.reset();
        kept.syncState = SyncState::local;
        kept.dirty = false;
        kept.workspaceID.reset();
        kept.groupID.reset();  // the workspace's group goes with it
        kept.authorID.reset(); // the one who kept it, as for any capture made here
        kept.assigneeID.reset();
        kept.version = 0;
        kept.localOnly = true; // so that no default workspace takes it
        store_.insert(kept, store_.tags(captureID), {});
        // localOnly only has to hold while the row is inserted; once stored, the copy has
        // local_only = 0.
        db_->execute("UPDATE captures SET local_only = 0 WHERE id = ?;", {kept.id});
        // The same conditions as the counts above pick what moves: ?1 is the old capture and ?2
        // the copy. The moved images also lose their pending data.
        db_->execute("UPDATE capture_images SET capture_id = ?2, sync_state = 'local', pending = "
                     "NULL WHERE " +
                         unsentImages + ";",
                     {captureID, kept.id});
        db_->execute("UPDATE comments SET capture_id = ?2, sync_state = 'local' WHERE " +
                         std::string(unsentComments) + ";",
                     {captureID, kept.id});
        store_.refreshCover(kept.id);
        return kept.id;
    });
}

} // namespace tavro
