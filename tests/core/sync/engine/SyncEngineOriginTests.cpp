#include "StandInEngine.h"

#include "model/Uuid.h"
#include "sync/WebOrigin.h"

#include <algorithm>

using namespace tavro;
using namespace tavro::test;
using Kind = SyncStatus::Kind;

namespace {

// The engine's own service (A), and a second one (B) that must never see a token of A's.
struct SyncEngineOrigins : StandInEngine {
    SyncService b;

    SyncEngineOrigins() { b.configure({{"keepalive", 0.05}}); }

    static bool live(SyncService& at, const std::string& token) {
        const auto tokens = at.inspect("state")["tokens"].dump();
        return tokens.find(R"("expired":false,"token":")" + token + '"') != std::string::npos;
    }
    static bool carried(SyncService& at, const std::string& token) {
        const auto seen = at.requests();
        return std::any_of(seen.begin(), seen.end(), [&](const auto& request) {
            return request.header("Authorization") == "Bearer " + token;
        });
    }
    static std::string shown(const SyncService& at) {
        return shownOrigin(*WebOrigin::of(at.baseURL()));
    }
    // An engine set to B, once it did what it was handed at its start.
    void atB() {
        make(b.baseURL());
        syncNow(*engine);
    }
};

} // namespace

// Each token this computer holds, the session or one waiting to be ended, goes only to the
// service that issued it, however it was stored: set to B, the engine sends A's nothing and says
// why; set back to A, it uses or ends it there.
TEST_F(SyncEngineOrigins, ATokenGoesOnlyToTheServiceThatIssuedIt) {
    // How A's token came to be stored, and whether it is the session (else it waits to be ended).
    using Case = std::tuple<const char*, std::function<std::string()>, bool>;
    const std::vector<Case> cases = {
        {"signed in at A", [&] { return running(), *storedToken(); }, true},
        {"kept before origins were, by a library that synced with A",
         [&] {
             running();
             engine.reset();
             secrets->remove(StoredSession::originAccount);
             return *storedToken();
         },
         true},
        {"a sign-out A did not take",
         [&] {
             const auto token = (running(), *storedToken());
             service.inject({.route = "/api/auth/sign-out", .status = 503});
             signOut(*engine);
             return token;
         },
         false},
        {"left to be ended by an earlier release, in a library that synced with A",
         [&] {
             running();
             const auto token = service.issueToken();
             EXPECT_TRUE(secrets->write(token, TokenRevocations::formerAccount));
             secrets->remove(SecretStore::sessionAccount);
             return token;
         },
         false},
    };
    for (const auto& [name, arrange, isSession] : cases) {
        SCOPED_TRACE(name);
        const std::string token = arrange();
        engine.reset();
        atB();
        EXPECT_FALSE(carried(b, token));
        EXPECT_FALSE(engine->isSignedIn());
        if (isSession) {
            EXPECT_EQ(engine->status().message,
                      SyncStatus::signedInElsewhere(shown(service), shown(b)));
        }
        engine.reset();
        make();
        syncNow(*engine);
        EXPECT_EQ(engine->isSignedIn(), isSession);
        EXPECT_EQ(live(service, token), isSession);
        EXPECT_FALSE(secrets->read(TokenRevocations::keyringAccount));
        EXPECT_FALSE(secrets->read(TokenRevocations::formerAccount));

        engine.reset();
        statuses.clear();
        SyncLedger(store).purgeAccountData();
        for (const auto account : {SecretStore::sessionAccount, StoredSession::originAccount})
            secrets->remove(account);
    }
}

// Signed in at A and set to B: signing in at B is another account's sign-in. It asks before
// changes not sent to A are lost, forgets what came from A and pushes none of it to B, and A's
// session is ended by A once the engine is set to A again.
TEST_F(SyncEngineOrigins, SigningInAtAnotherServiceIsAnotherAccountsSignIn) {
    const std::string tokenA = (running(), *storedToken()), mine = makeUUID();
    store.insert({.id = mine, .createdAt = tavro::now(), .note = "first words"});
    syncNow(*engine);
    auto edited = *store.rawCapture(mine);
    edited.note = "not sent yet";
    store.update(edited);
    engine.reset();

    atB();
    const auto code = beginSignIn(*engine);
    b.approve(code.userCode);
    EXPECT_THROW(completeSignIn(*engine, code).get(), AccountSwitchAsked);
    engine->confirmAccountSwitch([](auto, auto) {});
    ASSERT_TRUE(eventually([&] { return engine->isSignedIn(); }));
    syncNow(*engine);
    EXPECT_FALSE(store.rawCapture(mine)) << "A's capture left with A's account";
    EXPECT_FALSE(b.inspect("state")["tables"]["captures"].contains(mine));
    EXPECT_FALSE(carried(b, tokenA));
    EXPECT_TRUE(live(service, tokenA)) << "A's session waits for A";

    const std::string tokenB = *storedToken();
    engine.reset();
    make();
    syncNow(*engine);
    EXPECT_FALSE(engine->isSignedIn()) << "B's session is not A's";
    EXPECT_FALSE(live(service, tokenA));
    EXPECT_TRUE(live(b, tokenB));
    EXPECT_FALSE(carried(service, tokenB));
}
