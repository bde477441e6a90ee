/*
 * Keeps this computer's record of the signed-in account in step with the service, and checks now
 * and then which synced captures both sides still hold. refreshAccount fetches the account and
 * then records its origin, user and workspaces, and repairs the default workspace. reconcileIfDue
 * runs at most once per reconcile age. Each method calls ensureCurrent after its network call and
 * before writing anything, so a reply that arrives after the session was stopped changes nothing.
 */
#include "sync/SyncEngine.h"

#include "sync/ReconcileGuard.h"

#include <algorithm>

namespace tavro {

void SyncEngine::refreshAccount(std::stop_token session) {
    const auto info = client_.me(session);
    ensureCurrent(session);
    store_.setSyncMeta(SyncLedger::originKey, origin_);
    store_.setSyncMeta("user_id", info.user.id);
    store_.setSyncMeta("user_name", info.user.name);
    ledger_.upsertPerson(info.user);
    ledger_.replaceWorkspaces(info.workspaces);
    // The default is kept only while the account still lists it. Otherwise it moves to the first
    // listed workspace, or is cleared when there are none. For example, a default of w2 with
    // workspaces [w1, w3] becomes w1.
    const auto current = store_.syncMeta("default_workspace_id");
    const bool stillMember = current && std::any_of(info.workspaces.begin(), info.workspaces.end(),
                                                    [&](const Workspace& workspace) {
                                                        return workspace.id == *current;
                                                    });
    if (!stillMember)
        store_.setSyncMeta("default_workspace_id", info.workspaces.empty()
                                                       ? std::nullopt
                                                       : std::optional(info.workspaces.front().id));
    lastAccountRefresh_ = config_.timings.clock();
}

void SyncEngine::reconcileIfDue(std::stop_token session) {
    std::optional<Seconds> last;
    try {
        if (auto text = store_.syncMeta("last_reconcile"))
            last = parseISO8601(*text);
    } catch (const std::exception&) {
        // An unreadable time counts as no reconcile yet, so one runs now.
    }
    // Returns early when the last reconcile is younger than reconcileAge.
    if (last && config_.timings.clock() - *last < config_.timings.reconcileAge)
        return;

    const auto sent = ledger_.syncedCaptureIDs();
    const auto reply = client_.reconcile(sent, session);
    ensureCurrent(session);
    int dropped = 0;
    // Counts only the drops the ledger actually made, so postChange fires only when something
    // local went.
    for (const auto& id : reconcileDrops(sent, reply.drop))
        if (ledger_.dropSyncedCapture(id))
            ++dropped;
    if (!reply.missing.empty()) {
        ledger_.log("info", std::to_string(reply.missing.size()) +
                                " captures missing locally; pulling everything again");
        // Resetting the cursor to 0 makes the next pass pull everything from the start, which
        // brings back the missing captures.
        store_.setSyncMeta("cursor", "0");
        scheduler_.want();
    }
    store_.setSyncMeta("last_reconcile", formatISO8601(config_.timings.clock()));
    if (dropped > 0)
        store_.postChange();
}

} // namespace tavro
