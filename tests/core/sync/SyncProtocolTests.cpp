/*
 * Checks the sync protocol's readers and writers without a network. The areas covered are the
 * error texts users see, how error replies become SyncError values, device sign-in replies,
 * account and sync replies, upload tickets, blob locations, address and path checks, body
 * serialization and content hashing. Each test feeds literal bodies to a SyncProtocol function and
 * compares either the result or the error caught through thrown() with an expected value. One
 * property test generates random service messages and checks that the shortened line stays within
 * its limits and drops controls.
 */
#include "ThrownSyncError.h"
#include "model/Text.h"
#include "model/Wire.h"
#include "sync/ContentHash.h"
#include "sync/SyncProtocol.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <functional>

using namespace tavro;
using nlohmann::json;
using tavro::test::thrown;
namespace P = tavro::SyncProtocol;

namespace {

// The fallback base address, used when a device code reply gives no verification URI.
const std::string base = "https://api.tavro.dev";

// Keeps the changes that are JSON objects, in order, and drops nulls, numbers and any other
// element that is not an object.
std::vector<json> objectChanges(const SyncReply& reply) {
    std::vector<json> out;
    for (size_t i = 0; i < reply.changeCount(); ++i)
        if (auto change = reply.change(i); change.is_object())
            out.push_back(std::move(change));
    return out;
}

} // namespace

// Pins the exact texts the errors show. Offline and server errors wrap their detail, even for
// status 0; the rest are fixed sentences.
TEST(SyncError, TextsAreTheUsersOwn) {
    struct Case {
        SyncError error;
        std::string text;
    };
    const Case cases[] = {
        {SyncError::offline("Could not connect to server"),
         "Can't reach tavro.dev \u2014 Could not connect to server"},
        {SyncError::server(0, "storage refused the download"),
         "Server error 0: storage refused the download"},
        {SyncError::server(503, "Service Unavailable"), "Server error 503: Service Unavailable"},
        {SyncError::unauthorized(), "Your session has expired. Sign in again to keep syncing."},
        {SyncError::decode(), "Unexpected reply from the server."},
        {SyncError::uploadsDisabled(), "Screenshot uploads are switched off on this server."},
        {SyncError::wrongFile(),
         "The file from the server was not the one asked for, so it was not kept."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.what(), c.text);
    EXPECT_STREQ(SignInError(SignInError::Code::denied).what(),
                 "The sign-in was denied in the browser.");
    EXPECT_STREQ(SignInError(SignInError::Code::expired).what(),
                 "That code expired. Start again to get a new one.");
}

// Status decides first: 401 is unauthorized whatever the body says, and uploads_disabled counts
// only at other statuses. Otherwise a nested error.message wins over the outer message, while an
// error given as text or a message that is not a string is passed over. With no usable words, the
// status's reason phrase is used, or its class, as with "Client Error" for 418.
TEST(SyncProtocol, ErrorRepliesAreMappedByStatusAndBody) {
    // Builds count copies of one combining mark, so a single character can carry thousands of code
    // points.
    const auto marks = [](int count) {
        std::string out;
        while (count-- > 0)
            out += "\u0301";
        return out;
    };
    struct Case {
        long status;
        std::string body;
        SyncError expected;
    };
    // 150 w's then " end" keeps 80 w's plus an ellipsis. 79 w's then " end" drops the space and
    // the word in favour of the ellipsis. 76 w's then " end" is exactly 80 characters and fits.
    // The marks case keeps "a" and 319 marks, 320 code points, before the ellipsis. Words that are
    // all controls fall back to the reason phrase.
    const Case cases[] = {
        {401, R"({"error":{"code":"uploads_disabled"}})", SyncError::unauthorized()},
        {403, R"({"error":{"code":"uploads_disabled","message":"x"}})",
         SyncError::uploadsDisabled()},
        {500, R"({"error":{"message":"boom","code":"e"},"message":"outer"})",
         SyncError::server(500, "boom")},
        {503, R"({"message":"maintenance"})", SyncError::server(503, "maintenance")},
        {503, R"({"error":"text is passed over","message":"outer"})",
         SyncError::server(503, "outer")},
        {503, "<html>busy</html>", SyncError::server(503, "Service Unavailable")},
        {404, R"({"error":{"message":5}})", SyncError::server(404, "Not Found")},
        {418, "", SyncError::server(418, "Client Error")},
        {409, R"([{"message":"array"}])", SyncError::server(409, "Conflict")},
        // The service's words on one line without controls, cut where a line runs out.
        {500, R"({"message":" \u001b]0;title\u0007two\r\nlines\u202e\t"})",
         SyncError::server(500, "two lines")},
        {500, json{{"message", std::string(150, 'w') + " end"}}.dump(),
         SyncError::server(500, std::string(80, 'w') + "\u2026")},
        {500, json{{"message", std::string(79, 'w') + " end"}}.dump(),
         SyncError::server(500, std::string(79, 'w') + "\u2026")},
        {500, json{{"message", std::string(76, 'w') + " end"}}.dump(),
         SyncError::server(500, std::string(76, 'w') + " end")},
        {502, R"({"error":{"message":"\u001b[2J\u0007\u202e"}})",
         SyncError::server(502, "Bad Gateway")},
        {500, json{{"message", "a" + marks(3000) + " end"}}.dump(),
         SyncError::server(500, "a" + marks(319) + "\u2026")},
        {500, R"({"message":"\u061cin\ufeffvisible\udb40\udc41 marks\udb40\udc7f"})",
         SyncError::server(500, "invisible marks")},
        {500, R"({"message":"half \ud800 a pair"})", SyncError::server(500, "half \uFFFD a pair")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::errorReply(c.status, c.body), c.expected) << c.status << " " << c.body;
}

// Whatever a service sends as its words, the line shown of them is short, on one line, valid
// UTF-8 and free of what reorders or hides text: words and marks that repeat, runs of
// megabytes, bytes that are not UTF-8.
RC_GTEST_PROP(SyncProtocol, TheServicesWordsAreShownShortAndClean, ()) {
    // Parts between bars; those from the controls on may never show.
    static const std::string vocabulary =
        "refused |the |change| |\t|\u00E9|\u30AB|\U0001F468\u200D\U0001F469|\U0001F1E9\U0001F1EA|"
        "\u0301|\u0301\u0302|\xFF|\xE2\x80|\xED\xA0\x80|\n|\r\n|\u2028|\u0085|\x1B[31m|\a|\u202A|"
        "\u202B|\u202C|\u202D|\u202E|\u2066|\u2067|\u2068|\u2069|\u061C|\uFEFF|\u200B|\u200E|"
        "\u200F|"
        "\U000E0001|\U000E0041|\U000E007F";
    // Splits the vocabulary at each bar. For the last part, find returns npos, so npos minus at
    // asks substr for the rest of the string, and the loop ends.
    static const auto parts = [] {
        std::vector<std::string> out;
        for (size_t at = 0, bar = 0; bar != std::string::npos; at = bar + 1)
            out.push_back(vocabulary.substr(at, (bar = vocabulary.find('|', at)) - at));
        return out;
    }();
    // Each generated message is a random list of parts joined in order.
    const auto pick = rc::gen::inRange<size_t>(0, parts.size());
    std::string words;
    for (const size_t part : *rc::gen::container<std::vector<size_t>>(pick))
        words += parts[part];
    // One time in four, a run of one part repeated to at least 1 MiB goes into the middle of the
    // message.
    if (*rc::gen::inRange(0, 4) == 0) {
        std::string megabyte;
        for (const std::string& run = parts[*pick]; megabyte.size() < (size_t(1) << 20);)
            megabyte += run;
        words.insert(words.size() / 2, megabyte);
    }
    const auto line = P::serviceLine(words);
    // A message can yield no line; only lines that are given are checked.
    if (!line)
        return;
    RC_ASSERT(text::isValidUTF8(*line));
    // Counts the bytes that are not UTF-8 continuation bytes, which in valid UTF-8 is the number
    // of code points. The +1 leaves room for the ellipsis.
    RC_ASSERT(size_t(std::count_if(line->begin(), line->end(), [](char byte) {
                  return (byte & 0xC0) != 0x80;
              })) <= P::serviceMessageCodePoints + 1);
    RC_ASSERT(text::characterCount(*line) <= P::serviceMessageCharacters + 1);
    // No byte below 0x20 except tab may remain. The byte >= 0 test passes over the bytes of
    // multi-byte characters, which are negative where char is signed.
    RC_ASSERT(std::none_of(line->begin(), line->end(),
                           [](char byte) { return byte >= 0 && byte < 0x20 && byte != '\t'; }));
    // Part 14, the newline, and every part after it are controls or format characters that must
    // never show.
    for (size_t part = 14; part < parts.size(); ++part)
        RC_ASSERT(line->find(parts[part]) == std::string::npos);
}

// With now at 1000 seconds, expires_in 900 gives 1900, and a missing or unreadable expires_in
// gives 1060. An interval of 1 comes out as 2, and the string "5" is read as 5. A missing
// verification URI falls back to base, and a missing complete URI is the URI plus ?user_code=.
TEST(SyncProtocol, DeviceCodeReplies) {
    const Seconds now = 1000;
    struct Case {
        std::string body;
        std::optional<DeviceCode> expected; // nothing: decode error
    };
    const Case cases[] = {
        {R"({"device_code":"d","user_code":"ABCD-EFGH","verification_uri":"https://tavro.dev/device",)"
         R"("verification_uri_complete":"https://tavro.dev/device?c=1","interval":5,"expires_in":900})",
         DeviceCode{"d", "ABCD-EFGH", "https://tavro.dev/device", "https://tavro.dev/device?c=1", 5,
                    1900}},
        {R"({"device_code":"d","user_code":"U","verification_uri":"https://tavro.dev/device","interval":1})",
         DeviceCode{"d", "U", "https://tavro.dev/device", "https://tavro.dev/device?user_code=U", 2,
                    1060}},
        {R"({"device_code":"d","user_code":"U","interval":"5","expires_in":"nan"})",
         DeviceCode{"d", "U", base, base + "?user_code=U", 5, 1060}},
        {R"({"device_code":"d"})", std::nullopt},
        {R"({"device_code":"d","user_code":7})", std::nullopt},
        {R"(["device_code"])", std::nullopt},
        {"not json", std::nullopt},
        // Addresses come from the server: only web pages, never a file or another scheme.
        {R"({"device_code":"d","user_code":"U","verification_uri_complete":"file:///etc/passwd"})",
         std::nullopt},
        {R"({"device_code":"d","user_code":"U","verification_uri":"javascript:void"})",
         std::nullopt},
        {R"({"device_code":"d","user_code":"U","verification_uri":"https:///nohost"})",
         std::nullopt},
    };
    // Refused bodies: no user code, a numeric user code, an array, text that is not JSON,
    // addresses that are not web pages, and https with no host.
    for (const auto& c : cases) {
        if (c.expected) {
            EXPECT_EQ(P::readDeviceCode(c.body, base, now), *c.expected) << c.body;
        } else {
            auto error = thrown([&] { P::readDeviceCode(c.body, base, now); });
            ASSERT_TRUE(error) << c.body;
            EXPECT_EQ(*error, SyncError::decode()) << c.body;
        }
    }
}

// A 200 needs an access_token; a 200 without one is a server error named "device token". Error
// codes are read from error or code. Unknown codes and unreadable bodies at 400 stay pending. A
// 5xx uses the body's message, cleaned as in error replies, or "device token" when there is none.
TEST(SyncProtocol, DevicePollReadsEveryStatus) {
    using Kind = DevicePoll::Kind;
    struct Case {
        long status;
        std::string body;
        std::optional<DevicePoll> expected; // nothing: the error below
        std::optional<SyncError> error;
    };
    const Case cases[] = {
        {200, R"({"access_token":"t1"})", DevicePoll{Kind::token, "t1"}, {}},
        {400, R"({"error":"authorization_pending"})", DevicePoll{Kind::pending, {}}, {}},
        {400, R"({"code":"slow_down"})", DevicePoll{Kind::slowDown, {}}, {}},
        {403, R"({"error":"access_denied"})", DevicePoll{Kind::denied, {}}, {}},
        {400, R"({"error":"expired_token"})", DevicePoll{Kind::expired, {}}, {}},
        {400, R"({"error":"something_new"})", DevicePoll{Kind::pending, {}}, {}},
        {400, "garbage", DevicePoll{Kind::pending, {}}, {}},
        {500, "", {}, SyncError::server(500, "device token")},
        {200, "{}", {}, SyncError::server(200, "device token")},
        {502,
         R"({"error":"x","message":"bad gateway"})",
         {},
         SyncError::server(502, "bad gateway")},
        {503,
         R"({"message":"try\nlater\u001b[5m\u202e"})",
         {},
         SyncError::server(503, "try later")},
    };
    for (const auto& c : cases) {
        if (c.expected) {
            EXPECT_EQ(P::readDevicePoll(c.status, c.body), *c.expected) << c.body;
        } else {
            auto error = thrown([&] { P::readDevicePoll(c.status, c.body); });
            ASSERT_TRUE(error) << c.body;
            EXPECT_EQ(*error, *c.error) << c.body;
        }
    }
}

// Workspaces that are not objects, or that lack a slug, are dropped. A missing role becomes
// member, settings are stored as JSON text with sorted keys, and null settings store none. The
// user's name and kind take defaults, and features keep only boolean values.
TEST(SyncProtocol, AccountKeepsEveryWellFormedWorkspace) {
    const auto info = P::readAccount(
        R"({"user":{"id":"auth0|1","email":"m@x.dev","image":"https://x.dev/m.png"},)"
        R"("workspaces":[{"id":"w1","name":"Team","slug":"team","settings":{"b":1,"a":2}},)"
        R"(7,"text",{"id":"w2","name":"No slug"},)"
        R"({"id":"w3","name":"Ops","slug":"ops","role":"owner","settings":null}],)"
        R"("features":{"uploads":true,"beta":1,"dark":false}})");
    EXPECT_EQ(info.user, (Person{.id = "auth0|1",
                                 .name = "You",
                                 .email = "m@x.dev",
                                 .imageURL = "https://x.dev/m.png",
                                 .kind = "person"}));
    EXPECT_EQ(info.workspaces, (std::vector<Workspace>{
                                   {.id = "w1",
                                    .name = "Team",
                                    .slug = "team",
                                    .role = "member",
                                    .settingsJSON = R"({"a":2,"b":1})"},
                                   {.id = "w3", .name = "Ops", .slug = "ops", .role = "owner"}}));
    EXPECT_EQ(info.features, (std::map<std::string, bool>{{"dark", false}, {"uploads", true}}));

    // A missing user, a user without an id or given as text, a reply that is not an object, and a
    // truncated reply are all decode errors.
    for (const char* body :
         {R"({"workspaces":[]})", R"({"user":{"name":"x"}})", R"({"user":"u1"})", "[]", "{"}) {
        auto error = thrown([&] { P::readAccount(body); });
        ASSERT_TRUE(error) << body;
        EXPECT_EQ(*error, SyncError::decode()) << body;
    }
    // Workspaces given as an object instead of a list yield an empty list, not an error.
    EXPECT_TRUE(
        P::readAccount(R"({"user":{"id":"u"},"workspaces":{"id":"w"}})").workspaces.empty());
}

TEST(SyncProtocol, ListsKeepTheirObjectElements) {
    const auto reply = P::readSyncReply(
        R"({"changes":[{"table":"captures","row":{}},null,3,{"table":"groups"}],"results":"x"})");
    const auto changes = objectChanges(reply);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1]["table"], "groups");
    // results is text rather than a list, and people is absent; both yield no objects.
    EXPECT_TRUE(P::objects(Wire::field(reply.fields(), "results")).empty());
    EXPECT_TRUE(P::objects(Wire::field(reply.fields(), "people")).empty());
    EXPECT_EQ(thrown([] { P::readSyncReply("[1]"); }), SyncError::decode());

    // The drop list keeps its strings and skips the number.
    EXPECT_EQ(P::readReconciliation(R"({"drop":["c1",5,"c2"]})"),
              (Reconciliation{{"c1", "c2"}, {}}));
    EXPECT_EQ(thrown([] { P::readReconciliation("null"); }), SyncError::decode());
}

// changes is taken out of the fields only when it is an array, and its elements are kept whatever
// they are. A quoted "}]" inside a string does not end the list, and 1.5e2 reads as 150.0. A later
// duplicate changes key replaces the earlier one; a null one leaves no changes and stays a field.
// An escaped key that spells changes counts as changes.
TEST(SyncProtocol, SyncRepliesKeepTheirChangesApartFromTheirFields) {
    const struct {
        std::string body;
        json fields;
        std::vector<json> changes;
    } cases[] = {
        {R"({"changes":[{"table":"captures","row":{"id":"c1"}},null,3,"[x]",[]],"more":true})",
         {{"more", true}},
         {{{"table", "captures"}, {"row", {{"id", "c1"}}}}, nullptr, 3, "[x]", json::array()}},
        {" \n{ \"cursor\" : 7 ,\t\"changes\" : [ { \"a\" : \"}]\\\"\" } , 1.5e2 ] }\n",
         {{"cursor", 7}},
         {{{"a", "}]\""}}, 150.0}},
        {R"({"changes":[],"results":[{"id":"c1"}]})", {{"results", {{{"id", "c1"}}}}}, {}},
        {R"({"changes":{"table":"captures"},"cursor":1})",
         {{"changes", {{"table", "captures"}}}, {"cursor", 1}},
         {}},
        {R"({"changes":[1],"changes":[2,3]})", json::object(), {2, 3}},
        {R"({"changes":[1],"changes":null})", {{"changes", nullptr}}, {}},
        {R"({"chang\u0065s":[true],"\u00fcber":"x"})",
         {{"\xC3\xBC"
           "ber",
           "x"}},
         {true}},
        {"{}", json::object(), {}},
    };
    for (const auto& [body, fields, changes] : cases) {
        SCOPED_TRACE(body);
        const auto reply = P::readSyncReply(body);
        EXPECT_EQ(reply.fields(), fields);
        ASSERT_EQ(reply.changeCount(), changes.size());
        for (size_t i = 0; i < changes.size(); ++i)
            EXPECT_EQ(reply.change(i), changes[i]);
    }

    // Refused: empty bodies and bodies that are not objects, a trailing comma, an unclosed list,
    // text after the object, and lists nested 600 deep.
    for (const std::string& refused : std::vector<std::string>{
             "", "[1]", "null", "\"x\"", R"({"changes":[1,]})", R"({"changes":[{"a":1}])",
             R"({"changes":[1]} x)",
             "{\"changes\":" + std::string(600, '[') + std::string(600, ']') + "}"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(thrown([&] { P::readSyncReply(refused); }), SyncError::decode());
    }
}

// A string that is most of the reply is handed over as its change is taken, not copied; every
// change taken, in any order, is the change the reply held.
TEST(SyncProtocol, ChangesTakenFromASyncReplyAreTheChangesItHeld) {
    // plain is 3000 bytes with no escapes. escaped repeats a run of escapes 300 times, including a
    // surrogate pair, so decoding changes its length.
    const std::string plain(3000, 'n');
    std::string escaped;
    for (int i = 0; i < 300; ++i)
        escaped += R"(a\n\u00e9\ud83d\ude00\"\\\/b)";
    const std::string small = R"({"table":"groups","row":{"id":"g1","name":"x\ty"}})";
    const auto row = [](const std::string& inside) {
        return R"({"table":"captures","row":{"id":"c1",)" + inside + "}}";
    };
    // order lists the indexes of the changes to take, out of order in the mixed cases. The 7 is a
    // change that is not an object, and it is taken like the rest.
    const struct {
        const char* name;
        std::string changes;
        std::vector<size_t> order;
    } cases[] = {
        {"a key", row(R"(")" + plain + R"(":1,"z":")" + escaped.substr(0, 28) + R"(")"), {0}},
        {"in a list", row(R"("tags":["a",")" + escaped + R"(","b"],"note":"\u00fc")"), {0}},
        {"taken first of others",
         small + "," + row(R"("note":")" + plain + R"(")") + ",7," + small,
         {1, 0, 3, 2}},
        {"taken last of others",
         small + "," + row(R"("note":")" + escaped + R"(")") + "," + small,
         {0, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = R"({"more":true,"changes":[)" + c.changes + R"(],"cursor":7})";
        // Two readings of the same body: held is only read, while each change is taken from taken,
        // so the two can be compared change by change.
        const auto held = P::readSyncReply(body);
        auto taken = P::readSyncReply(body);
        ASSERT_EQ(taken.changeCount(), c.order.size());
        for (size_t index : c.order) {
            EXPECT_EQ(taken.takeChange(index), held.change(index)) << index;
            EXPECT_EQ(taken.changeTable(index), held.changeTable(index)) << index;
        }
        EXPECT_EQ(taken.fields(), held.fields());
        // bytes falling below half the body shows that the large string left the reply when its
        // change was taken.
        EXPECT_LT(taken.bytes(), body.size() / 2) << "the large string was handed over";
    }
}

// Each byte that cannot form valid UTF-8 becomes a replacement character: \xFF gives one, \xC0\xAF
// two, the cut-off \xE2\x82 one, and \xED\xA0\x80 three. Sync replies and error messages are
// mended alike.
TEST(SyncProtocol, RepliesReadBytesThatAreNotUTF8AsReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::string sent, read;
    } cases[] = {
        {"caf\xC3\xA9 \xF0\x9F\x90\x9B", "caf\xC3\xA9 \xF0\x9F\x90\x9B"},
        {"a\xFF"
         "b",
         "a" + replacement + "b"},
        {"\xC0\xAF", replacement + replacement},
        {"x\xE2\x82", "x" + replacement},
        {"\xED\xA0\x80", replacement + replacement + replacement},
    };
    for (const auto& [sent, read] : cases) {
        SCOPED_TRACE(sent);
        const std::string body = R"({"changes":[{"table":"captures","row":{"note":")" + sent +
                                 R"("}}],"people":[],"more":false})";
        const auto changes = objectChanges(P::readSyncReply(body));
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0]["row"]["note"], read);
        EXPECT_EQ(P::errorReply(500, R"({"message":")" + sent + R"("})"),
                  SyncError::server(500, read));
    }
}

// An "exists" status wins even over a URL that would be refused. Method and headers are optional,
// and one header whose value is not text drops all the headers. Non-web URLs, a ticket with no
// URL, an empty method, a method or header value that could end a line, and a header name with a
// space are all decode errors.
TEST(SyncProtocol, UploadTicketsAndBlobLocations) {
    struct Case {
        std::string body;
        std::optional<UploadTicket> expected;
        std::optional<SyncError> error;
    };
    const Case cases[] = {
        {R"({"status":"exists","url":"file:///x"})", UploadTicket{.exists = true}, {}},
        {R"({"url":"https://store.example/put?sig=1"})",
         UploadTicket{.url = "https://store.example/put?sig=1"},
         {}},
        {R"({"url":"http://127.0.0.1:9000/b","method":"POST","headers":{"x-sig":"1"}})",
         UploadTicket{
             .url = "http://127.0.0.1:9000/b", .method = "POST", .headers = {{"x-sig", "1"}}},
         {}},
        {R"({"url":"https://s.example/b","headers":{"x-sig":"1","n":2}})",
         UploadTicket{.url = "https://s.example/b"},
         {}},
        {R"({"error":{"code":"uploads_disabled"}})", {}, SyncError::uploadsDisabled()},
        {R"({"url":"file:///home/me/.ssh/id_rsa"})", {}, SyncError::decode()},
        {R"({"url":"ftp://s.example/b"})", {}, SyncError::decode()},
        {R"({"url":"https://"})", {}, SyncError::decode()},
        {R"({"status":"ok"})", {}, SyncError::decode()},
        // Storage's method and headers go out as they come: nothing that could end a line.
        {R"({"url":"https://s.example/b","method":"PUT /x HTTP/1.1\r\nHost: evil"})",
         {},
         SyncError::decode()},
        {R"({"url":"https://s.example/b","method":""})", {}, SyncError::decode()},
        {R"({"url":"https://s.example/b","headers":{"x-sig":"1\r\nAuthorization: x"}})",
         {},
         SyncError::decode()},
        {R"({"url":"https://s.example/b","headers":{"bad name":"1"}})", {}, SyncError::decode()},
    };
    for (const auto& c : cases) {
        if (c.expected) {
            EXPECT_EQ(P::readUploadTicket(c.body), *c.expected) << c.body;
        } else {
            EXPECT_EQ(thrown([&] { P::readUploadTicket(c.body); }), c.error) << c.body;
        }
    }
    // A blob location must be a web URL given as text, with no space in it.
    EXPECT_EQ(P::readBlobLocation(R"({"url":"https://s.example/get?sig=2"})"),
              "https://s.example/get?sig=2");
    for (const char* body : {R"({"url":"file:///etc/passwd"})", R"({"url":7})", "{}",
                             R"({"url":"https://s.example/a b"})"})
        EXPECT_EQ(thrown([&] { P::readBlobLocation(body); }), SyncError::decode()) << body;
}

// Scheme case does not matter and user info is allowed. A host is required, an IPv6 bracket must
// close, and no space or newline may appear.
TEST(SyncProtocol, OnlyWebAddressesAndSafeBlobPaths) {
    struct Case {
        const char* url;
        bool web;
    };
    const Case cases[] = {
        {"https://tavro.dev", true},
        {"HTTP://127.0.0.1:8080/x", true},
        {"https://user@host/x", true},
        {"http://[::1]:9/x", true},
        {"file:///etc/passwd", false},
        {"https:/host", false},
        {"https://", false},
        {"https://:443/x", false},
        {"https://user@/x", false},
        {"gopher://host", false},
        {"https://host/a\nb", false},
        {"https://ho st", false},
        {"", false},
        {"http://[::1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::isWebURL(c.url), c.web) << c.url;

    // blobPath refuses a workspace with dots, a query or nothing in it. It also refuses a hash
    // that is upper case, 63 characters long, or contains a slash.
    const std::string hash(64, 'a');
    EXPECT_EQ(P::blobPath("w-1", hash), "/v1/blobs/w-1/" + hash);
    EXPECT_FALSE(P::blobPath("../w", hash));
    EXPECT_FALSE(P::blobPath("w?x=1", hash));
    EXPECT_FALSE(P::blobPath("", hash));
    EXPECT_FALSE(P::blobPath("w", std::string(64, 'A')));
    EXPECT_FALSE(P::blobPath("w", hash.substr(1)));
    EXPECT_FALSE(P::blobPath("w", "../" + hash.substr(3)));
}

// Keys come out sorted, and each of the two bytes that are not UTF-8 becomes its own replacement
// character instead of failing the dump.
TEST(SyncProtocol, BodiesAreSortedAndNeverFailOnTextThatIsNotUTF8) {
    const json body = {{"b", 1}, {"a", std::string("note \xFF\xFE end")}};
    EXPECT_EQ(P::serialize(body), "{\"a\":\"note \xEF\xBF\xBD\xEF\xBF\xBD end\",\"b\":1}");
}

// Digests come out as 64 lower-case hex characters, and an empty view still gets a full digest.
TEST(ContentHash, IsLowerCaseHexSHA256) {
    EXPECT_EQ(ContentHash::sha256(std::string_view()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ContentHash::sha256(std::string_view("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
