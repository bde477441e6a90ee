/*
 * Drives a sync engine against an in-process sync service through ExchangeFixture, and checks what
 * each pass sends, stores, reports and logs. Each test seeds local rows, writes rows as another
 * device or injects replies on the /v1/sync route, then runs syncNow. It reads back the request
 * bodies the service saw (syncBodies), server rows, the local store, the last status and the
 * drained log. Tests that loop over a case table share one fixture, so each iteration clears
 * requests or drains the log to keep later checks from counting earlier traffic. A local transport
 * wraps the curl one to fail or hold the Nth sync request, which tests a pull that asks for pages
 * ahead.
 */
#include "ExchangeFixture.h"
#include "MemoryPeak.h"
#include "PullReplies.h"
#include "model/Paths.h"

#include <map>
#include <thread>

using namespace tavro;
using namespace tavro::test;
using nlohmann::json;
using Kind = SyncStatus::Kind;

namespace {

// An empty subclass that gives these tests a suite name of their own over the shared fixture.
struct SyncExchange : ExchangeFixture {};

} // namespace

// One pass both pushes the local group, capture and comment and pulls the other device's two rows.
// The other device writes its comment before the capture it names, so the comment only attaches if
// captures are applied before comments.
TEST_F(SyncExchange, PushesWhatIsPendingAndPullsInTableOrder) {
    const auto group = newGroup("Bugs");
    const auto capture = newCapture("login fails", group);
    const auto comment = makeUUID();
    store.addComment({.id = comment, .captureID = capture, .body = "seen", .kind = "comment"});
    const auto theirs = makeUUID(); // its comment reaches the service first
    // Written before its capture exists on the service, so the order of writes would put the
    // comment first in the pull.
    service.writeAsOtherDevice("comments", {{"id", makeUUID()}, {"capture_id", theirs}});
    service.writeAsOtherDevice("captures", {{"id", theirs},
                                            {"workspace_id", SyncService::workspaceID},
                                            {"note", "from the other desk"}});
    syncNow(*engine);
    for (const auto& [table, id] :
         {std::pair{"groups", group}, {"captures", capture}, {"comments", comment}}) {
        EXPECT_EQ(syncState(table, id), "synced") << table;
        EXPECT_EQ(serverRow(table, id).value("version", 0), 1) << table;
    }
    EXPECT_EQ(store.rawCapture(capture)->version, 1);
    EXPECT_EQ(store.comments(theirs).size(), 1u) << "its capture was applied first";
    // The expected cursor of 5 equals the rows the service holds after the pass: three pushed here
    // and two from the other device.
    EXPECT_EQ(store.syncMeta("cursor"), "5");
    EXPECT_EQ(takeLog(), std::vector<std::string>{});
    const int posted = notifier->count;
    EXPECT_GE(posted, 1);
    // A second pass with nothing pending and nothing new must leave the notifier count unchanged.
    syncNow(*engine);
    EXPECT_EQ(notifier->count, posted) << "nothing moved, nothing posted";
}

TEST_F(SyncExchange, APassRunsAtMostTwentySixExchanges) {
    // A count of -1 repeats this reply for every request. "more": true then asks for another
    // exchange each time, so the pass ends only at the engine's own cap, and it still ends idle
    // rather than failed.
    service.inject({.route = "/v1/sync", .status = 200, .body = {{"more", true}}, .count = -1});
    syncNow(*engine);
    EXPECT_EQ(statuses.last()->kind, Kind::idle);
    EXPECT_EQ(syncBodies().size(), 26u);
}

// A server asking for a fresh pull of the workspace in every reply restarts the pull once a
// pass, not in every exchange.
TEST_F(SyncExchange, OneFreshPullOfTheWorkspacePerPass) {
    // Every reply asks for a fresh pull of "workspace:all" with cursor 9. The first request gets
    // it, and the second is sent with cursor 0. The second reply asks again but is not honoured in
    // the same pass, so the pass ends after two bodies and stores 9.
    service.inject({.route = "/v1/sync",
                    .status = 200,
                    .body = {{"resync_groups", {{{"id", "workspace:all"}}}}, {"cursor", 9}},
                    .count = -1});
    syncNow(*engine);
    const auto bodies = syncBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1].at("cursor"), 0);
    EXPECT_EQ(store.syncMeta("cursor"), "9");
    syncNow(*engine);
    // Two more bodies from the second pass show that the limit is per pass and not per engine.
    EXPECT_EQ(syncBodies().size(), 4u) << "the next pass honours one again";
}

// The groups asked for in a request that failed are asked for again.
TEST_F(SyncExchange, FullGroupRequestsSurviveAFailedRequest) {
    const std::string group = makeUUID();
    // Injected replies are used in order: the first asks for a full resync of the group, and the
    // request it causes is answered with 500.
    service.inject({.route = "/v1/sync",
                    .status = 200,
                    .body = {{"resync_groups", {{{"id", group}, {"mode", "full"}}}}}});
    service.inject({.route = "/v1/sync", .status = 500});
    syncNow(*engine);
    syncNow(*engine);
    const auto bodies = syncBodies();
    ASSERT_EQ(bodies.size(), 3u);
    // The full_groups list rides on the request that failed and on the first request of the next
    // pass, so a failure does not drop it.
    EXPECT_EQ(bodies[1].at("full_groups"), json::array({group}));
    EXPECT_EQ(bodies[2].at("full_groups"), json::array({group}));
}

// The push and the session are the service's: a redirect within it is followed, one anywhere
// else sends nothing there and fails the pass, saying so in plain words and where it led in the
// log.
TEST_F(SyncExchange, ARedirectOfTheExchangeIsFollowedOnlyWithinTheService) {
    // A second service stands for another site; its request list must stay empty in every case.
    SyncService elsewhere;
    const std::string port = std::to_string(service.port());
    struct Case {
        std::string location;
        std::optional<std::string> refused; // the origin named, when not followed
    };
    // The first two locations stay within the service: an absolute URL at its base and a path
    // relative to it. The last two keep the service's own port but change the host name or the
    // scheme, and are still expected to be refused.
    const std::vector<Case> cases = {
        {service.baseURL() + "/v1/sync", std::nullopt},
        {"/v1/sync?again=1", std::nullopt},
        {elsewhere.baseURL() + "/v1/sync", elsewhere.baseURL()},
        {"http://localhost:" + port + "/v1/sync", "http://localhost:" + port},
        {"https://127.0.0.1:" + port + "/v1/sync", "https://127.0.0.1:" + port},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        const auto id = newCapture("pushed");
        service.inject({.route = "/v1/sync", .status = 307, .headers = {{"Location", c.location}}});
        syncNow(*engine);
        EXPECT_TRUE(elsewhere.requests().empty()) << "nothing went elsewhere";
        if (!c.refused) {
            EXPECT_EQ(syncState("captures", id), "synced");
            // When a redirect is followed, the service sees two bodies: the one answered with 307
            // and the one sent to the Location.
            EXPECT_EQ(syncBodies().size(), 2u);
            EXPECT_EQ(statuses.last()->kind, Kind::idle);
            EXPECT_EQ(takeLog(), std::vector<std::string>{});
        } else {
            const std::string reason =
                "The server tried to send the request to another site; nothing was sent there.";
            EXPECT_EQ(syncState("captures", id), "pendingPush");
            // When a redirect is refused, only the first body reaches the service, and the capture
            // is left pending for a later pass.
            EXPECT_EQ(syncBodies().size(), 1u);
            EXPECT_EQ(statuses.last(), (SyncStatus{.kind = Kind::failed, .message = reason}));
            EXPECT_EQ(takeLog(), std::vector<std::string>{"error: " + reason + " (HTTP 307 to " +
                                                          *c.refused + ")"});
            // The injected 307 is used up, so this pass pushes normally.
            syncNow(*engine);
            EXPECT_EQ(syncState("captures", id), "synced") << "the next pass goes through";
            takeLog();
        }
        // Cleared so that syncBodies counts only the next case's requests.
        service.clearRequests();
    }
}

// A pulled note far over what the board stores is refused and logged, and the pass holds it
// about once, the reply that brought it included: not once more for each step it goes through.
TEST_F(SyncExchange, ANoteLargerThanTheBoardStoresIsRefusedAndHeldAboutOnce) {
    double replyMiB = 0;
    {
        const std::string body = oneNotePullReply(40'000'000);
        replyMiB = double(body.size()) / (1 << 20);
        service.inject({.route = "/v1/sync", .status = 200, .rawBody = body});
    }
    const MemoryPeak peak;
    syncNow(*engine);
    // The bound of 1.3 times the reply's size leaves room for one copy of the reply plus slack. A
    // second full copy made at any step of parsing or applying would exceed it.
    EXPECT_LT(peak.aboveStartMiB(), 1.3 * replyMiB)
        << peak.aboveStartMiB() << " MiB held for " << replyMiB << " MiB";
    EXPECT_EQ(takeLog(), std::vector<std::string>{"warn: Skipped a captures row: \"note\" is "
                                                  "longer than 100,000 characters."});
    // The row carried by the reply must not be stored, even partly.
    EXPECT_FALSE(store.rawCapture("00000000-0000-4000-8000-000000000009"));
    EXPECT_EQ(statuses.last()->kind, Kind::idle);
}

TEST_F(SyncExchange, AnEditMadeWhileThePushIsInFlightStaysPending) {
    const auto id = newCapture("before");
    // hold keeps the reply until release. The edit therefore lands after the push body was sent
    // but before its result comes back, and the result for the old text must not mark the newer
    // edit as synced.
    service.inject({.route = "/v1/sync", .hold = true});
    std::thread pass([&] { syncNow(*engine); });
    ASSERT_TRUE(eventually([&] { return !syncBodies().empty(); }));
    auto capture = *store.rawCapture(id);
    capture.note = "after";
    store.update(capture);
    service.release("/v1/sync");
    pass.join();
    EXPECT_EQ(syncState("captures", id), "pendingPush");
    syncNow(*engine);
    EXPECT_EQ(syncState("captures", id), "synced");
    // The second pass pushes the edited text, which shows the edit was kept pending and not
    // overwritten.
    EXPECT_EQ(serverRow("captures", id).value("note", ""), "after");
}

TEST_F(SyncExchange, HostileRepliesAreSkippedAndLogged) {
    const auto pushed = newCapture("pushed");
    const std::string ws = SyncService::workspaceID;
    // Each case pairs a raw reply with the exact log lines it must produce. NaN is not valid JSON
    // and fails the pass. A lone invalid byte or an unpaired surrogate becomes U+FFFD, while ids
    // shaped like paths, unknown tables, rows that are not objects and fields that are not lists
    // are counted and skipped.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {R"({"cursor": NaN})", {"error: Unexpected reply from the server."}},
        {R"({"changes": [{"table": "captures", "row": {"id": "0ddba11", "workspace_id": ")" + ws +
             "\", \"note\": \"caf\xE9\"}}]}",
         {}},
        // A web client's text may hold half a surrogate pair.
        {R"({"changes": [{"table": "captures", "row": {"id": "0ddba12", "workspace_id": ")" + ws +
             R"(", "note": "\ud800 \\ud800 \udc00\ud800\u0041 \ud83d\ude00 \ud83d"}}]})",
         {}},
        {R"({"changes": [{"table": "captures", "row": {"id": "../../etc", "workspace_id": "w"}}],)"
         R"( "dropped_captures": ["../x", "/etc"], "dropped_workspaces": ["a/b"],)"
         R"( "resync_groups": [{"id": "../g"}, {"id": "..", "mode": "drop"}]})",
         {"warn: Skipped 1 dropped workspaces whose ids are not ids",
          "warn: Skipped 2 dropped captures whose ids are not ids",
          "warn: Skipped 2 group resyncs for ids that are not ids",
          "warn: Skipped a captures row: \"id\" is not a usable id"}},
        {R"({"changes": [{"table": "users", "row": {}}, {"table": "captures", "row": 1}, 5],)"
         R"( "results": [{"id": 5}, "x", {"id": "someone-else"}]})",
         {"warn: Skipped 3 pulled changes of no known table or without a row",
          "warn: Skipped 3 push results that name no row of this push"}},
        {R"({"results": "fine", "changes": {}, "cursor": "abc", "more": "yes", "people": 1})",
         {"warn: Skipped reply fields that are not lists: results, people, changes"}},
    };
    // Files outside the library root are recorded before any reply, so ids such as "../../etc" can
    // be shown to create nothing beside it.
    const auto outside = filesUnder(library.root().parent_path()) - filesUnder(library.root());
    for (const auto& [body, logged] : cases) {
        SCOPED_TRACE(body);
        service.inject({.route = "/v1/sync", .status = 200, .rawBody = body});
        syncNow(*engine);
        EXPECT_EQ(statuses.last()->kind,
                  logged.size() == 1 && logged[0][0] == 'e' ? Kind::failed : Kind::idle);
        EXPECT_EQ(takeLog(), logged);
    }
    EXPECT_EQ(store.rawCapture("0ddba11")->note, "caf\uFFFD");
    EXPECT_EQ(store.rawCapture("0ddba12")->note, "\uFFFD \\ud800 \uFFFD\uFFFDA \U0001F600 \uFFFD");
    // No reply carried a usable cursor: NaN failed the whole reply, and "abc" is not stored.
    EXPECT_EQ(store.syncMeta("cursor"), "0");
    EXPECT_EQ(filesUnder(library.root().parent_path()) - filesUnder(library.root()), outside);
    // The only push results in these replies named 5, "x" and another id, so the pushed capture is
    // never confirmed.
    EXPECT_EQ(syncState("captures", pushed), "pendingPush") << "no result named it";
}

// A cursor no service could take back is refused with its reply, and the one stored stays and
// goes out with the next request; any cursor in range is stored as it comes.
TEST_F(SyncExchange, ACursorOutOfRangeIsRefusedAndTheStoredOneKept) {
    const std::string refused = "Unexpected reply from the server.";
    const struct {
        std::string cursor;                // as the reply's text has it
        std::optional<std::string> stored; // nothing: refused
    } cases[] = {
        {"-5", {}},
        {"\"-5\"", {}},
        {"1e+300", {}},
        {"-0.5", "0"},
        {"\"12\"", "12"},
        {"9007199254740992", {}},
        {"9007199254740991", "9007199254740991"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor);
        // Reset to 41 in every case, so a refused cursor can be told apart from a cursor that was
        // stored.
        store.setSyncMeta("cursor", "41");
        const auto pushed = newCapture("pushed");
        service.inject({.route = "/v1/sync",
                        .status = 200,
                        .rawBody = R"({"cursor": )" + c.cursor + R"(, "more": false})"});
        syncNow(*engine);
        EXPECT_EQ(store.syncMeta("cursor"), c.stored.value_or("41"));
        if (c.stored) {
            EXPECT_EQ(statuses.last()->kind, Kind::idle);
            EXPECT_EQ(takeLog(), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(statuses.last(), (SyncStatus{.kind = Kind::failed, .message = refused}));
        EXPECT_EQ(takeLog(), std::vector<std::string>{"error: " + refused + " (the cursor " +
                                                      c.cursor + " is out of range)"});
        // A refused cursor rejects the whole reply, including its push results, so the new capture
        // stays pending.
        EXPECT_EQ(syncState("captures", pushed), "pendingPush") << "nothing of it applied";
        syncNow(*engine);
        // The retry sends the kept 41 as a number, not the refused value.
        EXPECT_EQ(syncBodies().back().at("cursor"), 41);
        takeLog();
    }
}

// More rows of one table than one exchange lists go out in the same pass; screenshots held back
// where they are do not keep the pass going.
TEST_F(SyncExchange, ABacklogLongerThanOneListingGoesOutInOnePass) {
    struct Case {
        const char* table;
        int rows;
        size_t exchanges;
        std::int64_t left;
    };
    // A listing that comes back full makes the engine ask again, so a backlog that exactly fills
    // its listings costs one extra exchange that lists nothing. Images whose files are missing are
    // not counted as progress, so they take a single exchange and all 200 stay pending.
    const std::vector<Case> cases = {
        {"groups", 450, 3, 0},
        {"captures", 400, 3, 0}, // the third lists nothing more
        {"comments", 250, 2, 0},
        {"capture_images", 200, 1, 200}, // their files are missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const auto capture = newCapture(std::string("for ") + c.table);
        // Pushes the helper capture first, so the counts that follow cover only the backlog.
        syncNow(*engine);
        service.clearRequests();
        const std::string table = c.table;
        for (int i = 0; i < c.rows; ++i) {
            if (table == "groups")
                newGroup("Group " + std::to_string(i));
            else if (table == "captures")
                newCapture("Capture " + std::to_string(i));
            else if (table == "comments")
                store.addComment({.id = makeUUID(), .captureID = capture, .kind = "comment"});
            else
                store.addImage({.id = makeUUID(),
                                .captureID = capture,
                                .position = -1,
                                .imagePath = "2026/01/missing-" + std::to_string(i) + ".png"});
        }
        syncNow(*engine);
        EXPECT_EQ(syncBodies().size(), c.exchanges);
        EXPECT_EQ(
            store.db()
                .query("SELECT COUNT(*) AS n FROM " + table + " WHERE sync_state = 'pendingPush';")
                .front()
                .intValue("n"),
            c.left);
        takeLog();
    }
}

namespace {

// The curl transport, with the Nth sync request refused, or held until it is stopped.
class NthSyncRequest final : public HttpTransport {
public:
    // none passes every request through; refused fails the Nth sync request; held parks it until
    // the engine stops it.
    enum class Fault { none, refused, held };
    NthSyncRequest(int nth, Fault fault)
        : nth_(nth)
        , fault_(fault) {}

    // seen_ is incremented only for sync URLs, because && short-circuits. Only request number nth_
    // is faulted, and every later request goes to curl as usual. The faulted body is kept so a
    // test can read the cursor it carried.
    HttpResponse send(const HttpRequest& request, std::stop_token stop) override {
        if (request.url.ends_with("/v1/sync") && ++seen_ == nth_ && fault_ != Fault::none) {
            faulted_ = json::parse(request.body.value_or("{}"));
            if (fault_ == Fault::held) {
                held_ = true;
                // Returns once the stop token fires, such as on sign-out. Throwing stopped rather
                // than failed lets the engine treat the request as cancelled.
                eventually([&] { return stop.stop_requested(); });
                throw TransportError(TransportError::Kind::stopped, "stopped");
            }
            throw TransportError(TransportError::Kind::failed, "refused");
        }
        return inner_->send(request, stop);
    }
    // Streaming requests are never faulted; only send counts toward nth_.
    HttpResponse stream(const HttpRequest& request,
                        const std::function<void(std::string_view)>& onBody,
                        std::stop_token stop) override {
        return inner_->stream(request, onBody, stop);
    }

    json faulted() const { return faulted_; }
    bool held() const { return held_; }

private:
    std::shared_ptr<HttpTransport> inner_ = makeCurlTransport();
    const int nth_;
    const Fault fault_;
    // seen_ and held_ are atomic because the engine's thread writes them while the test thread
    // polls held().
    std::atomic<int> seen_{0};
    std::atomic<bool> held_{false};
    json faulted_;
};

} // namespace

// The pages of a long pull are asked for while the ones before them are applied; each cursor is
// stored once its page is, so a request that fails along the way leaves the library at the last
// page applied, and the next pass goes on from there. Sign-out stops a request asked ahead.
TEST_F(SyncExchange, ALongPullIsReadAheadPageByPage) {
    using Fault = NthSyncRequest::Fault;
    // The service pages 23 captures in pages of 5: 5, 5, 5, 5 and 3. Refusing the fourth request
    // leaves the three pages already applied, which is 15 captures. The held case signs out, which
    // forgets the account's captures, so 0 remain.
    const struct {
        const char* name;
        Fault fault;
        std::int64_t applied; // captures of the 23 once the first pass ended
    } cases[] = {
        {"nothing fails", Fault::none, 23},
        {"the fourth page is refused", Fault::refused, 15},
        {"the third page is held until sign-out", Fault::held, 0},
    };
    const auto pulled = [&] {
        return store.db().query("SELECT COUNT(*) AS n FROM captures;").front().intValue("n");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine is dropped before the tables and the cursor are wiped, so no pass from the
        // previous case can still be writing.
        engine.reset();
        store.db().execute("DELETE FROM captures;");
        store.setSyncMeta("cursor", std::nullopt);
        service.control("reset");
        signedIn();
        service.configure({{"page_size", 5}});
        for (int i = 0; i < 23; ++i)
            service.writeAsOtherDevice("captures", {{"id", makeUUID()},
                                                    {"workspace_id", SyncService::workspaceID},
                                                    {"note", "Capture " + std::to_string(i)}});
        // The held case stops on the third request and the refused case on the fourth; with none,
        // nth is never acted on.
        auto faulty = std::make_shared<NthSyncRequest>(c.fault == Fault::held ? 3 : 4, c.fault);
        transport = faulty;
        make();
        if (c.fault == Fault::held) {
            // Starts a pass without waiting for it, so the test can sign out while the third
            // request is held.
            engine->syncNow(nullptr);
            ASSERT_TRUE(eventually([&] { return faulty->held(); }));
            const auto start = std::chrono::steady_clock::now();
            signOut(*engine);
            // Sign-out must finish well within the patience limit, which requires the held request
            // to end through its stop token rather than a timeout.
            EXPECT_LT(std::chrono::steady_clock::now() - start, patience / 4);
            EXPECT_EQ(statuses.last()->kind, Kind::signedOut);
            EXPECT_EQ(pulled(), c.applied) << "the account's captures are forgotten";
            continue;
        }
        syncNow(*engine);
        EXPECT_EQ(pulled(), c.applied);
        if (c.fault == Fault::refused) {
            EXPECT_EQ(statuses.last()->kind, Kind::offline);
            // The stored cursor equals the one the refused request carried, which is the cursor of
            // the last page applied.
            EXPECT_EQ(store.syncMeta("cursor"), faulty->faulted().at("cursor").dump());
            syncNow(*engine);
            EXPECT_EQ(pulled(), 23);
        }
        EXPECT_EQ(statuses.last()->kind, Kind::idle);
        const auto bodies = syncBodies();
        EXPECT_GE(bodies.size(), 5u);
        // Cursors rise strictly across every body of both passes, so no page is asked for twice,
        // including when the second pass resumes.
        for (size_t i = 1; i < bodies.size(); ++i)
            EXPECT_LT(bodies[i - 1].at("cursor"), bodies[i].at("cursor"));
        takeLog();
    }
}

// A member taken out of the workspace and let back in before the next pass is told of both in
// one reply: the workspace stays. Only one the user has really left goes, and the log says so.
TEST_F(SyncExchange, AWorkspaceGoesOnlyWhenTheUserHasLeftIt) {
    const std::string ws = SyncService::workspaceID;
    const json team = {{"id", ws}, {"name", "Team"}, {"slug", "team"}, {"role", "owner"}};
    struct Case {
        const char* name;
        bool letBackIn, newRow;
        std::int64_t captures; // of the workspace afterwards
        std::string logged;
        bool editWaits = false; // kept in a capture of this computer's
    };
    const std::vector<Case> cases = {
        {"let back in, the reply bringing a capture", true, true, 2,
         "info: Kept workspace Team: the service named it as left but still sends what is in it"},
        {"let back in", true, false, 1,
         "info: Kept workspace Team: the service named it as left but your account still lists "
         "it"},
        {"left", false, false, 0,
         "info: Removed workspace Team from this computer: you are no longer a member"},
        {"left with an edit not sent", false, false, 0,
         "warn: Removed workspace Team from this computer: you are no longer a member; your "
         "changes not yet sent to 1 capture are kept in a new capture on this computer",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.db().execute("DELETE FROM captures;");
        service.control("account", {{"workspaces", {team}}});
        // The local ledger and the service's account both list the workspace before the case
        // starts.
        SyncLedger(store).replaceWorkspaces({{.id = ws, .name = "Team", .slug = "team"}});
        store.setSyncMeta("default_workspace_id", ws);
        syncNow(*engine);
        const auto id = newCapture("Checkout fails");
        // The second pass pushes the new capture, so that in the cases without an edit it has
        // nothing waiting.
        syncNow(*engine);
        takeLog();
        if (c.editWaits) {
            auto edited = *store.rawCapture(id);
            edited.note = "Checkout fails twice";
            store.update(edited);
        }

        // The member is removed on the service and, in some cases, let back in, all before the
        // engine's next pass sees either change.
        service.control("leave-workspace", {{"workspace_id", ws}});
        if (c.letBackIn)
            service.control("account", {{"workspaces", {team}}});
        if (c.newRow)
            service.writeAsOtherDevice("captures",
                                       {{"id", makeUUID()}, {"workspace_id", ws}, {"note", "new"}});
        syncNow(*engine);
        EXPECT_EQ(store.db()
                      .query("SELECT COUNT(*) AS n FROM captures WHERE workspace_id = ?;", {ws})
                      .front()
                      .intValue("n"),
                  c.captures);
        // Only the first log line is compared; it states whether the workspace was kept or removed
        // and why.
        EXPECT_EQ(takeLog().front(), c.logged);
        const auto local = store.localCaptures();
        // When a workspace with an unsent edit is removed, the edit moves into a capture local to
        // this computer; otherwise no local capture exists.
        EXPECT_EQ(local.empty() ? "" : local.front().note,
                  c.editWaits ? "Checkout fails twice" : "");
    }
}

// A screenshot pulled into the place of one of ours that the service has not had yet keeps it,
// and ours moves on to the next free place, where it is pushed. One the service has already
// stays: every computer with both would push a move of it.
TEST_F(SyncExchange, APulledScreenshotKeepsItsPlaceFromOneNotSentYet) {
    enum class Ours { keptApart, waitingForItsFile, onTheService };
    // ours is a screenshot either not yet on the service, or on it, at the place the pulled one
    // claims. Only the ones not sent yet move, here to place 2. One already on the service keeps
    // place 1 beside the pulled one.
    const struct {
        const char* name;
        Ours ours;
        std::int64_t place; // of ours afterwards
    } cases[] = {
        {"a drawing kept apart from the one the service kept", Ours::keptApart, 2},
        {"a screenshot waiting for its file", Ours::waitingForItsFile, 2},
        {"a screenshot the service has", Ours::onTheService, 1},
    };
    // position -1 is passed for every shot. A shot without its file is kept from being pushed.
    const auto addShot = [&](const std::string& capture, bool withFile) {
        const std::string id = makeUUID(), path = "2026/01/" + id + ".png";
        if (withFile)
            writeFile(TavroPaths::capturesRoot() / path, "\x89PNG " + id);
        return store.addImage({.id = id, .captureID = capture, .position = -1, .imagePath = path})
            .id;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto capture = newCapture("Totals overlap the button");
        const auto first = addShot(capture, true);
        syncNow(*engine);
        std::string ours;
        if (c.ours == Ours::keptApart) {
            // The other device's annotation edit conflicts with the drawing made here, so the
            // engine keeps a separate image whose id the test does not know in advance.
            service.writeAsOtherDevice(
                "capture_images",
                {{"id", first}, {"annotation_json", {{"shapes", json::array()}}}});
            auto drawn = *store.image(first);
            drawn.annotationJSON = R"({"shapes":[{"kind":"arrow"}]})";
            store.updateImage(drawn);
        } else {
            ours = addShot(capture, c.ours == Ours::onTheService);
            if (c.ours == Ours::onTheService)
                syncNow(*engine);
        }
        const auto theirs = makeUUID();
        service.writeAsOtherDevice("capture_images",
                                   {{"id", theirs}, {"capture_id", capture}, {"position", 1}});
        syncNow(*engine);
        std::map<std::string, std::int64_t> places;
        for (const auto& image : store.images(capture))
            places[image.id] = image.position;
        // An unknown ours is found by elimination: the one image that is neither the first nor the
        // pulled one.
        for (const auto& [id, place] : places)
            if (ours.empty() && id != first && id != theirs)
                ours = id;
        EXPECT_EQ(places,
                  (std::map<std::string, std::int64_t>{{first, 0}, {theirs, 1}, {ours, c.place}}));
        // A screenshot still waiting for its file has no server row to check.
        if (c.ours != Ours::waitingForItsFile) {
            EXPECT_EQ(serverRow("capture_images", ours).value("position", -1), c.place);
        }
        takeLog();
    }
}
