/*
 * Runs one push-and-pull exchange per cycle call. It collects local changes and sends them with
 * the stored cursor and some queued group resyncs. It then applies the reply in order: push
 * results, people, pulled rows, cursor, group resyncs and drops. State that outlasts one call
 * includes the queue of groups to ask for in full, a read-ahead of the next pull page, the rows
 * whose refused values await the service's copy, and a generation counter that is bumped on each
 * pull restart. beginPass resets the once-per-pass restart allowance, and endPass drops any unused
 * read-ahead.
 */
#include "sync/SyncExchanger.h"

#include "model/Uuid.h"
#include "model/Wire.h"
#include "store/PushTables.h"
#include "sync/PushBatch.h"
#include "sync/SyncProtocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <set>

namespace tavro {

using nlohmann::json;

namespace {

// At most this many group ids go in one request; the rest stay queued for later exchanges.
constexpr std::size_t maxFullGroups = 50;
// A resync entry whose id has this prefix asks for a workspace reset, not a group.
constexpr std::string_view workspaceResetPrefix = "workspace:";

using Applier = bool (SyncLedger::*)(const json&);
// Pairs a reply table name with the ledger member that applies one of its rows. That member's true
// result is what triggers rowArrived.
struct PulledTable {
    std::string_view name;
    Applier apply;
};
// Parents before the rows that point at them.
constexpr std::array<PulledTable, 6> pulledTables{{
    {"groups", &SyncLedger::applyRemoteGroup},
    {"group_members", &SyncLedger::applyRemoteGroupMember},
    {"captures", &SyncLedger::applyRemoteCapture},
    {"capture_images", &SyncLedger::applyRemoteImage},
    {"comments", &SyncLedger::applyRemoteComment},
    {"activity", &SyncLedger::applyRemoteActivity},
}};

// A missing value or text that is not wholly an integer reads as 0, which means a pull from the
// start. For example, "42" gives 42, while "42x" gives 0 because parsing stops before the end.
std::int64_t storedCursor(const CaptureStore& store) {
    auto text = store.syncMeta("cursor");
    if (!text)
        return 0;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    return error == std::errc() && end == text->data() + text->size() ? value : 0;
}

// An absent or non-array value counts as zero entries.
size_t arraySize(const json* value) {
    return value && value->is_array() ? value->size() : 0;
}

// A field that is not a string, such as a numeric id, reads as absent.
std::optional<std::string> text(const json& object, std::string_view key) {
    auto value = Wire::field(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

void logSkipped(SyncLedger& ledger, size_t count, std::string_view what) {
    if (count > 0)
        ledger.log("warn", "Skipped " + std::to_string(count) + " " + std::string(what));
}

// Rows are applied a bounded run per transaction, so the app never waits on a whole reply
// while a commit per row does not cost more than the row; each row has a savepoint of its own,
// so one that cannot be applied costs only itself. The reply's rows go table by table, each
// table's found by walking the reply's index again (a list of them would cost as much memory as
// the index itself), and taken from it one at a time as they are applied, so that a row as
// large as the reply is not held twice. Gives the workspaces the rows name.
using RowHeard = std::function<void(std::string_view table, const std::string& id)>;

std::set<std::string> applyPulledRows(SyncLedger& ledger, SyncReply& reply, std::stop_token session,
                                      const RowHeard& arriving, const RowHeard& arrived) {
    std::set<std::string> workspaces;
    constexpr size_t rowsPerTransaction = 100;
    const size_t count = reply.changeCount();
    size_t unusable = 0;
    // Rows with no table or an unknown table are only counted here. The table loop below matches
    // known names only, so these rows are never applied.
    for (size_t index = 0; index < count; ++index) {
        const auto table = reply.changeTable(index);
        unusable += !table || std::none_of(pulledTables.begin(), pulledTables.end(),
                                           [&](const auto& t) { return t.name == *table; });
    }
    logSkipped(ledger, unusable, "pulled changes of no known table or without a row");

    for (const PulledTable& pulled : pulledTables) {
        // Finds the next row of this table at or after from, or returns count when there is none.
        const auto next = [&](size_t from) {
            while (from < count && reply.changeTable(from) != pulled.name)
                ++from;
            return from;
        };
        // Each transaction takes up to 100 of this table's rows, and index carries over between
        // transactions. For example, 250 capture rows commit as 100, 100 and 50.
        for (size_t index = next(0); index < count;) {
            // The stop is checked only between transactions, so a stopped session returns the
            // workspaces seen so far without leaving a batch half applied.
            if (session.stop_requested())
                return workspaces;
            ledger.store().db().transaction([&] {
                for (size_t taken = 0; index < count && taken < rowsPerTransaction;
                     index = next(index + 1), ++taken) {
                    try {
                        const json item = reply.takeChange(index);
                        const json& row = *Wire::field(item, "row");
                        // The workspace is recorded before the apply runs. A workspace therefore
                        // counts as carried even when its row fails to apply, and dropWorkspaces
                        // then keeps it.
                        if (auto workspace = text(row, "workspace_id"))
                            workspaces.insert(std::move(*workspace));
                        const auto id = text(row, "id");
                        // rowArriving runs before the apply, so it sees this computer's unsent
                        // changes before the pulled row overwrites them.
                        if (id)
                            arriving(pulled.name, *id);
                        if ((ledger.*pulled.apply)(row) && id)
                            arrived(pulled.name, *id);
                    } catch (const std::exception& error) {
                        ledger.log("warn", "Couldn't apply " + std::string(pulled.name) +
                                               " row: " + error.what());
                    }
                }
            });
        }
    }
    return workspaces;
}

// Ids the server names for removal: only id-shaped text reaches the store.
std::vector<std::string> usableIDs(SyncLedger& ledger, const json* value, std::string_view what) {
    std::vector<std::string> ids;
    size_t unusable = 0;
    for (auto& id : Wire::strings(value)) {
        // Text that fails Wire::isID is only counted, and the count is logged once below.
        if (Wire::isID(id))
            ids.push_back(std::move(id));
        else
            ++unusable;
    }
    logSkipped(ledger, unusable, what);
    return ids;
}

// Lists of the reply that came as something else are read as empty; the log says which.
void logMistyped(SyncLedger& ledger, const json& fields) {
    std::string keys;
    for (const char* key : {"results", "people", "changes", "resync_groups", "dropped_captures",
                            "dropped_workspaces"})
        if (auto value = Wire::field(fields, key); value && !value->is_null() && !value->is_array())
            keys += (keys.empty() ? "" : ", ") + std::string(key);
    if (!keys.empty())
        ledger.log("warn", "Skipped reply fields that are not lists: " + keys);
}

} // namespace

SyncExchanger::SyncExchanger(CaptureStore& store, SyncLedger& ledger, SyncClient& client,
                             ScreenshotBlobs& blobs, RefreshAccount refreshAccount)
    : store_(store)
    , ledger_(ledger)
    , client_(client)
    , blobs_(blobs)
    , refreshAccount_(std::move(refreshAccount)) {}

// Throws Abandoned once the session is stopped. cycle calls it after each step that may wait, so a
// stopped session's reply is never applied.
void SyncExchanger::ensureCurrent(std::stop_token session) {
    if (session.stop_requested())
        throw Abandoned{};
}

void SyncExchanger::beginPass() {
    workspaceResetDone_ = false;
}

void SyncExchanger::endPass() {
    readAhead_.drop();
}

bool SyncExchanger::cycle(std::stop_token session, int exchangesLeft) {
    // A page asked for ahead carried no local changes: those wait for the next exchange.
    const bool askedAhead = readAhead_.active();
    // An exchange answered from the read-ahead carries an empty batch.
    const PushBatch batch = collect(askedAhead, session);
    ensureCurrent(session);

    const auto storedDeviceID = store_.syncMeta("device_id");
    // Without a stored device id, a fresh UUID is made for this request only. It is not stored
    // here.
    const std::string deviceID = storedDeviceID ? *storedDeviceID : makeUUID();
    const std::vector<std::string> fullGroups = takeFullGroups(askedAhead);
    const json body = {{"changes", batch.changes},
                       {"cursor", storedCursor(store_)},
                       {"device_id", deviceID},
                       {"full_groups", fullGroups}};

    SyncReply reply = send(body, fullGroups, askedAhead, session);
    const json& fields = reply.fields();
    logMistyped(ledger_, fields);
    // Considered before the reply is applied. The read-ahead gets the remaining exchange budget
    // and the same session.
    readAheadIfPullOnly(reply, batch, deviceID, askedAhead, exchangesLeft, session);
    // handleResult may ask for another exchange.
    const bool resultsAskAgain = applyResults(fields, batch);

    ensureCurrent(session);
    applyPeople(fields);
    const auto carried = applyPulledRows(
        ledger_, reply, session,
        [this](std::string_view table, const auto& id) { rowArriving(table, id); },
        [this](std::string_view table, const auto& id) { rowArrived(table, id); });
    ensureCurrent(session);
    // Stored only after the rows are applied. If the session stopped during them, the check above
    // throws first, so the cursor does not advance and the same page is pulled again.
    storeCursor(fields);
    const bool workspaceResetAsked = applyGroupResyncs(fields);
    applyDrops(fields, carried, session);
    // Stale awaited values are settled only on a reply that ends the pull.
    if (!Wire::boolean(Wire::field(fields, "more")))
        forgetValuesNotSent();
    const bool workspaceReset = restartPull(workspaceResetAsked, session);

    if (reply.changeCount() > 0 || !batch.changes.empty())
        store_.postChange();

    // Another exchange is needed when the server has more, groups remain queued, the pull
    // restarted, a result asked again, or the batch was cut.
    return Wire::boolean(Wire::field(fields, "more")) || !fullGroupsQueue_.empty() ||
           workspaceReset || resultsAskAgain || batch.cut;
}

PushBatch SyncExchanger::collect(bool askedAhead, std::stop_token session) {
    if (askedAhead)
        return PushBatch{};
    // Blobs are ensured for each image the batch carries before anything is sent.
    return collectPush(ledger_,
                       [&](const CaptureImage& image) { blobs_.ensureBlobs(image, session); });
}

std::vector<std::string> SyncExchanger::takeFullGroups(bool askedAhead) {
    // Nothing is taken for a read-ahead exchange, because that request was already made without
    // groups. For example, with 120 queued, 50 are sent and 70 wait.
    const size_t taken = askedAhead ? 0 : std::min(fullGroupsQueue_.size(), maxFullGroups);
    std::vector<std::string> fullGroups(fullGroupsQueue_.begin(), fullGroupsQueue_.begin() + taken);
    fullGroupsQueue_.erase(fullGroupsQueue_.begin(), fullGroupsQueue_.begin() + taken);
    return fullGroups;
}

SyncReply SyncExchanger::send(const json& body, const std::vector<std::string>& fullGroups,
                              bool askedAhead, std::stop_token session) {
    try {
        SyncReply reply = askedAhead ? readAhead_.take() : client_.sync(body, session);
        ensureCurrent(session);
        return reply;
    } catch (...) {
        // The groups are asked for again by the next request that gets through.
        for (auto it = fullGroups.rbegin(); it != fullGroups.rend(); ++it)
            if (std::find(fullGroupsQueue_.begin(), fullGroupsQueue_.end(), *it) ==
                fullGroupsQueue_.end())
                fullGroupsQueue_.insert(fullGroupsQueue_.begin(), *it);
        throw;
    }
}

void SyncExchanger::readAheadIfPullOnly(const SyncReply& reply, const PushBatch& batch,
                                        const std::string& deviceID, bool askedAhead,
                                        int exchangesLeft, std::stop_token session) {
    // A cursor is still stored only once its page is.
    if (!askedAhead && exchangesLeft > 0 && batch.changes.empty() && !batch.cut &&
        fullGroupsQueue_.empty())
        if (auto next = nextPullRequest(reply, deviceID))
            readAhead_.start(
                std::move(*next),
                [this](const json& request, std::stop_token stop) {
                    return client_.sync(request, stop);
                },
                [deviceID](const SyncReply& page) { return nextPullRequest(page, deviceID); },
                exchangesLeft, session);
}

bool SyncExchanger::applyResults(const json& fields, const PushBatch& batch) {
    // One transaction for all the results of a reply: they are many small writes.
    const json* results = Wire::field(fields, "results");
    auto resultObjects = SyncProtocol::objects(results);
    // Non-object entries start the unmatched count.
    size_t unmatched = arraySize(results) - resultObjects.size();
    // A capture's verdict first: whether a refusal of its screenshots and comments counts
    // depends on it.
    std::stable_partition(resultObjects.begin(), resultObjects.end(), [&](const json& result) {
        const auto id = text(result, "id");
        const auto row = id ? batch.rows.find(*id) : batch.rows.end();
        return row == batch.rows.end() || row->second.captureID.empty();
    });
    const bool askAgain = store_.db().transaction([&] {
        bool again = false;
        for (const auto& result : resultObjects) {
            auto id = text(result, "id");
            if (!id || !batch.rows.count(*id)) {
                ++unmatched;
                continue;
            }
            // handleResult comes before "|| again", so every result is still handled after one has
            // asked for another exchange.
            again = handleResult(result, batch.rows) || again;
        }
        return again;
    });
    logSkipped(ledger_, unmatched, "push results that name no row of this push");
    return askAgain;
}

void SyncExchanger::applyPeople(const json& fields) {
    for (const auto& person : SyncProtocol::objects(Wire::field(fields, "people")))
        ledger_.applyRemotePerson(person);
}

void SyncExchanger::storeCursor(const json& fields) {
    // Stored as decimal text, in the form storedCursor reads back.
    store_.setSyncMeta("cursor", std::to_string(Wire::integer(Wire::field(fields, "cursor"))));
}

bool SyncExchanger::applyGroupResyncs(const json& fields) {
    bool workspaceReset = false;
    size_t unusableGroups = 0;
    for (const auto& entry : SyncProtocol::objects(Wire::field(fields, "resync_groups"))) {
        auto id = text(entry, "id");
        // Entries without a string id are skipped and not counted.
        if (!id)
            continue;
        if (text(entry, "mode") == "drop") {
            if (Wire::isID(*id)) {
                ledger_.dropGroup(*id);
                rowArrived("groups", *id, "removed by the server");
            } else
                ++unusableGroups;
        } else if (id->starts_with(workspaceResetPrefix)) {
            workspaceReset = true;
        } else if (!Wire::isID(*id)) {
            ++unusableGroups;
        } else if (std::find(fullGroupsQueue_.begin(), fullGroupsQueue_.end(), *id) ==
                   fullGroupsQueue_.end()) {
            fullGroupsQueue_.push_back(*id);
        }
    }
    logSkipped(ledger_, unusableGroups, "group resyncs for ids that are not ids");
    return workspaceReset;
}

void SyncExchanger::applyDrops(const json& fields, const std::set<std::string>& carried,
                               std::stop_token session) {
    // Each dropped capture goes through rowArrived, so values still awaited for it are settled and
    // reported as gone.
    for (const auto& id : usableIDs(ledger_, Wire::field(fields, "dropped_captures"),
                                    "dropped captures whose ids are not ids")) {
        ledger_.dropCapture(id);
        rowArrived("captures", id, "removed by the server");
    }
    dropWorkspaces(usableIDs(ledger_, Wire::field(fields, "dropped_workspaces"),
                             "dropped workspaces whose ids are not ids"),
                   carried, session);
}

bool SyncExchanger::restartPull(bool asked, std::stop_token session) {
    // A server that asks for a fresh pull in every reply would otherwise restart the pull for
    // the whole pass.
    if ((!asked && !pullAgain_) || workspaceResetDone_)
        return false;
    workspaceResetDone_ = true;
    pullAgain_ = false;
    // Bumping the generation marks earlier awaited values as stale. forgetValuesNotSent settles
    // them once a reply ends the restarted pull.
    ++pullGeneration_;
    store_.setSyncMeta("cursor", "0");
    // The account is refreshed only on a server-asked reset.
    if (asked)
        refreshAccount_(session);
    return true;
}

void SyncExchanger::dropWorkspaces(const std::vector<std::string>& ids,
                                   const std::set<std::string>& carried, std::stop_token session) {
    if (ids.empty())
        return;
    // Names are read before the account refresh, so a workspace that the refresh removes can still
    // be named in the log.
    std::map<std::string, std::string> names;
    for (const auto& workspace : store_.workspaces())
        names[workspace.id] = workspace.name;
    const auto named = [&](const std::string& id) {
        const auto found = names.find(id);
        return found != names.end() ? "workspace " + found->second : "workspace " + idTail(id);
    };
    // A member taken out and let back in is named for removal while the same reply brings the
    // workspace back: the rows, or the account as the service lists it now, tell.
    std::vector<std::string> leaving;
    for (const auto& id : ids) {
        if (carried.count(id))
            ledger_.log("info", "Kept " + named(id) +
                                    ": the service named it as left but still sends what is in it");
        else
            leaving.push_back(id);
    }
    if (leaving.empty())
        return;
    // One refresh serves every leaving workspace. Its list decides which ones really go.
    refreshAccount_(session);
    std::set<std::string> listed;
    for (const auto& workspace : store_.workspaces())
        listed.insert(workspace.id);
    for (const auto& id : leaving) {
        if (listed.count(id)) {
            ledger_.log("info",
                        "Kept " + named(id) +
                            ": the service named it as left but your account still lists it");
            continue;
        }
        // dropWorkspace returns how many captures had unsent changes kept. For example, 1 reads
        // "capture is kept in a new capture", and 3 reads "captures are kept in new captures".
        const std::int64_t kept = ledger_.dropWorkspace(id);
        std::string line =
            "Removed " + named(id) + " from this computer: you are no longer a member";
        if (kept > 0)
            line += "; your changes not yet sent to " + std::to_string(kept) +
                    (kept == 1 ? " capture are kept in a new capture"
                               : " captures are kept in new captures") +
                    " on this computer";
        ledger_.log(kept > 0 ? "warn" : "info", line);
    }
}

void SyncExchanger::rowArriving(std::string_view table, const std::string& id) {
    const auto awaited = awaitingValues_.find(id);
    // Only a capture records whether it had unsent changes, and only before its pulled row is
    // applied.
    if (awaited != awaitingValues_.end() && table == "captures")
        awaited->second.unsentBefore = ledger_.unsentChangesOn(id);
}

void SyncExchanger::rowArrived(std::string_view table, const std::string& id,
                               std::string_view gone) {
    const auto awaited = awaitingValues_.find(id);
    // The table must match too, so the same id arriving in another table leaves the entry waiting.
    if (awaited == awaitingValues_.end() || awaited->second.table != table)
        return;
    const std::size_t comments = awaited->second.comments;
    const bool unsentBefore = awaited->second.unsentBefore;
    // The entry is removed and its refusal settled whether the row survived or not.
    awaitingValues_.erase(awaited);
    ledger_.settleRefusal(id);
    const auto name = PushTables::named(table);
    // A table PushTables cannot name counts as not here. A soft-deleted row also counts as gone.
    const bool here =
        name &&
        !store_.db()
             .query("SELECT 1 AS one FROM " + *name + " WHERE id = ? AND deleted_at IS NULL;", {id})
             .empty();
    const std::string row = std::string(table) + " " + idTail(id);
    if (here) {
        std::string line = row + ": the service's values are back";
        if (comments == 1)
            line += "; yours are kept in a comment";
        else if (comments > 1)
            line += "; yours are kept in " + std::to_string(comments) + " comments";
        ledger_.log("info", line);
        return;
    }
    // The ledger has said so when other changes of this computer's waited.
    if (unsentBefore)
        return;
    std::string line = row + ": " + std::string(gone) + "; the change it refused went with it";
    if (comments == 1)
        line += ", and so did the comment that kept your values";
    else if (comments > 1)
        line += ", and so did the comments that kept your values";
    ledger_.log("warn", line);
}

void SyncExchanger::forgetValuesNotSent() {
    std::erase_if(awaitingValues_, [&](const auto& awaited) {
        // Entries from the current pull generation stay. For example, one from generation 2 is
        // settled while pullGeneration_ is 3.
        if (awaited.second.generation >= pullGeneration_)
            return false;
        ledger_.settleRefusal(awaited.first);
        return true;
    });
}

std::optional<json> SyncExchanger::nextPullRequest(const SyncReply& reply,
                                                   const std::string& deviceID) {
    const json& fields = reply.fields();
    // There is no further page when the pull is done, or when the reply lists group resyncs, which
    // need a full exchange to handle.
    if (!Wire::boolean(Wire::field(fields, "more")) ||
        !SyncProtocol::objects(Wire::field(fields, "resync_groups")).empty())
        return std::nullopt;
    // The next page asks from the reply's cursor with no changes and no groups.
    return json{{"changes", json::array()},
                {"cursor", Wire::integer(Wire::field(fields, "cursor"))},
                {"device_id", deviceID},
                {"full_groups", json::array()}};
}

} // namespace tavro
