/*
 * Drives the sync engine against a scripted service to check when passes run: one at start, then
 * one loop interval after each pass ends, one a debounce after the last of several local changes,
 * and one repeat however many requests arrive during a pass. While signed out, no pass runs at
 * all. Faults injected on the account and sync routes show how a failed pass becomes a status and
 * a log line, how a rejected session signs out once, and how stop and destruction end held
 * requests promptly. Each test sets its timings first, then builds the engine with make() or
 * running(), and moves the manual clock with advance().
 */
#include "EventSeeingTransport.h"
#include "StandInEngine.h"

#include "sync/SyncError.h"

#include <thread>

using namespace tavro;
using namespace tavro::test;
using Kind = SyncStatus::Kind;

namespace {

// Adds nothing to the shared base, so these tests form a suite of their own.
struct SyncEngineScheduling : StandInEngine {};

// Passes never overlap: every syncing is followed by the end of that pass before the next.
bool passesAlternate(const std::vector<SyncStatus>& statuses) {
    // inPass is set by a syncing status and cleared by any other kind, so two syncing statuses
    // with no end between them fail the check. For example, syncing, idle, syncing, failed passes,
    // while syncing, syncing fails.
    bool inPass = false;
    for (const auto& status : statuses) {
        if (status.kind == Kind::syncing) {
            if (inPass)
                return false;
            inPass = true;
        } else {
            inPass = false;
        }
    }
    return true;
}

} // namespace

// Building the engine reports a status at once, before start(), and the stored last_sync text
// comes back as seconds with its quarter-second fraction kept. Once the session entry is removed
// the status is signedOut, and none of start(), a local change, syncNow or a full loop plus
// debounce of clock time reaches the service.
TEST_F(SyncEngineScheduling, StartsFromTheStoredTokenAndLastSync) {
    useManualClock();
    store.setSyncMeta("last_sync", "2026-03-01T12:00:00.250Z");
    signedIn();
    make();
    ASSERT_EQ(statuses.all().size(), 1u) << "the handler hears the status at once";
    EXPECT_EQ(statuses.all()[0], (SyncStatus{.kind = Kind::idle, .lastSync = 1772366400.25}));
    EXPECT_EQ(engine->lastSync(), 1772366400.25);
    EXPECT_TRUE(engine->isSignedIn());

    engine.reset();
    secrets->remove(SecretStore::sessionAccount);
    statuses.clear();
    make();
    EXPECT_EQ(engine->status(), SyncStatus{.kind = Kind::signedOut});
    engine->start();
    engine->noteLocalChange();
    syncNow(*engine);
    ASSERT_TRUE(advance(timings.loop + timings.debounce));
    EXPECT_TRUE(service.requests().empty()) << "signed out: no loop, stream or pass";
    EXPECT_EQ(statuses.all().size(), 1u);
}

// Calling start() twice still gives one loop and one event stream. Each later pass falls exactly
// one loop interval after the previous one ended, and only the first pass calls /v1/me. After
// stop() the stream closes, and three more intervals add no pass.
TEST_F(SyncEngineScheduling, TheLoopRunsAPassAtOnceAndThenAfterEachPass) {
    timings.loop = 150ms;
    useManualClock();
    signedIn();
    make();
    engine->start();
    engine->start(); // changes nothing
    ASSERT_TRUE(waitForIdle(1));
    for (int pass = 2; pass <= 3; ++pass) {
        // Stops one millisecond short of the interval. With a 150 ms loop the clock is 149 ms past
        // the previous pass, so the syncing count is still pass − 1.
        ASSERT_TRUE(advance(timings.loop - 1ms));
        EXPECT_EQ(statuses.count(Kind::syncing), pass - 1) << "not before the loop's time";
        ASSERT_TRUE(advance(1ms));
        ASSERT_TRUE(waitForIdle(pass));
    }
    EXPECT_EQ(count("/v1/me"), 1) << "the account is fresh after the first pass";
    EXPECT_TRUE(waitForOpenStreams(1));
    EXPECT_EQ(count("/v1/events"), 1) << "one stream however often started";
    EXPECT_TRUE(passesAlternate(statuses.all()));
    auto last = statuses.last();
    ASSERT_TRUE(last && last->kind == Kind::idle);
    EXPECT_EQ(last->lastSync, engine->lastSync());
    // The idle status, lastSync() and the stored last_sync text must all name the same time, that
    // of the last pass.
    EXPECT_EQ(store.syncMeta("last_sync"), formatISO8601(*engine->lastSync()));

    const auto stopping = std::chrono::steady_clock::now();
    engine->stop();
    ASSERT_TRUE(waitForOpenStreams(0)) << "stop ends the stream";
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 3s) << "within about a second";
    const int passes = statuses.count(Kind::syncing);
    ASSERT_TRUE(advance(3 * timings.loop));
    EXPECT_EQ(statuses.count(Kind::syncing), passes);
}

// Five changes 10 ms apart each restart the 500 ms debounce, so the pass falls 500 ms after the
// fifth change, not after the first. The first syncing status counted comes from the pass
// running() made.
TEST_F(SyncEngineScheduling, ABurstOfLocalChangesMakesOnePassAfterTheLast) {
    timings.debounce = 500ms;
    useManualClock();
    running();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(advance(10ms));
        engine->noteLocalChange();
    }
    ASSERT_TRUE(advance(timings.debounce - 1ms));
    EXPECT_EQ(statuses.count(Kind::syncing), 1) << "not before the debounce after the last";
    ASSERT_TRUE(advance(1ms));
    ASSERT_TRUE(waitForIdle(2));
    ASSERT_TRUE(advance(300ms));
    EXPECT_EQ(statuses.count(Kind::syncing), 2) << "one pass for the whole burst";
}

TEST_F(SyncEngineScheduling, RequestsDuringAPassMakeItRunOnceMore) {
    useManualClock();
    running();
    clockOffset->store(SyncTimings{}.accountRefreshAge); // the next pass refreshes the account
    // Holding the account reply keeps the second pass open until the release below, so the three
    // syncNow calls and the local change all land while it runs.
    service.inject({.route = "/v1/me", .hold = true});
    std::thread first([&] { syncNow(*engine); });
    EXPECT_TRUE(eventually([&] { return service.held("/v1/me") == 1; }))
        << count("/v1/me") << " account calls; " << statuses.describe();
    for (int i = 0; i < 3; ++i)
        syncNow(*engine); // returns at once: a pass is running
    engine->noteLocalChange();
    service.release("/v1/me");
    first.join();
    ASSERT_TRUE(waitForIdle(3));
    // A full loop interval of clock time lets the fourth pass fall due, and waitForIdle(4) waits
    // for it to finish.
    ASSERT_TRUE(advance(timings.loop));
    ASSERT_TRUE(waitForIdle(4));
    ASSERT_TRUE(advance(200ms));
    EXPECT_EQ(statuses.count(Kind::syncing), 4)
        << "the start's pass, the one that hung, one repeat for the three requests made during "
           "it, and one after the debounce";
    EXPECT_TRUE(passesAlternate(statuses.all()));
}

// Each case injects one fault on the account call and starts a signed-in engine with a known
// last_sync, then compares the first pass's final status and the sync-log lines. A hang-up gives
// offline and logs nothing; every other fault gives failed and one line starting "error: ". In
// each case the stored last_sync and the session survive.
TEST_F(SyncEngineScheduling, AnErrorThatEndsAPassBecomesAStatusAndALogLine) {
    struct Case {
        const char* name;
        SyncService::Fault fault;
        SyncStatus expected;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"transport failure: plain words, nothing logged",
         {.route = "/v1/me", .count = -1, .hangUp = true},
         {.kind = Kind::offline, .message = "No connection to the service."},
         {}},
        {"a reply cut short of its length",
         {.route = "/v1/me", .status = 200, .body = R"({"user":{"id":"u"}})", .cutShort = 100},
         {.kind = Kind::failed, .message = "The reply from the server was cut short."},
         {"error: The reply from the server was cut short. (transfer closed with 100 bytes "
          "remaining to read)"}},
        {"server error",
         {.route = "/v1/me", .status = 500, .body = R"({"error":{"message":"database down"}})"},
         {.kind = Kind::failed, .message = "Server error 500: database down"},
         {"error: Server error 500: database down"}},
        {"unreadable reply",
         {.route = "/v1/me", .status = 200, .body = "[1,2]"},
         {.kind = Kind::failed, .message = "Unexpected reply from the server."},
         {"error: Unexpected reply from the server."}},
        {"uploads switched off",
         {.route = "/v1/me", .status = 403, .body = R"({"error":{"code":"uploads_disabled"}})"},
         {.kind = Kind::failed, .message = "Screenshot uploads are switched off on this server."},
         {"error: Screenshot uploads are switched off on this server."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing sync_log and statuses and resetting last_sync on every iteration keeps one
        // case's lines and statuses out of the next case's checks.
        store.db().execute("DELETE FROM sync_log;");
        store.setSyncMeta("last_sync", "2026-03-01T12:00:00.000Z");
        statuses.clear();
        service.inject(c.fault);
        signedIn();
        make().start();
        ASSERT_TRUE(waitForIdle(1));
        EXPECT_EQ(statuses.last(), c.expected);
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(engine->lastSync(), 1772366400) << "a failed pass keeps the last sync";
        EXPECT_EQ(store.syncMeta("last_sync"), "2026-03-01T12:00:00.000Z");
        EXPECT_TRUE(engine->isSignedIn());
        // Destroying the engine and clearing the faults before the next case stops an old engine
        // or a leftover fault from acting on it.
        engine.reset();
        service.clearFaults();
    }
}

// The held account call lets a syncNow and a local change queue up behind a pass whose token the
// service has already expired. When the reply rejects the session, the engine logs one warning,
// reports sessionExpired, deletes the stored token and closes the event stream. The queued repeat
// never runs, and later changes send no request.
TEST_F(SyncEngineScheduling, ARejectedSessionSignsOutOnceAndStopsEverything) {
    useManualClock();
    running();
    ASSERT_TRUE(waitForOpenStreams(1));
    clockOffset->store(SyncTimings{}.accountRefreshAge);
    service.expireToken();
    service.inject({.route = "/v1/me", .hold = true});
    std::thread pass([&] { syncNow(*engine); });
    EXPECT_TRUE(eventually([&] { return service.held("/v1/me") == 1; }))
        << count("/v1/me") << " account calls; " << statuses.describe();
    syncNow(*engine); // queues a repeat of the pass that is about to fail
    engine->noteLocalChange();
    service.release("/v1/me");
    pass.join();
    ASSERT_TRUE(waitForStatus(SyncStatus{.kind = Kind::sessionExpired}));
    // Moving the clock on gives the queued repeat and the local change's debounce their chance to
    // run before the counts are checked.
    ASSERT_TRUE(advance(300ms));

    EXPECT_EQ(log(), std::vector<std::string>{"warn: Session rejected by the server; signed out"});
    EXPECT_EQ(statuses.count(Kind::syncing), 2) << "no repeat without a token";
    EXPECT_EQ(statuses.last(), SyncStatus{.kind = Kind::sessionExpired});
    EXPECT_FALSE(engine->isSignedIn());
    EXPECT_FALSE(storedToken());
    EXPECT_TRUE(waitForOpenStreams(0));
    const auto requests = service.requests().size();
    engine->noteLocalChange();
    syncNow(*engine);
    ASSERT_TRUE(advance(150ms));
    EXPECT_EQ(service.requests().size(), requests);
}

// With a 50 ms loop and the account due for a refresh, the loop's next pass hangs on the held
// /v1/me. Destroying the engine must end that request within the limit, and the cut-short pass
// must leave no sync-log entry.
TEST_F(SyncEngineScheduling, QuittingDuringAHungRequestEndsPromptly) {
    timings.loop = 50ms;
    useManualClock();
    running();
    service.inject({.route = "/v1/me", .hold = true});
    clockOffset->store(SyncTimings{}.accountRefreshAge); // the loop's next pass hangs on it
    ASSERT_TRUE(settle());
    deadlines->advance(timings.loop, 0ms); // that pass does not end: no waiting for it
    ASSERT_TRUE(eventually([&] { return service.held("/v1/me") == 1; }))
        << count("/v1/me") << " account calls; " << statuses.describe();
    const auto quitting = std::chrono::steady_clock::now();
    engine.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - quitting, 3s) << "within about a second";
    EXPECT_TRUE(store.syncLog(10).empty()) << "a pass cut short by quitting is no failure";
}

// EventSeeingTransport counts the changes seen on the event stream, so the second case can wait
// until the engine has the announcement. An 8 s debounce means only an immediate repeat can bring
// the second idle within the 4 s wait. Each case holds /v1/sync to keep a pass open, makes its
// change, then releases the hold.
TEST_F(SyncEngineScheduling, AChangeDuringAPassRepeatsThePassAsSoonAsItEnds) {
    auto seeing = std::make_shared<EventSeeingTransport>();
    transport = seeing;
    timings.debounce = 8s; // a repeat that waited for it would come far too late
    running();
    ASSERT_TRUE(waitForOpenStreams(1));
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"a local change",
         [&] {
             engine->noteLocalChange();
         }},
        {"a change on the event stream",
         [&] {
             const int seen = seeing->changes;
             service.announceChange();
             ASSERT_TRUE(eventually([&] { return seeing->changes > seen; }));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        service.inject({.route = "/v1/sync", .hold = true});
        // Starts a pass without waiting for it, so this thread is free to make the change while
        // /v1/sync is held.
        engine->syncNow(nullptr);
        ASSERT_TRUE(eventually([&] { return service.held("/v1/sync") == 1; }))
            << statuses.describe();
        c.change();
        service.release("/v1/sync");
        EXPECT_TRUE(waitForIdle(2, 4s)) << statuses.describe();
        service.clearFaults();
    }
}

// Stopping while /v1/sync is held ends that pass and returns the engine to idle with the last sync
// it had before. The status is neither failed nor given a newer time.
TEST_F(SyncEngineScheduling, StoppingDuringAPassLeavesTheStatusIdle) {
    running();
    const auto lastSync = engine->lastSync();
    service.inject({.route = "/v1/sync", .hold = true});
    engine->syncNow(nullptr);
    ASSERT_TRUE(eventually([&] { return service.held("/v1/sync") == 1; })) << statuses.describe();
    engine->stop();
    EXPECT_TRUE(waitForStatus({.kind = Kind::idle, .lastSync = lastSync})) << statuses.describe();
}
