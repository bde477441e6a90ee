// The client against the loopback stand-in of the service: what goes over the wire, and what
// each failure becomes.
#include "MemoryPeak.h"
#include "PullReplies.h"
#include "SyncService.h"
#include "ThrownSyncError.h"
#include "sync/ContentHash.h"
#include "sync/SyncClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace tavro;
using namespace tavro::test;
using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Views the text's bytes as unsigned bytes without copying. The span is valid only while the
// viewed string lives, which holds here because every argument is a literal or a local that
// outlives the call.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The smallest sync request the tests send: device d1 from cursor 0, with no changes and no full
// groups. A test that needs changes pushes them onto the copy it gets.
json syncBody() {
    return {{"device_id", "d1"},
            {"cursor", 0},
            {"changes", json::array()},
            {"full_groups", json::array()}};
}

// Each test gets its own service and a client signed in with a token from that service. Members
// are built in declaration order, so the service must stay declared first: the client's
// initializer asks it for its URL and a token.
class SyncClientTest : public ::testing::Test {
protected:
    SyncService service;
    SyncClient client{service.baseURL(), service.issueToken()};

    // Returns the single recorded request whose path matches exactly. A second match, or none,
    // counts as a test failure, but an empty Request is still returned so the caller's checks run
    // and fail under the right trace instead of stopping the test.
    SyncService::Request only(std::string_view path) {
        std::optional<SyncService::Request> found;
        for (auto& request : service.requests())
            if (request.path == path) {
                EXPECT_FALSE(found) << "two requests to " << path;
                found = request;
            }
        EXPECT_TRUE(found) << "no request to " << path;
        return found.value_or(SyncService::Request{});
    }
};

} // namespace

// One call of each kind is made first. Then every recorded request is checked against a table, so
// a header added or lost on any single route shows up under that route's trace.
TEST_F(SyncClientTest, EveryCallCarriesTheHeadersOfItsKind) {
    client.setClientLabel("tavro-tests/1");
    const std::string token = *client.token();
    // 2 << 20 is 2,097,152 bytes, the figure the upload request body must report below.
    const std::string file(2 << 20, 'x'); // large enough for libcurl to want "Expect"
    const std::string sha = ContentHash::sha256(file);
    // The returned name of the stored blob is its path segment, both in the API download route and
    // in the storage fetch checked at the end.
    const std::string stored = service.storeBlob("stored file");

    // The device code is requested twice and only the second one is polled. The device code route
    // is not in the table below, so only() never meets its two requests.
    client.requestDeviceCode();
    const DeviceCode code = client.requestDeviceCode();
    client.pollDeviceToken(code);
    client.me();
    client.registerDevice("d1", "host", "linux", std::nullopt);
    client.sync(syncBody());
    client.reconcile({"c1"});
    client.ensureUploaded(SyncService::workspaceID, bytesOf(file), sha, "image/png");
    EXPECT_EQ(client.downloadBlob(SyncService::workspaceID, stored), "stored file");
    client.signOut();

    // Each row gives the method, whether a bearer token must be present, and whether a JSON body
    // with its content type must be sent.
    struct Case {
        std::string method;
        std::string path;
        bool bearer;
        bool body;
    };
    const std::vector<Case> api = {
        {"POST", "/api/auth/device/token", false, true},
        {"GET", "/v1/me", true, false},
        {"POST", "/v1/devices", true, true},
        {"POST", "/v1/sync", true, true},
        {"POST", "/v1/sync/reconcile", true, true},
        {"POST", "/v1/uploads", true, true},
        {"POST", "/v1/uploads/complete", true, true},
        {"GET", "/v1/blobs/" + std::string(SyncService::workspaceID) + "/" + stored, true, false},
        {"POST", "/api/auth/sign-out", true, true},
    };
    for (const auto& wanted : api) {
        SCOPED_TRACE(wanted.path);
        const auto request = only(wanted.path);
        EXPECT_EQ(request.method, wanted.method);
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_EQ(request.header("X-Tavro-Client"), "tavro-tests/1");
        // On every authenticated route the token must go out exactly as "Bearer " plus the
        // client's token. On the device token poll it must not go out at all.
        EXPECT_EQ(request.header("Authorization"),
                  wanted.bearer ? std::optional("Bearer " + token) : std::nullopt);
        EXPECT_EQ(request.header("Content-Type"),
                  wanted.body ? std::optional<std::string>("application/json") : std::nullopt);
        // No route may carry an Expect header, including the 2 MiB upload.
        EXPECT_EQ(request.header("Expect"), std::nullopt);
        if (wanted.body) {
            EXPECT_TRUE(json::accept(request.body)) << request.body;
        }
    }
    // Sign-out sends an empty JSON object rather than no body, which is why its row lists a body.
    EXPECT_EQ(only("/api/auth/sign-out").body, "{}");
    // An absent app version is sent as an explicit null, not left out.
    EXPECT_EQ(
        json::parse(only("/v1/devices").body),
        json({{"app_version", nullptr}, {"id", "d1"}, {"name", "host"}, {"platform", "linux"}}));
    // Compared as text rather than parsed, so the keys must come out in sorted order, with bytes
    // equal to the file's 2,097,152.
    EXPECT_EQ(only("/v1/uploads").body,
              R"({"bytes":2097152,"content_type":"image/png","sha256":")" + sha +
                  R"(","workspace_id":")" + SyncService::workspaceID + R"("})");

    // Storage gets the headers the upload ticket names and nothing else of the client's.
    const auto put = only("/storage/" + std::string(SyncService::workspaceID) + "/" + sha);
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.bytes, file.size());
    // Only header names are collected. Host, Content-Type and Content-Length are all that storage
    // may see: no Authorization, no Accept and no client label.
    std::set<std::string> names;
    for (const auto& [name, value] : put.headers)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"Host", "Content-Type", "Content-Length"}));
    EXPECT_EQ(put.header("Content-Type"), "image/png");
    const auto get = only("/storage/" + std::string(SyncService::workspaceID) + "/" + stored);
    names.clear();
    for (const auto& [name, value] : get.headers)
        names.insert(name);
    // A storage fetch carries nothing but Host, not even Accept.
    EXPECT_EQ(names, (std::set<std::string>{"Host"}));
}

// Each recorded request notes the peer address and port it came from. Three calls arriving from
// one peer mean the connection was reused rather than opened again for each call.
TEST_F(SyncClientTest, OneThreadKeepsItsConnection) {
    client.me();
    client.me();
    client.reconcile({});
    std::set<std::string> peers;
    for (const auto& request : service.requests())
        peers.insert(request.peer);
    EXPECT_EQ(peers.size(), 1u);
}

// Each authenticated call must end as unauthorized, whether it is made by the client whose token
// the service expired or by a client that has no token.
TEST_F(SyncClientTest, ARejectedSessionIsAnExpiredSession) {
    const std::string stored = service.storeBlob("stored file");
    const std::vector<std::pair<std::string, std::function<void(SyncClient&)>>> calls = {
        {"me",
         [](SyncClient& c) {
             c.me();
         }},
        {"registerDevice",
         [](SyncClient& c) {
             c.registerDevice("d1", "n", "linux", "1.0");
         }},
        {"sync",
         [](SyncClient& c) {
             c.sync(syncBody());
         }},
        {"reconcile",
         [](SyncClient& c) {
             c.reconcile({});
         }},
        {"ensureUploaded",
         [](SyncClient& c) {
             c.ensureUploaded(SyncService::workspaceID, bytesOf("x"), ContentHash::sha256("x"),
                              "image/png");
         }},
        {"downloadBlob",
         [&](SyncClient& c) {
             c.downloadBlob(SyncService::workspaceID, stored);
         }},
    };
    // Built with no token at all, so none of its calls may carry an Authorization header.
    SyncClient signedOut(service.baseURL(), std::nullopt);
    service.expireToken();
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(thrown([&] { call(client); }), SyncError::unauthorized());
        EXPECT_EQ(thrown([&] { call(signedOut); }), SyncError::unauthorized());
    }
    // Any request that did carry Authorization must hold the signed-in client's token. So the
    // signed-out client never sent one, and no other token appears.
    for (const auto& request : service.requests()) {
        if (request.header("Authorization")) {
            EXPECT_EQ(request.header("Authorization"), "Bearer " + *client.token());
        }
    }
    EXPECT_TRUE(client.token()); // the client keeps its token; the engine decides

    // The sign-out throws nothing, whatever the answer, but says whether the session is over:
    // taken, or already unknown to the service. Anything else leaves it live.
    const std::pair<std::optional<int>, bool> answers[] = {
        {500, false}, {503, false}, {429, false}, {std::nullopt, false},
        {204, true},  {401, true},  {200, true}};
    // Server errors, rate limiting and a connection lost with no status leave the session live. A
    // success (200 or 204) or a 401 ends it.
    for (const auto& [status, over] : answers) {
        SCOPED_TRACE(status.value_or(0));
        // Every try hangs up: the transport tries a connection that closed once more.
        service.inject({.route = "/api/auth/sign-out",
                        .status = status,
                        .count = status ? 1 : -1,
                        .hangUp = !status});
        EXPECT_EQ(client.signOut(), over);
        // Cleared after each answer so that the next injected fault is the only one on the route.
        service.clearFaults();
    }
    // With nothing to reach at that address, sign-out still throws nothing and reports the session
    // as live.
    SyncClient nowhere("http://127.0.0.1:1", "t");
    EXPECT_FALSE(nowhere.signOut());
}

// Each case starts a fresh device code, polls once while the service is undecided, applies the
// browser's decision, then polls again. Only an approval yields a token, and that token must then
// work on a client of its own.
TEST_F(SyncClientTest, DeviceCodeSignInEndsAsTheBrowserDecides) {
    struct Case {
        std::string name;
        std::function<void()> decide;
        DevicePoll::Kind outcome;
    };
    const std::vector<Case> cases = {
        {"approved", [&] { service.approve(); }, DevicePoll::Kind::token},
        {"denied", [&] { service.deny(); }, DevicePoll::Kind::denied},
        {"expired", [&] { service.expireCode(); }, DevicePoll::Kind::expired},
        {"slowed down", [&] { service.slowDown(1); }, DevicePoll::Kind::slowDown},
        {"undecided", [] {}, DevicePoll::Kind::pending},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const DeviceCode code = client.requestDeviceCode();
        // The complete verification address must be the plain address with the user code as its
        // query.
        EXPECT_EQ(code.verificationURIComplete,
                  code.verificationURI + "?user_code=" + code.userCode);
        // Before any decision the poll is pending, so every case starts from the same state.
        EXPECT_EQ(client.pollDeviceToken(code).kind, DevicePoll::Kind::pending);
        test.decide();
        const DevicePoll poll = client.pollDeviceToken(code);
        EXPECT_EQ(poll.kind, test.outcome);
        if (poll.kind == DevicePoll::Kind::token) {
            SyncClient signedIn(service.baseURL(), poll.token);
            EXPECT_EQ(signedIn.me().user.id, SyncService::userID);
        }
    }
}

// A first upload takes three requests: the ticket request, the storage PUT and the completion. The
// same hash a second time is answered "exists" in one request, and no bytes are sent.
TEST_F(SyncClientTest, UploadsSendTheBytesOnlyWhenTheServiceLacksThem) {
    const std::string file = "png bytes";
    const std::string sha = ContentHash::sha256(file);
    client.ensureUploaded(SyncService::workspaceID, bytesOf(file), sha, "image/png");
    EXPECT_EQ(service.requests().size(), 3u); // request, storage, complete
    service.clearRequests();
    client.ensureUploaded(SyncService::workspaceID, bytesOf(file), sha, "image/png");
    EXPECT_EQ(service.requests().size(), 1u); // "exists"
    // Fetching by the content hash returns the bytes uploaded earlier.
    EXPECT_EQ(client.downloadBlob(SyncService::workspaceID, sha), file);

    // Storage refusing the bytes ends the upload before it is confirmed.
    service.clearRequests();
    // The 500 fault matches any storage path. The count of two requests below shows that no
    // completion was sent after the refusal.
    service.inject({.route = "/storage/*", .status = 500});
    const std::string other = "other bytes";
    EXPECT_EQ(thrown([&] {
                  client.ensureUploaded(SyncService::workspaceID, bytesOf(other),
                                        ContentHash::sha256(other), "image/png");
              }),
              SyncError::server(500, "storage refused the upload"));
    EXPECT_EQ(service.requests().size(), 2u);

    // Switched off, in a ticket or as an error status.
    for (int status : {200, 403, 503}) {
        SCOPED_TRACE(status);
        service.configure({{"uploads_enabled", false}, {"uploads_disabled_status", status}});
        EXPECT_EQ(thrown([&] {
                      client.ensureUploaded(SyncService::workspaceID, bytesOf(other),
                                            ContentHash::sha256(other), "image/png");
                  }),
                  SyncError::uploadsDisabled());
    }
}

// When the service sends bytes that do not match the requested hash, the client throws wrongFile
// instead of returning them.
TEST_F(SyncClientTest, DownloadsAreCheckedAgainstTheirHash) {
    const std::string sha = service.storeBlob("the stored file");
    service.configure({{"corrupt_downloads", true}});
    EXPECT_EQ(thrown([&] { client.downloadBlob(SyncService::workspaceID, sha); }),
              SyncError::wrongFile());
    service.configure({{"corrupt_downloads", false}});
    // The 404 fault is used up by one download. The download after it succeeds without the faults
    // being cleared.
    service.inject({.route = "/storage/*", .status = 404});
    EXPECT_EQ(thrown([&] { client.downloadBlob(SyncService::workspaceID, sha); }),
              SyncError::server(404, "storage refused the download"));
    EXPECT_EQ(client.downloadBlob(SyncService::workspaceID, sha), "the stored file");

    // What would not be a plain path segment is refused before anything is sent.
    service.clearRequests();
    // The upper-case copy is otherwise a valid hash, yet it must still be refused, so hashes are
    // held to lower case.
    std::string upper = sha;
    for (auto& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // Cases: a parent-directory workspace, one with a slash, an empty one, an upper-case hash, a
    // hash one character short, and a full-length hash that starts with a parent-directory prefix.
    for (auto [workspace, hash] : std::vector<std::pair<std::string, std::string>>{
             {"..", sha},
             {"a/b", sha},
             {"", sha},
             {SyncService::workspaceID, upper},
             {SyncService::workspaceID, sha.substr(1)},
             {SyncService::workspaceID, "../" + sha.substr(3)}}) {
        SCOPED_TRACE(workspace + " " + hash);
        EXPECT_EQ(thrown([&] { client.downloadBlob(workspace, hash); }), SyncError::decode());
    }
    // None of the refused downloads reached the service.
    EXPECT_TRUE(service.requests().empty());
}

// Runs status and body pairs through a real call, so the client must throw what the protocol
// mapping gives. A body that is not JSON falls back to the reason phrase, and a nested error
// message beats the outer one. An error given as text is passed over. The uploads_disabled code
// means uploadsDisabled, except on 401, which stays unauthorized.
TEST_F(SyncClientTest, ErrorRepliesCarryTheServersWords) {
    struct Case {
        int status;
        json body;
        SyncError error;
    };
    const std::vector<Case> cases = {
        {503, "not json", SyncError::server(503, "Service Unavailable")},
        {503, {{"message", "down for upkeep"}}, SyncError::server(503, "down for upkeep")},
        {409,
         {{"error", {{"message", "inner"}}}, {"message", "outer"}},
         SyncError::server(409, "inner")},
        {500, {{"error", "text"}, {"message", "outer"}}, SyncError::server(500, "outer")},
        {429, {{"error", {{"code", "uploads_disabled"}}}}, SyncError::uploadsDisabled()},
        {401, {{"error", {{"code", "uploads_disabled"}}}}, SyncError::unauthorized()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.status);
        service.inject({.route = "/v1/me", .status = test.status, .body = test.body});
        EXPECT_EQ(thrown([&] { client.me(); }), test.error);
    }
    // A sync reply must be an object.
    service.inject({.route = "/v1/sync", .status = 200, .body = json::array()});
    EXPECT_EQ(thrown([&] { client.sync(syncBody()); }), SyncError::decode());
}

// A client with one-second idle limits and a three-second transfer limit. Each fault would
// otherwise hold a call for 30 seconds, so ending in under 8 seconds shows that a limit ended it.
TEST_F(SyncClientTest, TimeLimitsEndHangingRequestsInSeconds) {
    SyncClient quick(service.baseURL(), client.token(), makeCurlTransport(),
                     {.requestIdle = 1s, .fetchIdle = 1s, .transfer = 3s, .streamIdle = 1s});
    const std::string sha = service.storeBlob("file");
    struct Case {
        std::string name;
        SyncService::Fault fault;
        std::function<void()> call;
        std::string error; // what() of the error thrown
    };
    // API timeouts become offline errors, whose text wraps the transport's words. The storage
    // timeout is expected as the bare words, so it is not wrapped the same way.
    const std::string timedOut = SyncError::offline("The request timed out.").what();
    const std::vector<Case> cases = {
        {"silent API call", {.route = "/v1/me", .hang = 30}, [&] { quick.me(); }, timedOut},
        {"API reply that trickles",
         {.route = "/v1/me", .status = 200, .trickle = 0.3},
         [&] { quick.me(); },
         timedOut},
        {"silent storage",
         {.route = "/storage/*", .hang = 30},
         [&] { quick.downloadBlob(SyncService::workspaceID, sha); },
         "The request timed out."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        service.inject(test.fault);
        const auto start = Clock::now();
        std::string what;
        try {
            test.call();
        } catch (const std::exception& error) {
            what = error.what();
        }
        EXPECT_EQ(what, test.error);
        EXPECT_LT(Clock::now() - start, 8s);
    }
    // Slow but moving is not idle: a reply that keeps coming within the idle limit is read.
    EXPECT_EQ(quick.me().user.id, SyncService::userID);
}

// A sync that would hang for 30 seconds is stopped from another thread after 300 ms. The call must
// end as offline within 3 seconds, so the stop token reaches the transfer itself.
TEST_F(SyncClientTest, AStopRequestEndsACallInFlight) {
    service.inject({.route = "/v1/sync", .hang = 30});
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        stop.request_stop();
    });
    const auto start = Clock::now();
    auto error = thrown([&] { client.sync(syncBody(), stop.get_token()); });
    // Joined before any assertion. An ASSERT that returned early would destroy a joinable thread,
    // and that terminates the process.
    stopper.join();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), SyncError::Code::offline);
    EXPECT_LT(Clock::now() - start, 3s);
}

// Redirects to the same origin are followed with the token. Redirects to any other host name or
// scheme are refused with an error that names the target's origin, and nothing further is sent.
TEST_F(SyncClientTest, RedirectsStayOnTheWebAndKeepTheTokenAtHome) {
    const std::string port = std::to_string(service.port());
    // To another path of the same host: followed, with the token.
    service.inject({.route = "/v1/me",
                    .status = 307,
                    .headers = {{"Location", service.baseURL() + "/v1/me?again=1"}}});
    // The same-origin 307 is followed, giving two requests; the second has the new query and the
    // same bearer token.
    EXPECT_EQ(client.me().user.id, SyncService::userID);
    auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].query, "again=1");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer " + *client.token());

    // To another host name, even of the same address: not followed, and said so.
    service.clearRequests();
    service.inject({.route = "/v1/me",
                    .status = 307,
                    .headers = {{"Location", "http://localhost:" + port + "/v1/me"}}});
    EXPECT_EQ(thrown([&] { client.me(); }), SyncError::redirected(307, "http://localhost:" + port));
    EXPECT_EQ(service.requests().size(), 1u);

    // Anything but http and https is refused too, as a redirect or as the service's own address.
    for (const auto& [location, origin] : std::vector<std::pair<std::string, std::string>>{
             {"file:///etc/passwd", "file://"},
             {"ftp://127.0.0.1/x", "ftp://127.0.0.1:21"},
             {"gopher://x/", "gopher://x:70"},
             // Never echoed: the text is the other site's, and may carry what it was given.
             {"http://[::1/?session=" + *client.token(), "an address that is not a URL"}}) {
        SCOPED_TRACE(location);
        service.inject({.route = "/v1/me", .status = 302, .headers = {{"Location", location}}});
        EXPECT_EQ(thrown([&] { client.me(); }), SyncError::redirected(302, origin));
    }
    // A base address that is not a web address is expected to fail as offline before any redirect
    // can come into it.
    SyncClient local("file:///etc", "t");
    auto error = thrown([&] { local.me(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), SyncError::Code::offline);
}

// The session never travels unencrypted off this computer; loopback stays open for testing.
TEST(SyncClientAddress, PlainHttpOffThisComputerIsRefusedBeforeAnythingIsSent) {
    for (const auto& [base, refused] :
         std::vector<std::pair<std::string, bool>>{{"HTTP://sync.example.com:8080/api", true},
                                                   {"http://localhost:1", false},
                                                   {"http://127.0.0.2:1", false},
                                                   {"http://127.0.0.1.example.com:1", true},
                                                   {"http://[::1]:1", false}}) {
        SCOPED_TRACE(base);
        SyncClient client(base, "t");
        auto error = thrown([&] { client.me(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code() == SyncError::Code::insecure, refused) << error->what();
        // A refused base also leaves the event stream request without its bearer token.
        EXPECT_EQ(client.events().bearer.has_value(), !refused);
    }
}

// The patch note ends in an incomplete UTF-8 sequence. The request still goes out, and the service
// stores the broken tail as one replacement character.
TEST_F(SyncClientTest, BodiesWithTextThatIsNotUTF8AreStillSent) {
    json body = syncBody();
    body["changes"].push_back(
        {{"table", "captures"},
         {"id", "c1"},
         {"base_version", 0},
         {"patch",
          {{"workspace_id", SyncService::workspaceID}, {"note", "half a character: \xE2\x82"}}}});
    const json reply = client.sync(body).fields();
    ASSERT_EQ(reply.at("results").size(), 1u);
    EXPECT_EQ(reply["results"][0]["status"], "applied");
    const auto row = service.inspect("state")["tables"]["captures"]["c1"];
    EXPECT_EQ(row["note"], "half a character: \uFFFD");
}

// Building the event request sends nothing. It is a GET to /v1/events with the bearer token, an
// hour of idle time, no transfer limit, and only an event-stream Accept header.
TEST_F(SyncClientTest, TheEventStreamDeliversChangesUntilStopped) {
    const HttpRequest request = client.events();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, service.baseURL() + "/v1/events");
    EXPECT_EQ(request.bearer, client.token());
    EXPECT_EQ(request.idleTimeout, 3600s);
    EXPECT_EQ(request.transferLimit, std::nullopt);
    EXPECT_EQ(request.headers,
              (std::vector<std::pair<std::string, std::string>>{{"Accept", "text/event-stream"}}));
    EXPECT_EQ(client.events(SyncService::workspaceID).url,
              service.baseURL() + "/v1/events?workspace=" + SyncService::workspaceID);
    // A workspace that would not be a plain query value is dropped rather than escaped, which
    // leaves the bare events URL.
    EXPECT_EQ(client.events("a&b=c").url, service.baseURL() + "/v1/events");
    EXPECT_TRUE(service.requests().empty()); // building sends nothing

    // The stream callback runs on the reader thread while this thread polls the received text, so
    // both sides lock the mutex.
    std::mutex mutex;
    std::string received;
    std::stop_source stop;
    HttpResponse response;
    std::thread reader([&] {
        response = client.transport().stream(
            request,
            [&](std::string_view piece) {
                std::lock_guard lock(mutex);
                received += piece;
            },
            stop.get_token());
    });
    // Polls every 20 ms for up to 5 seconds and returns whether the text arrived. The lock is
    // released before each sleep, so the reader is not held up.
    auto waitFor = [&](std::string_view text) {
        const auto deadline = Clock::now() + 5s;
        while (Clock::now() < deadline) {
            {
                std::lock_guard lock(mutex);
                if (received.find(text) != std::string::npos)
                    return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };
    // Waiting for the opening comment puts the other device's write after the stream is open.
    EXPECT_TRUE(waitFor(": connected"));
    service.writeAsOtherDevice("captures",
                               {{"id", "c9"}, {"workspace_id", SyncService::workspaceID}});
    EXPECT_TRUE(waitFor("event: change\n"));
    const auto start = Clock::now();
    // Stopping must end the read within 3 seconds even though the stream has an hour's idle limit.
    // The status is still the 200 the stream opened with.
    stop.request_stop();
    reader.join();
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_EQ(response.status, 200);

    // A stream the service refuses gives its status and body, never pieces.
    SyncClient signedOut(service.baseURL(), std::nullopt);
    bool called = false;
    const HttpResponse refused = signedOut.transport().stream(
        signedOut.events(), [&](std::string_view) { called = true; }, {});
    EXPECT_EQ(refused.status, 401);
    EXPECT_FALSE(called);
    EXPECT_TRUE(json::accept(refused.body));
}

namespace {

// Every request gets a reply larger than the transport takes.
class OversizedReplies final : public HttpTransport {
public:
    // Throws tooLarge for every plain request without reaching any network, so the client's
    // handling of that transport error can be checked apart from the service.
    HttpResponse send(const HttpRequest&, std::stop_token) override {
        throw TransportError(TransportError::Kind::tooLarge, "The reply is too large.");
    }
    // Streams fail the same way before any piece is delivered.
    HttpResponse stream(const HttpRequest&, const std::function<void(std::string_view)>&,
                        std::stop_token) override {
        throw TransportError(TransportError::Kind::tooLarge, "The reply is too large.");
    }
};

} // namespace

// A tooLarge transport error must become SyncError::tooLarge, not offline. Downloads take a byte
// bound. An 11-byte file with a bound of 4 must fail both when the length is announced up front
// and when the body never ends, and the failure reaches the caller as the TransportError itself.
TEST_F(SyncClientTest, AReplyTooLargeIsSaidSoAndADownloadStopsAtItsBound) {
    SyncClient oversized(service.baseURL(), "token", std::make_shared<OversizedReplies>());
    EXPECT_EQ(thrown([&] { oversized.me(); }), SyncError::tooLarge()) << "not offline";

    const std::string file = "eleven byte";
    const std::string sha = service.storeBlob(file);
    struct Case {
        const char* name;
        std::optional<SyncService::Fault> fault;
    };
    const std::vector<Case> cases = {
        {"a length announced beyond the bound", std::nullopt},
        {"a body that never ends",
         SyncService::Fault{.route = "/storage/*", .status = 200, .trickle = 0.001, .count = -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearFaults();
        if (c.fault)
            service.inject(*c.fault);
        try {
            client.downloadBlob(SyncService::workspaceID, sha, {}, 4);
            ADD_FAILURE() << "the download was taken";
        } catch (const TransportError& error) {
            EXPECT_EQ(error.kind(), TransportError::Kind::tooLarge) << error.what();
        }
    }
    service.clearFaults();
    // A bound equal to the file's 11 bytes is enough, so the bound is inclusive.
    EXPECT_EQ(client.downloadBlob(SyncService::workspaceID, sha, {}, file.size()), file);
}

// The reply is held once, in one piece, while it is read and split into its rows, however small
// or large its rows are; one whose text must be mended is held twice while it is.
TEST_F(SyncClientTest, AReplyIsHeldAboutOnceWhileItIsRead) {
    // Overwrites one byte of the generated reply with a byte that is not valid UTF-8 where it
    // stands, so the reply's text must be mended.
    const auto mended = [](std::size_t bytes) {
        std::string body = capturePullReply(bytes);
        body[body.find("Firefox")] = '\xC6';
        return body;
    };
    // Each shape has a multiple of the reply's size that it may hold above the start, and a least
    // number of changes it must yield. The mended reply is allowed 2.2 times because it is held
    // twice while it is mended.
    const struct {
        const char* shape;
        std::function<std::string(std::size_t)> reply;
        double times;
        std::size_t changes; // at least
    } cases[] = {
        {"captures", &capturePullReply, 1.3, 100'001},
        {"group members", &memberPullReply, 1.3, 100'001},
        {"one note as large as the rest", &oneNotePullReply, 1.3, 1},
        {"a byte that is not UTF-8", mended, 2.2, 100'001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        double replyMiB = 0;
        {
            // The body is built and handed over inside a scope, so this test's copy is gone before
            // the peak starts. If the body is 40,000,000 bytes, replyMiB is 40,000,000 /
            // 1,048,576, about 38.1, and a factor of 1.3 allows about 49.6 MiB.
            const std::string body = c.reply(40'000'000);
            service.inject({.route = "/v1/sync", .status = 200, .rawBody = body});
            replyMiB = double(body.size()) / (1 << 20);
        }
        const MemoryPeak peak;
        {
            const SyncReply read = client.sync(syncBody());
            ASSERT_GE(read.changeCount(), c.changes);
            // The last change's table can be read without parsing its row.
            EXPECT_TRUE(read.changeTable(read.changeCount() - 1));
            // Rows are parsed one at a time as they are applied: only a small one here.
            if (c.changes > 1) {
                EXPECT_TRUE(read.change(read.changeCount() - 1).contains("row"));
            }
        }
        // The peak is read after the reply is dropped at the end of the block, so it covers the
        // whole read.
        EXPECT_LT(peak.aboveStartMiB(), c.times * replyMiB)
            << peak.aboveStartMiB() << " MiB held for " << replyMiB << " MiB";
    }
}
