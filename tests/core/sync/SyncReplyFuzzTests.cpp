// The reply readers and the client against mutated replies: whatever the service sends, a
// reader returns or throws SyncError, and nothing else escapes the client.
#include "SyncService.h"
#include "model/JsonText.h"
#include "model/Text.h"
#include "model/Wire.h"
#include "sync/ContentHash.h"
#include "sync/SyncClient.h"
#include "sync/SyncProtocol.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace tavro;
namespace P = tavro::SyncProtocol;

namespace {

// Feeds randomly mutated JSON replies to each protocol reader and to a SyncClient, and catches
// only SyncError, so any other exception fails the test through gtest. `mutate` edits copies of
// `seeds`, splicing in `pieces`, and the round number picks both the seed and the reader, so every
// seed meets every reader. A second test holds JsonText's accept and parse decisions against
// nlohmann::json on the same kind of mutated text. The third test records real replies of
// test::SyncService through RecordingTransport, then replays them through ScriptedTransport with
// one route's reply mutated each round. Some seeds already carry odd shapes: escaped keys,
// duplicate keys and changes that are not objects.
const std::vector<std::string> seeds = {
    R"({"device_code":"d","user_code":"ABCD","verification_uri":"https://tavro.dev/device","verification_uri_complete":"https://tavro.dev/device?c=1","interval":5,"expires_in":900})",
    R"({"access_token":"t","error":"authorization_pending","code":"slow_down","message":"m"})",
    R"({"user":{"id":"u1","name":"Mira","email":"m@x.dev","image":"https://x.dev/i.png","kind":"person"},"workspaces":[{"id":"w1","name":"Team","slug":"team","role":"owner","settings":{"a":[1,2,{"b":null}]}}],"features":{"uploads":true}})",
    R"({"results":[{"id":"c1","status":"applied","version":3}],"people":[{"id":"u2"}],"changes":[{"table":"captures","row":{"id":"c1"}}],"cursor":"12","more":true})",
    R"({"changes":[{"t\u0061ble":"capt\u0075res","row":{}},{"table":"groups","row":{},"table":"comments"},{"row":{},"row":1,"table":"x"},{"table":1,"row":{"table":"inner"}},[1],"s",{}],"cursor":1})",
    R"({"drop":["c1","c2"],"missing":["c3"]})",
    R"({"status":"upload","url":"https://s.example/put?sig=1","method":"PUT","headers":{"x-amz":"1"},"error":{"code":"uploads_disabled"}})",
    R"({"url":"https://s.example/get?sig=2"})",
    R"({"error":{"code":"uploads_disabled","message":"off"},"message":"outer"})",
};

// Values of other kinds for `mutate` to splice in: numbers past double and 64-bit range, invalid
// UTF-8 bytes, a lone surrogate escape, empty containers, an empty string and unclosed arrays.
const std::vector<std::string> pieces = {
    "null",         "true",        "1E400",   "-1e999", "18446744073709551616",
    "\"\xFF\xFE\"", "\"\\ud800\"", "[]",      "{}",     "\"file:///etc/passwd\"",
    "\"https://\"", "0.5",         "\"nan\"", "\"\"",   "[[[[[[",
};

// Every change parses, and the table read without parsing it is the one its parse names.
void readEveryChange(const SyncReply& reply) {
    // ASSERT_EQ in this void helper returns from it at the first mismatch, so later changes of
    // that reply go unchecked.
    for (size_t i = 0; i < reply.changeCount(); ++i) {
        const auto change = reply.change(i);
        const auto* table = Wire::field(change, "table");
        const auto* row = Wire::field(change, "row");
        // A change counts as named only when "table" is a string and "row" an object; in the fifth
        // seed, {"table":1,...} and the non-object entries must give no table.
        const bool named = table && table->is_string() && row && row->is_object();
        const auto read = reply.changeTable(i);
        ASSERT_EQ(read.has_value(), named) << change.dump();
        if (named) {
            EXPECT_EQ(*read, table->get<std::string>()) << change.dump();
        }
    }
}

// Applies one to four random edits to the text and returns the result; the same generator state
// always yields the same edits.
std::string mutate(std::string text, std::mt19937& random) {
    // With n of zero, n - 1 would wrap to the largest size_t, which is why the loop below stops
    // once the text is empty.
    auto pick = [&](size_t n) {
        return std::uniform_int_distribution<size_t>(0, n - 1)(random);
    };
    const int steps = 1 + int(pick(4));
    for (int step = 0; step < steps && !text.empty(); ++step) {
        // A position inside the current text, from 0 to size - 1.
        const size_t at = pick(text.size());
        // Seven choices: cases 0 to 5 and the default for 6.
        switch (pick(7)) {
        case 0: // truncate
            text.resize(at);
            break;
        case 1: // flip a byte
            text[at] = char(pick(256));
            break;
        case 2: // replace a value with one of another kind
            // Replaces the value after the next colon at or past `at`, up to the next comma or
            // closing brace; with neither found the length is 0 and the piece is only inserted.
            // For {"a":1,"b":2} with at 0, the colon is at 4, the comma at 6, and "1" is replaced.
            if (auto colon = text.find(':', at); colon != std::string::npos) {
                auto end = text.find_first_of(",}", colon);
                text.replace(colon + 1, end == std::string::npos ? 0 : end - colon - 1,
                             pieces[pick(pieces.size())]);
            }
            break;
        case 3: // nest deeply
            // Seven times in eight this inserts 40 brackets, otherwise 1000, reaching far deeper
            // nesting.
            text.insert(at, std::string(pick(8) ? 40 : 1000, '['));
            break;
        case 4: // duplicate a stretch
            // substr clips the 1 to 40 bytes at the end of the text, so the copied stretch may be
            // shorter.
            text.insert(at, text.substr(pick(text.size()), 1 + pick(40)));
            break;
        case 5: // insert a piece
            text.insert(at, pieces[pick(pieces.size())]);
            break;
        default: // drop a stretch
            // erase likewise clips at the end, so this can empty the text and end the loop.
            text.erase(at, 1 + pick(20));
            break;
        }
    }
    return text;
}

} // namespace

TEST(SyncReplyFuzz, MutatedRepliesOnlyEverGiveSyncErrors) {
    // A fixed seed makes every run produce the same replies, so a failure reproduces.
    std::mt19937 random(20261209);
    size_t readable = 0;
    for (int round = 0; round < 100000; ++round) {
        // With nine seeds, round % 9 picks the seed and (round / 9) % 8 below picks the reader, so
        // every 72 rounds pair each seed with each reader once.
        const std::string reply = mutate(seeds[size_t(round) % seeds.size()], random);
        // The status cycles over six codes, independent of the reader, for the two readers that
        // take one.
        const long status = std::array{200L, 400L, 401L, 403L, 500L, 503L}[size_t(round) % 6];
        // Each reply goes to one reader in turn, every seed to each of them.
        try {
            switch ((size_t(round) / seeds.size()) % 8) {
            case 0:
                P::readDeviceCode(reply, "https://api.tavro.dev", 0);
                break;
            case 1:
                P::readDevicePoll(status, reply);
                break;
            case 2:
                P::readAccount(reply);
                break;
            case 3:
                readEveryChange(P::readSyncReply(reply));
                break;
            case 4:
                P::readReconciliation(reply);
                break;
            case 5:
                P::readUploadTicket(reply);
                break;
            case 6:
                P::readBlobLocation(reply);
                break;
            default:
                (void)P::errorReply(status, reply);
                break;
            }
            // Counts only rounds where the reader returned without throwing.
            ++readable;
        } catch (const SyncError&) {
        }
    }
    // The mutations leave a good share of replies readable, so the readers' paths past the
    // first check are exercised too.
    EXPECT_GT(readable, 10000u);
}

// The reply's check, which copies none of its strings, decides as the JSON library does, and its
// reading of what it took gives the library's value.
TEST(SyncReplyFuzz, TheCheckAndTheReadingOfAReplyAgreeWithTheJsonLibrary) {
    std::mt19937 random(20260611);
    const std::vector<std::string> more = {
        R"(["\u00e9\ud83d\ude00", "\/\b\f\n\r\t\"\\", -0, 0.5e-3, 1E+2, -12345678901234567890])",
        R"({"a":1e-400,"b":123456789012345678901234567890,"c":"\uDBFF\uDFFF"})",
    };
    size_t accepted = 0;
    for (int round = 0; round < 100000; ++round) {
        // Odd rounds mutate a reply seed, even rounds one of `more`, whose escapes and number
        // forms probe the reading of strings and numbers.
        const auto& seed = round % 2 ? seeds[size_t(round / 2) % seeds.size()]
                                     : more[size_t(round / 2) % more.size()];
        const std::string text = tavro::text::validUTF8(mutate(seed, random));
        const bool expected = nlohmann::json::accept(text);
        // ASSERT stops at the first disagreement and prints the text that caused it.
        ASSERT_EQ(JsonText::accepts(text), expected) << text;
        accepted += expected;
        // Texts nested deeper than Wire::maxNesting leave the value comparison, so for them only
        // the accept decision is checked.
        if (expected && !Wire::textNestedDeeperThan(text, Wire::maxNesting)) {
            // Comparing the dump() of both results compares their serialized values, so differing
            // numbers or decoded strings show up.
            ASSERT_EQ(JsonText::parse(text).dump(), nlohmann::json::parse(text).dump()) << text;
        }
    }
    // Hand-picked edge cases: empty and blank text, overflowing and underflowing exponents, lone
    // or unpaired surrogates, a raw control byte, a leading zero, unfinished numbers and literals,
    // trailing commas, two values, a bad escape, and integers one past the 64-bit limits.
    for (const char* edge : {"",
                             " ",
                             "1E400",
                             "-1e999",
                             "1e-400",
                             "\"\\ud800\"",
                             "\"\\udc00\"",
                             "\"\\ud800\\u0041\"",
                             "\"\x01\"",
                             "01",
                             "-",
                             "1.",
                             ".5",
                             "1e",
                             "tru",
                             "nul",
                             "[1,]",
                             "{\"a\"}",
                             "{\"a\":1,}",
                             "[] []",
                             "\"\\x\"",
                             "18446744073709551616",
                             "-9223372036854775809"})
        EXPECT_EQ(JsonText::accepts(edge), nlohmann::json::accept(edge)) << edge;
    EXPECT_GT(accepted, 10000u);
}

namespace {

// The path of a request's URL, storage paths under one name.
std::string routeOf(const std::string& url) {
    auto start = url.find("//");
    auto path = url.find('/', start == std::string::npos ? 0 : start + 2);
    std::string route = path == std::string::npos ? "/" : url.substr(path);
    route = route.substr(0, route.find('?'));
    // Storage and blob URLs vary by name or hash, so collapsing them gives each one route key.
    if (route.starts_with("/storage/"))
        return "/storage/";
    if (route.starts_with("/v1/blobs/"))
        return "/v1/blobs/";
    return route;
}

// Passes requests on and keeps the last reply seen on each route.
class RecordingTransport final : public HttpTransport {
public:
    // Keyed by route; a later reply on the same route overwrites the earlier one.
    std::map<std::string, HttpResponse> replies;

    HttpResponse send(const HttpRequest& request, std::stop_token stop) override {
        // Only send is recorded; stream passes through unrecorded.
        auto response = inner_->send(request, stop);
        replies[routeOf(request.url)] = response;
        return response;
    }
    HttpResponse stream(const HttpRequest& request,
                        const std::function<void(std::string_view)>& onBody,
                        std::stop_token stop) override {
        return inner_->stream(request, onBody, stop);
    }

private:
    std::shared_ptr<HttpTransport> inner_ = makeCurlTransport();
};

// Answers each request from a table of replies, without a network.
class ScriptedTransport final : public HttpTransport {
public:
    // Must be set before any request; calling an empty std::function throws
    // std::bad_function_call, which is not a SyncError.
    std::function<HttpResponse(const std::string& route)> answer;

    HttpResponse send(const HttpRequest& request, std::stop_token) override {
        return answer(routeOf(request.url));
    }
    HttpResponse stream(const HttpRequest& request,
                        const std::function<void(std::string_view)>& onBody,
                        std::stop_token stop) override {
        // Delivers the whole body in one onBody call.
        auto response = send(request, stop);
        onBody(response.body);
        return response;
    }
};

// A view over the string's own bytes, valid only while that string lives.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Real replies of the stand-in to a short session of every call.
std::map<std::string, HttpResponse> standInReplies() {
    // Order matters: the first poll comes before approve, and the second, after it, yields the
    // token that setToken gives the client for the calls that follow. The map keeps only the
    // second poll's reply.
    test::SyncService service;
    auto recorder = std::make_shared<RecordingTransport>();
    SyncClient client(service.baseURL(), std::nullopt, recorder);
    const DeviceCode code = client.requestDeviceCode();
    client.pollDeviceToken(code);
    service.approve();
    client.setToken(client.pollDeviceToken(code).token);
    client.me();
    client.registerDevice("d1", "host", "linux", "1.0");
    const std::string workspace = test::SyncService::workspaceID;
    client.sync({{"device_id", "d1"},
                 {"cursor", 0},
                 {"full_groups", nlohmann::json::array()},
                 {"changes",
                  {{{"table", "groups"},
                    {"id", "g1"},
                    {"base_version", 0},
                    {"patch", {{"workspace_id", workspace}, {"name", "Bugs"}}}},
                   {{"table", "captures"},
                    {"id", "c1"},
                    {"base_version", 0},
                    {"patch", {{"workspace_id", workspace}, {"note", "one"}}}}}}});
    // Server-side writes and control instructions before the second sync, which replaces the first
    // sync's reply in the map, so the recorded sync reply comes from this set-up.
    service.writeAsOtherDevice("captures", {{"id", "c1"}, {"note", "theirs"}});
    service.writeAsOtherDevice("captures", {{"id", "c2"}, {"workspace_id", workspace}});
    service.control("resync", {{"id", "g1"}});
    service.control("drop", {{"captures", {"c3"}}});
    service.control("reject", {{"id", "c4"}, {"reason", "no"}, {"retry", true}});
    client.sync({{"device_id", "d1"},
                 {"cursor", 0},
                 {"full_groups", {"g1"}},
                 {"changes",
                  {{{"table", "captures"},
                    {"id", "c1"},
                    {"base_version", 1},
                    {"patch", {{"note", "mine"}}}},
                   {{"table", "captures"},
                    {"id", "c4"},
                    {"base_version", 0},
                    {"patch", {{"workspace_id", workspace}}}}}}});
    // Reconciles one id the service knows and one it was never sent.
    client.reconcile({"c1", "c9"});
    const std::string file = "file bytes";
    // The upload and the download reach the upload, completion, storage and blob routes, which
    // with the six above make the ten routes checked in the test.
    client.ensureUploaded(workspace, bytesOf(file), ContentHash::sha256(file), "image/png");
    client.downloadBlob(workspace, ContentHash::sha256(file));
    return recorder->replies;
}

} // namespace

TEST(SyncReplyFuzz, NothingButSyncErrorsEscapeTheClient) {
    const auto replies = standInReplies();
    // One recorded reply per route, ten in all, so every route gets a mutated reply in turn.
    ASSERT_EQ(replies.size(), 10u);
    std::vector<std::string> routes;
    for (const auto& [route, reply] : replies)
        routes.push_back(route);

    std::mt19937 random(20261210);
    auto transport = std::make_shared<ScriptedTransport>();
    std::string mutatedRoute;
    HttpResponse mutated;
    // The route under mutation gets the mutated reply, every other recorded route its real one,
    // and any other route an empty 404.
    transport->answer = [&](const std::string& route) {
        if (route == mutatedRoute)
            return mutated;
        auto known = replies.find(route);
        return known == replies.end() ? HttpResponse{404, ""} : known->second;
    };
    SyncClient client("https://api.tavro.dev", "token", transport);
    const std::string workspace = test::SyncService::workspaceID;
    const std::string file = "file bytes";
    const std::string sha = ContentHash::sha256(file);
    const DeviceCode code{.deviceCode = "d", .userCode = "u"};

    size_t succeeded = 0;
    for (int round = 0; round < 100000; ++round) {
        // round % 10 picks the route and (round / 10) % 7 the status below, so every 70 rounds
        // pair each route with each status choice once.
        mutatedRoute = routes[size_t(round) % routes.size()];
        const HttpResponse& real = replies.at(mutatedRoute);
        mutated.body = mutate(real.body, random);
        // Two of seven picks keep the real status; the others force 200, errors, or 0.
        mutated.status = std::array{real.status, real.status, 200L, 400L, 401L, 500L, 0L}
            [size_t(round / routes.size()) % 7];
        // Requests also carry invalid UTF-8 ("\xFF", "\xC3") so the client's encoding of bad input
        // meets the mutated replies too. The final else covers both "/v1/blobs/" and "/storage/".
        try {
            if (mutatedRoute == "/api/auth/device/code")
                client.requestDeviceCode();
            else if (mutatedRoute == "/api/auth/device/token")
                client.pollDeviceToken(code);
            else if (mutatedRoute == "/v1/me")
                client.me();
            else if (mutatedRoute == "/v1/devices")
                client.registerDevice("d1", "host \xFF", "linux", std::nullopt);
            else if (mutatedRoute == "/v1/sync")
                readEveryChange(client.sync({{"note", "\xC3"}}));
            else if (mutatedRoute == "/v1/sync/reconcile")
                client.reconcile({"c1", "\xFF"});
            else if (mutatedRoute == "/v1/uploads" || mutatedRoute == "/v1/uploads/complete")
                client.ensureUploaded(workspace, bytesOf(file), sha, "image/png");
            else
                client.downloadBlob(workspace, sha);
            ++succeeded;
        } catch (const SyncError&) {
        }
    }
    EXPECT_GT(succeeded, 10000u);
}
