#include "StandInEngine.h"

#include "model/Uuid.h"
#include "sync/WebOrigin.h"

using namespace tavro;
using namespace tavro::test;
using Kind = SyncStatus::Kind;

namespace {

// The engine's own service (A), and a second one (B) that must never see a token of A's.
struct SyncEngineOrigins : StandInEngine {
    SyncService b;

    SyncEngineOrigins() { b.configure({{"keepalive", 0.05}}); }

    static std::optional<bool> sessionLive(SyncService& at, const std::string& token) {
        const nlohmann::json state = at.inspect("state");
        for (const auto& entry : state.at("tokens"))
            if (entry.at("token") == token)
                return !entry.at("expired").get<bool>();
        return std::nullopt;
    }
    static bool carried(SyncService& at, const std::string& token) {
        for (const auto& request : at.requests())
            if (request.header("Authorization") == "Bearer " + token)
                return true;
        return false;
    }
    static std::string shown(const SyncService& at) {
        return shownOrigin(*WebOrigin::of(at.baseURL()));
    }
    // Runs an engine set to B until what it was handed at its start is done.
    SyncEngine& atB() {
        make(b.baseURL());
        syncNow(*engine);
        return *engine;
    }
};

} // namespace

// Each token this computer holds, the session or one waiting to be ended, goes only to the
// service that issued it, however it was stored; set to another service, the engine sends it
// nothing and says why, and set back, it finds its own.
TEST_F(SyncEngineOrigins, ATokenGoesOnlyToTheServiceThatIssuedIt) {
    // How A's token came to be stored; whether it is the session (else it waits to be ended).
    using Case = std::tuple<const char*, std::function<std::string()>, bool>;
    const std::vector<Case> cases = {
        {"signed in at A",
         [&] {
             running();
             return *storedToken();
         },
         true},
        {"kept before origins were, by a library that synced with A",
         [&] {
             running();
             engine.reset();
             secrets->remove(StoredSession::originAccount);
             return *storedToken();
         },
         true},
        {"a sign-out A did not hear",
         [&] {
             running();
             const std::string token = *storedToken();
             service.inject({.route = "/api/auth/sign-out", .status = 503});
             signOut(*engine);
             return token;
         },
         false},
        {"left waiting by an earlier release, in a library that synced with A",
         [&] {
             running();
             const std::string token = service.issueToken();
             EXPECT_TRUE(secrets->write(token, TokenRevocations::formerAccount));
             return token;
         },
         false},
    };
    for (const auto& [name, arrange, isSession] : cases) {
        SCOPED_TRACE(name);
        const std::string token = arrange();
        engine.reset();
        b.clearRequests();
        atB();
        EXPECT_FALSE(carried(b, token)) << "B never sees A's token";
        EXPECT_FALSE(engine->isSignedIn());
        if (isSession) {
            EXPECT_EQ(
                engine->status(),
                (SyncStatus{.kind = Kind::signedOut,
                            .message = SyncStatus::signedInElsewhere(shown(service), shown(b))}));
        }
        engine.reset();
        make();
        if (isSession) {
            EXPECT_TRUE(engine->isSignedIn());
            syncNow(*engine);
            EXPECT_EQ(engine->status().kind, Kind::idle) << statuses.describe();
        } else {
            EXPECT_TRUE(eventually([&] { return sessionLive(service, token) == false; }));
            EXPECT_TRUE(eventually([&] {
                return !secrets->read(TokenRevocations::keyringAccount) &&
                       !secrets->read(TokenRevocations::formerAccount);
            }));
        }
        EXPECT_FALSE(carried(b, token));

        engine.reset();
        statuses.clear();
        SyncLedger(store).purgeAccountData();
        for (const auto account : {SecretStore::sessionAccount, StoredSession::originAccount})
            secrets->remove(account);
    }
}

// Signed in at A, the library set to B: signing in there is another account's sign-in. It asks
// before changes not sent to A are lost, forgets what came from A, pushes none of it to B, and
// leaves A's session to be ended by A.
TEST_F(SyncEngineOrigins, SigningInAtAnotherServiceIsAnotherAccountsSignIn) {
    running();
    const std::string tokenA = *storedToken();
    const std::string mine = makeUUID();
    store.insert({.id = mine, .createdAt = tavro::now(), .note = "first words"});
    syncNow(*engine);
    auto edited = *store.rawCapture(mine);
    edited.note = "not sent yet";
    store.update(edited);
    engine.reset();

    atB();
    auto code = beginSignIn(*engine);
    b.approve(code.userCode);
    auto asked = completeSignIn(*engine, code);
    ASSERT_EQ(asked.wait_for(patience), std::future_status::ready);
    EXPECT_THROW(asked.get(), AccountSwitchAsked);
    statuses.clear();
    engine->confirmAccountSwitch([](auto, auto) {});
    ASSERT_TRUE(waitForIdle(1)) << statuses.describe();
    syncNow(*engine);

    EXPECT_FALSE(store.rawCapture(mine)) << "A's capture left with A's account";
    EXPECT_FALSE(b.inspect("state")["tables"]["captures"].contains(mine)) << "none of it at B";
    EXPECT_FALSE(carried(b, tokenA));
    EXPECT_EQ(sessionLive(service, tokenA), true) << "A's session waits for A";
    const std::string tokenB = *storedToken();
    EXPECT_EQ(sessionLive(b, tokenB), true);

    engine.reset();
    make();
    EXPECT_FALSE(engine->isSignedIn()) << "B's session is not A's";
    EXPECT_TRUE(eventually([&] { return sessionLive(service, tokenA) == false; }));
    EXPECT_FALSE(carried(service, tokenB));
}
