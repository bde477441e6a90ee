/*
 * Tests sign-in through the device-code flow, sign-out and the handling of a held library write
 * lock, against a scripted service that can inject faults. The fixture's helpers read a sign-in
 * future's outcome as text, list the sync_meta keys, and ask whether the service still accepts a
 * token. StopDeafTransport lets one path's reply arrive after the engine has asked it to stop.
 * Tests begin a sign-in, have the service approve, deny, expire or slow the code, and then check
 * the stored token, sync_meta rows, device registration, status and the service's own token list.
 */
#include "StandInEngine.h"

#include "model/Uuid.h"
#include "sync/SyncError.h"

#include <mutex>
#include <thread>

using namespace tavro;
using namespace tavro::test;
using Kind = SyncStatus::Kind;
using nlohmann::json;

namespace {

// The route the engine polls while the user approves a device code; tests count and hold requests
// on it.
constexpr const char* tokenPoll = "/api/auth/device/token";

struct SyncEngineSignIn : StandInEngine {
    // What a sign-in ended with: the account's user id, or the error's text.
    std::string outcome(std::future<AccountInfo>& future) {
        // Waits at most patience for the future. A sign-in still pending gives "still waiting"
        // instead of blocking the test, and an error gives its what() text, which cases compare
        // directly.
        if (future.wait_for(patience) != std::future_status::ready)
            return "still waiting";
        try {
            return "signed in as " + future.get().user.id;
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    // Keys of every sync_meta row, in key order. The list is empty after a sign-out or a cancelled
    // sign-in, which is how tests see that nothing of the account was kept.
    std::vector<std::string> meta() {
        std::vector<std::string> out;
        for (const auto& row : store.db().query("SELECT key FROM sync_meta ORDER BY key;"))
            out.push_back(row.string("key").value_or(""));
        return out;
    }

    // Whether the service holds this session, and still accepts it.
    std::optional<bool> sessionLive(const std::string& token) {
        // Scans the service's token list. nullopt means the service never issued this token, true
        // that it still accepts it, and false that it has expired or ended.
        const nlohmann::json state = service.inspect("state");
        for (const auto& entry : state.at("tokens"))
            if (entry.at("token") == token)
                return !entry.at("expired").get<bool>();
        return std::nullopt;
    }
};

// The outcome text a successful sign-in gives for the service's default user.
const std::string signedInAsUser = std::string("signed in as ") + SyncService::userID;

// Hands requests to the real transport, but for one path keeps the stop request from it, so
// that path's reply still comes in after sign-out or stop. libcurl ends a stopped transfer at
// once; a reply landing just as the session ends is otherwise a race no test can time.
class StopDeafTransport final : public HttpTransport {
public:
    // The path is matched as a suffix of the URL, so only requests ending in it are kept from the
    // stop.
    explicit StopDeafTransport(std::string path)
        : path_(std::move(path)) {}

    // Other paths pass the engine's stop token straight through. For the matching path, the token
    // is kept for stopIgnored() and the inner send gets a default-constructed stop token, which
    // can never be stopped, so the request runs until the service answers.
    HttpResponse send(const HttpRequest& request, std::stop_token stop) override {
        if (!request.url.ends_with(path_))
            return inner_->send(request, stop);
        {
            std::lock_guard lock(mutex_);
            ignored_ = stop;
        }
        return inner_->send(request, {});
    }
    HttpResponse stream(const HttpRequest& request,
                        const std::function<void(std::string_view)>& onBody,
                        std::stop_token stop) override {
        return inner_->stream(request, onBody, stop);
    }
    // The engine asked the path's request in flight to stop.
    bool stopIgnored() {
        // Reads under the lock because send stores the token on the engine's thread while the test
        // polls from its own.
        std::lock_guard lock(mutex_);
        return ignored_.stop_requested();
    }

private:
    // Each instance builds its own curl transport to forward to.
    const std::shared_ptr<HttpTransport> inner_ = makeCurlTransport();
    const std::string path_;
    std::mutex mutex_;
    std::stop_token ignored_;
};

} // namespace

// Each case answers the device code in its own way, then checks the outcome text and how many
// polls the engine made. Approving with approve(code, 2) takes three polls, denying with
// deny(code, 1) takes two, an expired code ends on the first, and an unrecognised 400 error is
// polled past until approval.
TEST_F(SyncEngineSignIn, ThePollsAnswersDecideHowTheSignInEnds) {
    struct Case {
        const char* name;
        std::function<void(SyncService&, const std::string& userCode)> answer;
        std::string outcome;
        int pollCount;
    };
    const std::vector<Case> cases = {
        {"approved", [](SyncService& s, const std::string& code) { s.approve(code, 2); },
         signedInAsUser, 3},
        {"denied", [](SyncService& s, const std::string& code) { s.deny(code, 1); },
         "The sign-in was denied in the browser.", 2},
        {"expired on the server",
         [](SyncService& s, const std::string& code) { s.expireCode(code); },
         "That code expired. Start again to get a new one.", 1},
        {"unknown error codes keep waiting",
         [](SyncService& s, const std::string& code) {
             s.inject({.route = tokenPoll, .status = 400, .body = R"({"error":"what_now"})"});
             s.approve(code);
         },
         signedInAsUser, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The service keeps counting polls across cases, so each case counts only its own
        // difference.
        const int before = count(tokenPoll);
        make();
        auto code = beginSignIn(*engine);
        // The code the engine hands back must be one the service recorded, with both the user code
        // and the device code matching.
        const auto started = service.inspect("device-codes");
        EXPECT_TRUE(std::any_of(started.begin(), started.end(), [&](const json& entry) {
            return entry.at("user_code") == code.userCode &&
                   entry.at("device_code") == code.deviceCode;
        })) << "the code the service started";
        c.answer(service, code.userCode);
        auto future = completeSignIn(*engine, code);
        EXPECT_EQ(outcome(future), c.outcome);
        EXPECT_EQ(count(tokenPoll) - before, c.pollCount);
        // The stored token, isSignedIn and a status other than signedOut must all follow whether
        // the outcome starts with "signed in".
        const bool signedIn = c.outcome.starts_with("signed in");
        EXPECT_EQ(engine->isSignedIn(), signedIn);
        EXPECT_EQ(storedToken().has_value(), signedIn);
        EXPECT_EQ(engine->status().kind != Kind::signedOut, signedIn);
        // A case that signed in signs out before the reset, so the next case starts with no stored
        // session.
        if (signedIn)
            signOut(*engine);
        engine.reset();
    }
}

// Approval writes the user's id, name and e-mail, the default workspace and a new device id to
// sync_meta, stores both workspaces and the user as a person, and keeps the token the service
// issued. The engine then registers the device with that token and starts, and its first pass
// finds the account fresh. A second sign-in after the session expired shows which of these values
// are kept and which are replaced.
TEST_F(SyncEngineSignIn, ActivationRecordsTheAccountDeviceAndDefaultWorkspaceThenStarts) {
    const std::string secondWorkspace = "20000000-0000-4000-8000-000000000002";
    service.control("account",
                    {{"workspaces",
                      {{{"id", SyncService::workspaceID}, {"name", "Team"}, {"slug", "team"}},
                       {{"id", secondWorkspace}, {"name", "Other"}, {"slug", "other"}}}}});
    make();
    auto code = beginSignIn(*engine);
    service.approve(code.userCode);
    auto future = completeSignIn(*engine, code);
    ASSERT_EQ(outcome(future), signedInAsUser);
    EXPECT_EQ(store.syncMeta("user_id"), SyncService::userID);
    EXPECT_EQ(store.syncMeta("user_name"), "Mira Test");
    EXPECT_EQ(store.syncMeta("user_email"), "mira@example.test");
    EXPECT_EQ(store.syncMeta("default_workspace_id"), SyncService::workspaceID);
    const auto deviceID = store.syncMeta("device_id");
    ASSERT_TRUE(deviceID);
    // 36 characters is the length of a UUID in its hyphenated text form.
    EXPECT_EQ(deviceID->size(), 36u);
    EXPECT_EQ(store.workspaces().size(), 2u);
    ASSERT_TRUE(store.person(SyncService::userID));
    const auto token = storedToken();
    ASSERT_TRUE(token);
    EXPECT_EQ(sessionLive(*token), true) << "the token the service issued";

    ASSERT_TRUE(eventually([&] { return count("/v1/devices") == 1; }));
    const auto registration = requests("/v1/devices").front();
    EXPECT_EQ(
        bodyOf(registration),
        (json{
            {"id", *deviceID}, {"name", "desk"}, {"platform", "linux"}, {"app_version", "1.2.3"}}));
    // The registration must carry the token just stored, which shows it was sent after that token
    // was kept.
    EXPECT_EQ(registration.header("Authorization"), "Bearer " + *token);
    ASSERT_TRUE(waitForIdle(1)) << "the engine started: its first pass runs at once";
    EXPECT_EQ(count("/v1/me"), 1) << "the pass finds the account fresh";
    EXPECT_TRUE(waitForOpenStreams(1));

    // Signing in again after the session expired keeps the device; a default workspace the
    // user left stays chosen; an account without e-mail loses the stored one.
    service.expireToken();
    // A default workspace id the next account list does not contain, which must still be there
    // after the second sign-in.
    store.setSyncMeta("default_workspace_id", "gone");
    service.control("account", {{"user", {{"id", SyncService::userID}, {"name", "Mira Test"}}},
                                {"workspaces", json::array()}});
    code = beginSignIn(*engine);
    service.approve(code.userCode);
    auto again = completeSignIn(*engine, code);
    ASSERT_EQ(outcome(again), signedInAsUser);
    EXPECT_EQ(store.syncMeta("device_id"), deviceID);
    EXPECT_EQ(store.syncMeta("default_workspace_id"), "gone");
    EXPECT_FALSE(store.syncMeta("user_email"));
    EXPECT_TRUE(store.workspaces().empty());
}

// An account with no workspaces and no name leaves default_workspace_id unset and stores the name
// as "You".
TEST_F(SyncEngineSignIn, WithoutWorkspacesNoDefaultIsChosen) {
    service.control("account",
                    {{"user", {{"id", SyncService::userID}}}, {"workspaces", json::array()}});
    make();
    auto code = beginSignIn(*engine);
    service.approve(code.userCode);
    auto future = completeSignIn(*engine, code);
    ASSERT_EQ(outcome(future), signedInAsUser);
    EXPECT_FALSE(store.syncMeta("default_workspace_id"));
    EXPECT_EQ(store.syncMeta("user_name"), "You");
}

// The wait before the first poll is the code's 2 s interval, and each of the two slow_down answers
// adds 5 s to it. At 10 ms a second the three waits are 20, 70 and 120 ms, so the approved sign-in
// takes at least 210 ms of real time.
TEST_F(SyncEngineSignIn, SlowDownAnswersStretchTheWaitByFiveSecondsEach) {
    service.configure({{"device_interval", 2}});
    timings.pollSecond = 10ms; // the code's 2 s interval is 20 ms, each slow-down 50 ms more
    make();
    auto code = beginSignIn(*engine);
    service.slowDown(2, code.userCode);
    service.approve(code.userCode);
    const auto started = std::chrono::steady_clock::now();
    auto future = completeSignIn(*engine, code);
    ASSERT_EQ(outcome(future), signedInAsUser);
    // 2 + 7 + 12 seconds of the code's pace before the three polls.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 210ms);
    EXPECT_EQ(count(tokenPoll), 3);
}

// A code whose expiry has passed fails at once, with no poll. The second half holds the first
// poll, moves the clock 120 s on against a 60 s deadline while that poll waits, and expects the
// sign-in to end as expired after that one poll.
TEST_F(SyncEngineSignIn, ACodePastItsExpiryIsNeverPolled) {
    make();
    auto code = beginSignIn(*engine);
    code.expiresAt = tavro::now() - 1;
    auto future = completeSignIn(*engine, code);
    EXPECT_EQ(outcome(future), "That code expired. Start again to get a new one.");
    EXPECT_EQ(count(tokenPoll), 0);

    // Pending until the deadline: the poll that began before it still counts, the next check
    // at or after it ends the sign-in without polling again.
    service.inject({.route = tokenPoll, .hold = true});
    code = beginSignIn(*engine);
    // Uses the engine's clock, which clockOffset shifts, so the deadline and the jump below are
    // measured on the same clock.
    code.expiresAt = timings.clock() + 60;
    auto waiting = completeSignIn(*engine, code);
    ASSERT_TRUE(eventually([&] { return service.held(tokenPoll) == 1; }));
    clockOffset->store(120); // the deadline passes while that poll waits for its answer
    service.release(tokenPoll);
    EXPECT_EQ(outcome(waiting), "That code expired. Start again to get a new one.");
    EXPECT_EQ(count(tokenPoll), 1);
}

// Cancelling between polls, cancelling during a held poll, and signing out while the sign-in polls
// must each end the future with SignInCancelled within the limit. Each must also leave no token,
// no signed-in state and no sync_meta rows.
TEST_F(SyncEngineSignIn, CancellingStopsThePollingPromptlyAndStoresNothing) {
    struct Case {
        const char* name;
        std::function<void()> cancel;
        bool hungPoll;
    };
    const std::vector<Case> cases = {
        {"cancelled between polls", [&] { engine->cancelSignIn(); }, false},
        {"cancelled during a poll that hangs", [&] { engine->cancelSignIn(); }, true},
        {"signed out meanwhile", [&] { signOut(*engine); }, true},
    };
    timings.pollSecond = 20ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        // A count of -1 holds every poll, not only the first, so a second poll cannot get past the
        // hang.
        if (c.hungPoll)
            service.inject({.route = tokenPoll, .count = -1, .hold = true});
        auto future = completeSignIn(*engine, beginSignIn(*engine));
        if (c.hungPoll)
            ASSERT_TRUE(eventually([&] { return service.held(tokenPoll) == 1; }));
        else
            ASSERT_TRUE(eventually([&] { return count(tokenPoll) >= 1; }));
        const auto cancelled = std::chrono::steady_clock::now();
        c.cancel();
        // The future must be ready within patience, so a cancel that failed to end the poll fails
        // here instead of hanging the test.
        ASSERT_EQ(future.wait_for(patience), std::future_status::ready);
        EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 3s) << "within about a second";
        EXPECT_THROW(future.get(), SignInCancelled);
        EXPECT_FALSE(engine->isSignedIn());
        EXPECT_FALSE(storedToken());
        EXPECT_TRUE(meta().empty());
        service.clearFaults();
        engine.reset();
    }
}

// With a one-second poll interval the sign-in is waiting between polls. Destroying the engine must
// end that wait in under a second and fail the future with SignInCancelled.
TEST_F(SyncEngineSignIn, QuittingWhileThePollWaitsEndsIt) {
    timings.pollSecond = 1s;
    make();
    auto future = completeSignIn(*engine, beginSignIn(*engine));
    const auto quitting = std::chrono::steady_clock::now();
    engine.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - quitting, 1s);
    EXPECT_THROW(future.get(), SignInCancelled);
}

// In each case the service issues a token and then a later step fails: the account call, the
// account reply, the connection, the activation write under a held lock, or the keyring refusing
// the token. The sign-in fails with that step's message, no token stays stored, the status is
// signedOut, and the service stops accepting the token it issued. A new engine afterwards finds no
// session.
TEST_F(SyncEngineSignIn, AFailureAfterTheTokenArrivedForgetsTheTokenAgain) {
    struct Case {
        const char* name;
        std::optional<SyncService::Fault> fault;
        bool libraryBusy; // another connection writes until the store gives up waiting
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"account call fails",
         SyncService::Fault{
             .route = "/v1/me", .status = 500, .body = R"({"message":"boom"})", .count = -1},
         false, "Server error 500: boom"},
        {"account reply unreadable",
         SyncService::Fault{
             .route = "/v1/me", .status = 200, .body = R"({"user":"nobody"})", .count = -1},
         false, "Unexpected reply from the server."},
        {"account call offline", SyncService::Fault{.route = "/v1/me", .count = -1, .hangUp = true},
         false, "Can't reach tavro.dev \u2014 No connection to the service."},
        {"activation cannot write", std::nullopt, true, "SQL execution failed: database is locked"},
        {"the keyring refuses it", std::nullopt, false,
         SignInError(SignInError::Code::notStored).what()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh secret store, so a refused write or a leftover token from one
        // case cannot carry into the next.
        secrets = std::make_shared<MemorySecrets>();
        // Case has no flag for it, so the keyring case is recognised by its expected outcome text.
        const bool noKeyring = c.outcome == SignInError(SignInError::Code::notStored).what();
        if (noKeyring)
            secrets->refuseWrites();
        if (c.fault)
            service.inject(*c.fault);
        make();
        auto code = beginSignIn(*engine);
        if (c.libraryBusy)
            store.db().execute("BEGIN IMMEDIATE;");
        service.approve(code.userCode);
        auto future = completeSignIn(*engine, code);
        const std::string ended = outcome(future);
        if (c.libraryBusy)
            store.db().execute("ROLLBACK;");
        // Only the first line is compared, since an error's text may carry further lines, such as
        // the statement, after a newline.
        EXPECT_EQ(ended.substr(0, ended.find('\n')), c.outcome);
        EXPECT_FALSE(engine->isSignedIn());
        EXPECT_FALSE(storedToken()) << "no token left behind";
        EXPECT_EQ(engine->status().kind, Kind::signedOut);
        // The last entry in the service's token list is the one this case's sign-in received.
        const std::string token = service.inspect("state")["tokens"].back()["token"];
        EXPECT_TRUE(eventually([&] { return sessionLive(token) == false; }))
            << "the service no longer takes the token";
        engine.reset();
        make();
        // The no-keyring message appears only in the case where the keyring refused the token;
        // every other case restarts to a plain signedOut.
        EXPECT_EQ(engine->status(), (SyncStatus{.kind = Kind::signedOut,
                                                .message = noKeyring ? SyncStatus::noKeyring : ""}))
            << "a restart finds no session, and says why when no keyring answers";
        engine.reset();
        service.clearFaults();
    }
}

// Sign-out removes the synced capture and the workspace's group, while the capture filed but never
// pushed and the local one stay on as local captures with no workspace. It also clears sync_meta,
// the workspaces, the token and lastSync. It then sends one sign-out request with the old token,
// which the service ends, notifies at least once, and closes the event stream.
TEST_F(SyncEngineSignIn, SignOutKeepsTheCapturesTheServiceNeverHad) {
    running();
    const std::string token = *storedToken();
    addCapture("shared", SyncService::workspaceID, "synced");
    addCapture("firstPush", SyncService::workspaceID, "pendingPush"); // filed, never pushed
    addCapture("local", std::nullopt, "local");
    store.db().execute("INSERT INTO groups (id, name, created_at, updated_at, workspace_id, "
                       "sync_state) VALUES ('g', 'Team group', 1, 1, ?, 'synced');",
                       {std::string(SyncService::workspaceID)});
    // Reset here so the check below counts only the notifications the sign-out causes.
    notifier->count = 0;

    signOut(*engine);

    EXPECT_FALSE(store.rawCapture("shared"));
    for (const char* id : {"firstPush", "local"}) {
        auto capture = store.rawCapture(id);
        // Both the filed-but-unpushed capture and the local one must still exist before their
        // fields are read.
        ASSERT_TRUE(capture) << id;
        EXPECT_FALSE(capture->workspaceID) << id << " stays on the board as a local capture";
        EXPECT_EQ(capture->syncState, SyncState::local) << id;
    }
    EXPECT_TRUE(meta().empty());
    EXPECT_TRUE(store.workspaces().empty());
    EXPECT_FALSE(store.group("g"));
    EXPECT_FALSE(engine->isSignedIn());
    EXPECT_FALSE(storedToken());
    EXPECT_FALSE(engine->lastSync());
    EXPECT_EQ(statuses.last(), SyncStatus{.kind = Kind::signedOut});
    const auto signOuts = requests("/api/auth/sign-out");
    ASSERT_EQ(signOuts.size(), 1u);
    EXPECT_EQ(signOuts.front().header("Authorization"), "Bearer " + token);
    EXPECT_EQ(sessionLive(token), false) << "the service ended the session";
    EXPECT_GE(notifier->count, 1);
    EXPECT_TRUE(waitForOpenStreams(0));
}

// A sign-out the service does not take (busy, too many requests, no answer at all) still forgets
// everything here; the token waits in the keyring, apart, and each next chance (a start here)
// asks the service again, until it ends the session.
TEST_F(SyncEngineSignIn, SignOutTheServiceDoesNotTakeIsEndedAtTheNextChance) {
    running();
    const std::string token = *storedToken();
    // The answers of the sign-out and of each start after it: a status, or none at all.
    const std::optional<int> answers[] = {503, 429, std::nullopt};
    // Clears earlier faults, then injects the next answer: a status on one request, or with no
    // status a hang-up on every try.
    const auto answer = [&](const std::optional<int>& status) {
        service.clearFaults();
        // A connection that closes is tried once more by the transport: every try hangs up.
        service.inject({.route = "/api/auth/sign-out",
                        .status = status,
                        .count = status ? 1 : -1,
                        .hangUp = !status});
    };
    // The first answer, a 503, goes to the sign-out itself. The sign-out still forgets the account
    // here but leaves the token live at the service.
    answer(answers[0]);
    signOut(*engine);
    EXPECT_FALSE(engine->isSignedIn());
    EXPECT_FALSE(storedToken());
    EXPECT_TRUE(meta().empty());
    EXPECT_EQ(engine->status(), SyncStatus{.kind = Kind::signedOut});
    for (const auto& status : answers) {
        SCOPED_TRACE(status.value_or(0));
        // The address comparison picks out the first element, whose answer already went to the
        // sign-out. Each later answer goes to the start of a fresh engine.
        if (&status != &answers[0]) {
            engine.reset();
            answer(status);
            make();
            syncNow(*engine);
        }
        EXPECT_EQ(sessionLive(token), true);
        // After each refused attempt the token must still be live at the service and still kept in
        // the revocation entry.
        EXPECT_TRUE(secrets->read(TokenRevocations::keyringAccount)) << "kept for the next chance";
    }
    engine.reset();
    service.clearFaults();
    // With no fault left, the new engine's start ends the session at the service and then removes
    // the kept token from the keyring.
    make();
    EXPECT_TRUE(eventually([&] { return sessionLive(token) == false; }));
    EXPECT_TRUE(eventually([&] { return !secrets->read(TokenRevocations::keyringAccount); }));
    const auto signOuts = requests("/api/auth/sign-out");
    // At least one sign-out request per answer, plus the one that worked. The hang-up answer is
    // retried by the transport and can add more.
    EXPECT_GE(signOuts.size(), std::size(answers) + 1);
    for (const auto& request : signOuts)
        EXPECT_EQ(request.header("Authorization"), "Bearer " + token);
}

// Each case holds the account refresh of a running engine, then signs out or stops from another
// thread. With the plain curl transport the request is stopped; with StopDeafTransport its reply
// arrives after the ending began. In every case the late account is never written and no failure
// is logged. A stop keeps the old account, workspace and last_sync, while a sign-out keeps
// nothing.
TEST_F(SyncEngineSignIn, AReplyThatArrivesAfterSignOutOrStopIsDropped) {
    struct Case {
        const char* name;
        bool replyArrives; // the request ignores the stop and its reply comes in late
        bool signsOut;     // else the engine only stops
    };
    // No pass the event stream begins runs in place of the one asked for below.
    useManualClock();
    for (const Case c : {Case{"request stopped", false, true}, Case{"late reply", true, true},
                         Case{"late reply after stop", true, false}}) {
        SCOPED_TRACE(c.name);
        // A user of its own: the service hands earlier cases' users out as people.
        const std::string late = std::string("late: ") + c.name;
        std::shared_ptr<StopDeafTransport> deaf;
        // Each case sets its transport before running() builds the engine that uses it.
        transport = makeCurlTransport();
        if (c.replyArrives)
            transport = deaf = std::make_shared<StopDeafTransport>("/v1/me");
        store.setSyncMeta("last_reconcile", formatISO8601(tavro::now()));
        running();
        const auto lastSync = store.syncMeta("last_sync");
        // Putting the clock at the account refresh age makes the next pass call /v1/me, the route
        // held below.
        clockOffset->store(SyncTimings{}.accountRefreshAge);
        // The service now answers the account call with this case's own user and workspace w9,
        // neither of which may reach the store.
        service.control("account",
                        {{"user", {{"id", late}, {"name", "Late"}}},
                         {"workspaces", {{{"id", "w9"}, {"name", "Late"}, {"slug", "l"}}}}});
        service.inject({.route = "/v1/me", .hold = true});
        std::thread pass([&] { syncNow(*engine); });
        EXPECT_TRUE(eventually([&] { return service.held("/v1/me") == 1; }))
            << count("/v1/me") << " account calls; " << statuses.describe();
        std::thread ending([&] { c.signsOut ? signOut(*engine) : engine->stop(); });
        if (c.replyArrives) {
            // The hold is released only after the engine has asked the request to stop, so the
            // reply really arrives after the ending began.
            EXPECT_TRUE(eventually([&] { return deaf->stopIgnored(); }));
            service.release("/v1/me");
        }
        ending.join();
        pass.join();
        ASSERT_TRUE(advance(100ms));

        EXPECT_FALSE(store.person(late)) << "the late account was not written";
        EXPECT_TRUE(store.syncLog(10).empty()) << "a dropped pass is no failure";
        if (c.signsOut) {
            EXPECT_TRUE(meta().empty()) << "neither the refresh nor last_sync was written";
            EXPECT_TRUE(store.workspaces().empty());
            EXPECT_EQ(statuses.last(), SyncStatus{.kind = Kind::signedOut});
        } else {
            EXPECT_EQ(store.syncMeta("user_id"), SyncService::userID);
            ASSERT_EQ(store.workspaces().size(), 1u);
            EXPECT_EQ(store.workspaces().front().id, SyncService::workspaceID);
            EXPECT_EQ(store.syncMeta("last_sync"), lastSync);
        }
        // Undoes everything the case changed: faults, engine, statuses, account data, stored
        // session, the service's account and the clock offset. The next case therefore starts
        // signed out, with the default account on the service.
        service.clearFaults();
        engine.reset();
        statuses.clear();
        SyncLedger(store).purgeAccountData();
        secrets->remove(SecretStore::sessionAccount);
        service.control(
            "account",
            {{"user", {{"id", SyncService::userID}, {"name", "Mira Test"}}},
             {"workspaces",
              {{{"id", SyncService::workspaceID}, {"name", "Team"}, {"slug", "team"}}}}});
        clockOffset->store(0);
    }
}

// An empty id list adopts nothing but still runs a pass, and a list naming an unknown id adopts
// only the known one. Calling with no list adopts every local capture, which the pass that follows
// pushes. setDefaultWorkspace writes the id it is given, and nullopt removes the stored one.
TEST_F(SyncEngineSignIn, AdoptionMovesLocalCapturesAndSyncs) {
    running();
    addCapture("a", std::nullopt, "local");
    addCapture("b", std::nullopt, "local");
    adoptLocalCaptures(*engine, SyncService::workspaceID, std::vector<std::string>{});
    EXPECT_TRUE(store.localCaptures().size() == 2) << "an empty list adopts nothing";
    EXPECT_EQ(statuses.count(Kind::syncing), 2) << "and still syncs";

    adoptLocalCaptures(*engine, SyncService::workspaceID, std::vector<std::string>{"a", "missing"});
    EXPECT_EQ(store.rawCapture("a")->workspaceID, SyncService::workspaceID);
    EXPECT_FALSE(store.rawCapture("b")->workspaceID);
    adoptLocalCaptures(*engine, SyncService::workspaceID);
    EXPECT_TRUE(store.localCaptures().empty());
    EXPECT_EQ(store.rawCapture("b")->syncState, SyncState::synced) << "the pass pushed it";

    setDefaultWorkspace(*engine, "w2");
    EXPECT_EQ(store.syncMeta("default_workspace_id"), "w2");
    setDefaultWorkspace(*engine, std::nullopt);
    EXPECT_FALSE(store.syncMeta("default_workspace_id"));
}

// Another connection holds the write lock past the busy timeout, so both sign-out and setting the
// default workspace throw DatabaseError. Afterwards sync_meta, the default workspace, the token
// and the signed-in state are all as they were. The failed sign-out leaves a failed status, and a
// sign-out after the lock is released succeeds.
TEST_F(SyncEngineSignIn, WritesTheLibraryRefusesReachTheCallerAndSignOutCanBeTriedAgain) {
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"sign-out",
         [&] {
             signOut(*engine);
         }},
        {"default workspace",
         [&] {
             setDefaultWorkspace(*engine, std::nullopt);
         }},
    };
    // The loop the failed sign-out leaves running does not pass while the lock waits run.
    useManualClock();
    running();
    const auto before = meta();
    ASSERT_FALSE(before.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Another program holds the library's write lock past the busy timeout.
            CaptureStore other(library.database(), std::make_shared<NullStoreChangeNotifier>());
            other.db().execute("BEGIN IMMEDIATE;");
            EXPECT_THROW(c.call(), DatabaseError);
            // The lock is released inside the block, so the checks below, and the next case, run
            // without it.
            other.db().execute("ROLLBACK;");
        }
        EXPECT_EQ(meta(), before) << "nothing of the account was forgotten";
        EXPECT_EQ(store.defaultWorkspaceID(), SyncService::workspaceID);
        EXPECT_TRUE(storedToken()) << "the session stays for another try";
        EXPECT_TRUE(engine->isSignedIn());
    }
    ASSERT_TRUE(statuses.last());
    EXPECT_EQ(statuses.last()->kind, Kind::failed);
    EXPECT_TRUE(statuses.last()->message.starts_with("Couldn't sign out: "))
        << statuses.last()->message;

    signOut(*engine);
    EXPECT_TRUE(meta().empty());
    EXPECT_FALSE(storedToken());
    EXPECT_EQ(engine->status(), SyncStatus{.kind = Kind::signedOut});
}

// The user waits on a sign-out: a held lock is reported after one wait for it, not after every
// retry, in plain words; the reason, with its statement, reaches the sync log as soon as the lock
// is let go; and the account, still signed in, syncs on at its usual pace.
TEST_F(SyncEngineSignIn, ASignOutThatMeetsAHeldLockSaysSoAtOnceSyncsOnAndLogsItOnceTheLockIsFree) {
    useManualClock();
    running();
    ASSERT_TRUE(waitForOpenStreams(1));
    // The expected log line: the reason, then, after a newline, the statement that met the lock.
    const std::string line = "error: Couldn't sign out: SQL execution failed: database is "
                             "locked\nBEGIN IMMEDIATE TRANSACTION;";
    // Counts exact copies, so the checks can tell none, one and a duplicate apart.
    const auto logged = [&] {
        const auto lines = log();
        return std::count(lines.begin(), lines.end(), line);
    };
    CaptureStore other(library.database(), std::make_shared<NullStoreChangeNotifier>());
    other.db().execute("BEGIN IMMEDIATE;");
    const int streams = count("/v1/events");
    std::promise<std::exception_ptr> ended;
    const auto asked = std::chrono::steady_clock::now();
    // The callback form of signOut lets the test time the call and keep the error it ends with.
    engine->signOut([&](std::exception_ptr error) { ended.set_value(error); });
    const std::exception_ptr error = ended.get_future().get();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2 * Database::briefLockWait)
        << "one wait for the lock";
    EXPECT_THROW(std::rethrow_exception(error), DatabaseError);
    EXPECT_EQ(statuses.last(),
              (SyncStatus{.kind = Kind::failed,
                          .message = "Couldn't sign out: The library is busy: another program is "
                                     "writing to it. Try again in a moment."}));
    EXPECT_EQ(logged(), 0) << "the lock keeps the line out for now";
    EXPECT_TRUE(storedToken());
    // The engine opens the event stream once more after the failed sign-out, which shows as a
    // further /v1/events request.
    EXPECT_TRUE(eventually([&] { return count("/v1/events") > streams; }))
        << "the event stream is open again";
    EXPECT_TRUE(waitForOpenStreams(1));

    other.db().execute("ROLLBACK;");
    const int exchanges = count("/v1/sync");
    // A heldLogRetry of clock time lets the engine retry the held line now that the lock is free.
    // No sync pass comes with it; that waits for the loop interval.
    ASSERT_TRUE(advance(timings.heldLogRetry));
    EXPECT_TRUE(eventually([&] { return logged() == 1; })) << testing::PrintToString(log());
    EXPECT_EQ(count("/v1/sync"), exchanges) << "no pass before the loop's time";
    ASSERT_TRUE(advance(timings.loop));
    EXPECT_TRUE(waitForIdle(2)) << statuses.describe();
    EXPECT_GT(count("/v1/sync"), exchanges) << "the loop's pass";
    EXPECT_EQ(logged(), 1) << "written once";
    EXPECT_EQ(statuses.last()->kind, Kind::idle);
}

// A process that ends while another program still holds the lock does not lose the line: the
// engine's end waits for the lock once more, and tells standard error what it still cannot write.
TEST_F(SyncEngineSignIn, ALogLineAHeldLockKeptOutIsNotLostWhenTheEngineEnds) {
    // The engine's last wait for the lock is kept to 200 ms, so the case where the lock is still
    // held ends quickly.
    timings.heldLogLastWait = 200ms;
    useManualClock(); // no retry falls due: only the end writes the line
    const std::string reason = "Couldn't sign out: SQL execution failed: database is locked";
    // If the lock is freed before destruction, the line reaches the sync log once and nothing goes
    // to standard error. If it is still held, the line is missing from the log, and standard error
    // gets it with its prefix.
    for (const bool freedFirst : {true, false}) {
        SCOPED_TRACE(freedFirst ? "the lock is free by the end" : "the lock is still held");
        running();
        CaptureStore other(library.database(), std::make_shared<NullStoreChangeNotifier>());
        other.db().execute("BEGIN IMMEDIATE;");
        EXPECT_THROW(signOut(*engine), DatabaseError);
        if (freedFirst)
            other.db().execute("ROLLBACK;");
        // Standard error is captured only across destruction, where the engine's end writes what
        // it still could not log.
        testing::internal::CaptureStderr();
        engine.reset();
        const std::string told = testing::internal::GetCapturedStderr();
        // In the held case the lock is let go only after the engine is gone, so the engine's end
        // found it held.
        if (!freedFirst)
            other.db().execute("ROLLBACK;");
        const auto lines = log();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(reason) != l.npos; }),
                  freedFirst ? 1 : 0);
        EXPECT_EQ(told.find("[tavro] ") != told.npos && told.find(reason) != told.npos, !freedFirst)
            << told;
        // Clears the log and statuses so the second case counts only its own line.
        store.db().execute("DELETE FROM sync_log;");
        statuses.clear();
    }
}

// After the session ended, another person's sign-in ends the stored account first, as a sign-out
// would, asking before unsent changes are lost; nothing of the first person's travels with the
// second's token. The same person again keeps everything and sends the edit.
TEST_F(SyncEngineSignIn, ASignInAfterTheSessionEndedKeepsNobodyElsesWork) {
    // theirWorkspace is a second workspace id that only the other person's account lists.
    const std::string mine = makeUUID(), theirs = makeUUID(), other = SyncService::otherUserID,
                      same = SyncService::userID, ours = SyncService::workspaceID,
                      theirWorkspace = "20000000-0000-4000-8000-000000000002";
    // Who signs in next and their workspace, the question's answer (none when nothing is asked),
    // and the first person's note on the service and here afterwards (none when it left).
    using Case = std::tuple<const char*, std::string, std::string, std::optional<bool>, std::string,
                            std::optional<std::string>>;
    const std::vector<Case> cases = {
        {"another person outside the workspace", other, theirWorkspace, true, "first words", {}},
        {"another person inside", other, ours, true, "first words", "first words"},
        {"another person, declined", other, theirWorkspace, false, "first words", "mine"},
        {"the same person again", same, ours, std::nullopt, "mine", "mine"},
    };
    // A first person syncs a capture, edits it locally and has the session expire; then someone
    // signs in. Another person is asked about the switch. Confirming drops the unsent edit,
    // keeping the capture here only if its workspace is also theirs, and pulls in their rows when
    // they have the workspace. Declining ends the new token and keeps the edit as one unsent
    // change. The same person is not asked, and the edit reaches the service.
    for (const auto& [name, user, workspace, confirm, serviceNote, localNote] : cases) {
        SCOPED_TRACE(name);
        // Older than the first person's sync position, in a workspace only the second has.
        service.writeAsOtherDevice("captures", {{"id", theirs}, {"workspace_id", theirWorkspace}});
        running();
        store.insert({.id = mine, .createdAt = tavro::now(), .note = "first words"});
        addCapture("local", std::nullopt, "local");
        syncNow(*engine);
        auto edited = *store.rawCapture(mine);
        edited.note = "mine";
        store.update(edited);
        // Expiring the token and then syncing makes the engine meet a rejected session, so the
        // sign-in below follows an ended session rather than a live one.
        service.expireToken();
        syncNow(*engine);
        ASSERT_TRUE(waitForStatus({.kind = Kind::sessionExpired})) << statuses.describe();
        service.control("account",
                        {{"user", {{"id", user}, {"name", "Ola Other"}}},
                         {"workspaces", {{{"id", workspace}, {"name", "W"}, {"slug", "w"}}}}});
        statuses.clear();
        auto code = beginSignIn(*engine);
        service.approve(code.userCode);
        auto future = completeSignIn(*engine, code);
        // The switch question is the outcome exactly when confirm has a value, that is, for every
        // case with another person.
        EXPECT_EQ(outcome(future).starts_with("Signing in as Ola Other signs Mira Test out"),
                  confirm.has_value());
        if (confirm == true)
            engine->confirmAccountSwitch([](auto, auto) {});
        // Declining must also end the token the service just issued for the other person.
        if (confirm == false) {
            engine->declineAccountSwitch();
            const std::string token = service.inspect("state")["tokens"].back()["token"];
            EXPECT_TRUE(eventually([&] { return sessionLive(token) == false; })) << "ended";
        } else {
            EXPECT_TRUE(waitForIdle(1)) << statuses.describe();
        }
        syncNow(*engine);
        EXPECT_EQ(service.inspect("state")["tables"]["captures"][mine]["note"], serviceNote);
        const auto here = store.rawCapture(mine);
        EXPECT_EQ(here ? std::optional(here->note) : std::nullopt, localNote);
        EXPECT_EQ(store.rawCapture("local")->syncState, SyncState::local) << "never synced: stays";
        EXPECT_EQ(store.rawCapture(theirs).has_value(),
                  workspace == theirWorkspace && confirm == true)
            << "the next person's rows arrive from the start";
        EXPECT_EQ(store.unsentChangeCount(), confirm == false ? 1 : 0);

        // Resets the engine, account data, captures and the service, then sets keepalive again, so
        // each case starts from an empty library.
        engine.reset();
        statuses.clear();
        SyncLedger(store).purgeAccountData();
        store.db().execute("DELETE FROM captures;");
        service.control("reset");
        service.configure({{"keepalive", 0.05}});
    }
}
