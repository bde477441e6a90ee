/*
 * Tests of TavroMCPServer's protocol methods over the AgentBoard store. SessionMethodsTest::ask
 * sends one request through reply and returns the reply JSON. served instead runs a whole session
 * through run(), writes to a temporary file and parses each newline-ended reply. TwoPartInput
 * holds back part of the input until a condition holds, so a message can arrive while an earlier
 * request is running. The tests cover initialize, tool-call errors, resource listing, paging and
 * reading, cancellation, read-ahead over blank lines and the 8 MiB reply limit.
 */
#include "AgentBoard.h"
#include "Formatting.h"
#include "StandardErrorCapture.h"
#include "model/Image.h"

#include <openssl/evp.h>

#include <regex>

using namespace tavro;
using namespace tavro::test;

namespace {

struct SessionMethodsTest : AgentBoard {
    TavroMCPServer server{-1, store, "claude", [] {
                              return T;
                          }};

    // A request with an id should always get a reply; when none comes the test fails and a null
    // JSON is returned.
    JSON ask(const std::string& method, const JSON& params = JSON::object()) {
        auto reply = server.reply(JSONRPC::Request{JSON(1), method, params});
        EXPECT_TRUE(reply);
        return reply ? *reply : JSON();
    }

    // The error object the server is expected to put under "error".
    static JSON error(int code, const std::string& message) {
        return JSON{{"code", code}, {"message", message}};
    }

    // The replies that a whole session with `input` (then `later`, once a comment is stored)
    // gets.
    std::vector<JSON> served(const std::string& input, const std::string& later = "");
};

// A client's input in two parts, the second arriving only once `arrived` says so: a message
// sent while the server works on the first part.
struct TwoPartInput : std::streambuf {
    std::string first, second;
    std::function<bool()> arrived;

    // The buffer points into first and second, so both must outlive any stream using it.
    TwoPartInput(std::string a, std::string b, std::function<bool()> when)
        : first(std::move(a))
        , second(std::move(b))
        , arrived(std::move(when)) {
        // Reading starts in first; second is offered only through underflow.
        setg(first.data(), first.data(), first.data() + first.size());
    }
    // Second becomes available only while the buffer still reads first, second is not empty and
    // arrived() holds, so it is served at most once.
    bool secondReady() const { return eback() == first.data() && !second.empty() && arrived(); }
    // Called when first is used up: if second is not ready yet the stream ends, and the server
    // sees end of input.
    int_type underflow() override {
        if (!secondReady())
            return traits_type::eof();
        setg(second.data(), second.data(), second.data() + second.size());
        return traits_type::to_int_type(*gptr());
    }
    // -1 tells a caller of in_avail that nothing more is coming; once second is ready its size is
    // reported, so read-ahead sees it as waiting.
    std::streamsize showmanyc() override {
        return secondReady() ? std::streamsize(second.size()) : -1;
    }
};

std::vector<JSON> SessionMethodsTest::served(const std::string& input, const std::string& later) {
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::tmpfile(), std::fclose);
    // A separate server writing to the temporary file's descriptor, unlike the fixture's member,
    // which has none.
    TavroMCPServer server(fileno(out.get()), store, "claude", [] { return T; });
    // The rest of the input arrives only once capture 1 has a comment, that is, after
    // comment_on_capture has run.
    TwoPartInput parts(input, later, [&] { return !store->comments(idOf(1)).empty(); });
    std::istream stream(&parts);
    StandardErrorCapture errors;
    server.run(stream);
    // Rewinds the file so the replies run() wrote can be read from the start.
    std::rewind(out.get());
    std::vector<JSON> replies;
    std::string line;
    // Replies are split on '\n'; text after the last newline would not be parsed.
    for (int c; (c = std::fgetc(out.get())) != EOF;)
        if (c != '\n')
            line += char(c);
        else
            replies.push_back(JSON::parse(std::exchange(line, "")));
    return replies;
}

} // namespace

TEST_F(SessionMethodsTest, InstructionsAreTheFixedText) {
    // The length pins the fixed text, so any edit to it must update this count.
    EXPECT_EQ(TavroMCPServer::instructions().size(), 1109u);
    EXPECT_EQ(ask("initialize")["result"]["instructions"], TavroMCPServer::instructions());
}

TEST_F(SessionMethodsTest, InitializeAnswersASupportedProtocolVersion) {
    struct Case {
        JSON params;
        std::string version;
    };
    // Known versions are echoed back; an unknown string, a number or a missing field all get
    // 2025-06-18.
    const Case cases[] = {
        {{{"protocolVersion", "2024-11-05"}}, "2024-11-05"},
        {{{"protocolVersion", "2025-03-26"}}, "2025-03-26"},
        {{{"protocolVersion", "2025-06-18"}}, "2025-06-18"},
        {{{"protocolVersion", "2099-01-01"}}, "2025-06-18"},
        {{{"protocolVersion", 20241105}}, "2025-06-18"},
        {JSON::object(), "2025-06-18"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ask("initialize", c.params)["result"]["protocolVersion"], c.version) << c.params;
}

TEST_F(SessionMethodsTest, ToolCallsNeedTheNameOfATool) {
    add(1, "One");
    // A missing name and a non-string name give the same -32602 error.
    EXPECT_EQ(ask("tools/call")["error"], error(-32602, "tools/call requires a `name`."));
    EXPECT_EQ(ask("tools/call", {{"name", 5}})["error"],
              error(-32602, "tools/call requires a `name`."));
    // Arguments given as an array do not stop list_captures from running.
    auto listed = ask("tools/call", {{"name", "list_captures"}, {"arguments", {1}}});
    EXPECT_EQ(listed["result"]["isError"], false);
    EXPECT_TRUE(
        listed["result"]["content"][0]["text"].get<std::string>().starts_with("1 capture:"));
    EXPECT_EQ(ask("tools/call", {{"name", "nope"}})["error"], error(-32602, "Unknown tool: nope"));
}

TEST_F(SessionMethodsTest, ActiveCapturesAreListedAsResources) {
    // An empty board lists an empty array, not a missing field.
    EXPECT_EQ(ask("resources/list")["result"], (JSON{{"resources", JSON::array()}}));
    auto safari = add(1, "Checkout button overlaps", T - 60, "2025/06/a.png");
    change(safari.id, [](Capture& c) {
        c.appName = "Safari";
        c.windowTitle = "Checkout";
    });
    auto bare = add(2, "", T - 120, "2025/06/b.png");
    auto typed = add(3, "Typed", T - 30);
    change(typed.id, [](Capture& c) {
        c.windowTitle = "";
        c.priority = CapturePriority::low;
    });
    // The resolved capture is left out of the listing.
    auto done = add(4, "Done");
    store->resolve(done.id, std::nullopt, "you");
    // typed is the newest but comes last after its priority is set to low, so the order is not by
    // time alone; captures with an image path get image/png, the rest text/plain.
    EXPECT_EQ(ask("resources/list")["result"]["resources"],
              (JSON{{{"uri", "tavro://capture/" + safari.id},
                     {"name", "Checkout button overlaps"},
                     {"description", "Seen in Safari \u00B7 \u201CCheckout\u201D \u00B7 OPEN"},
                     {"mimeType", "image/png"}},
                    {{"uri", "tavro://capture/" + bare.id},
                     {"name", "Untitled capture"},
                     {"description", "OPEN"},
                     {"mimeType", "image/png"}},
                    {{"uri", "tavro://capture/" + typed.id},
                     {"name", "Typed"},
                     {"description", "\u201C\u201D \u00B7 OPEN"},
                     {"mimeType", "text/plain"}}}));
}

TEST_F(SessionMethodsTest, ResourcesComeInPagesThatACursorLeadsThrough) {
    // 150 captures make one full page of 100 and a second page of 50.
    for (int n = 1; n <= 150; ++n)
        add(n, "Capture " + std::to_string(n), T - n);
    // Renders a page as its count followed by the dumped nextCursor (null when absent), or as the
    // error message.
    auto page = [&](const JSON& cursor) {
        auto reply = ask("resources/list", {{"cursor", cursor}});
        return reply.contains("error") ? reply["error"]["message"].get<std::string>()
                                       : std::to_string(reply["result"]["resources"].size()) +
                                             reply["result"].value("nextCursor", JSON()).dump();
    };
    // A cursor leads on as often as it is asked; only those given are taken.
    EXPECT_EQ(page(nullptr), "100\"listing-1-at-100\"");
    // Asking again with a cursor gives the same page again.
    EXPECT_EQ(page("listing-1-at-100") + page("listing-1-at-100"), "50null50null");
    // Bare numbers, an offset not given out, leading zeros, listings not started yet and
    // non-strings are all rejected with the same message.
    for (const JSON& cursor :
         {JSON("5"), JSON("149"), JSON("listing-1-at-50"), JSON("listing-01-at-100"),
          JSON("listing-2-at-100"), JSON("listing-0-at-100"), JSON("x"), JSON(""), JSON("-1"),
          JSON(100), JSON("1e3")})
        EXPECT_EQ(page(cursor), "The cursor is not one this server gave: start again without it.");
    // Each first page starts a listing; a connection keeps the eight it used last.
    for (int listing = 2; listing <= 9; ++listing)
        EXPECT_EQ(page(nullptr), "100\"listing-" + std::to_string(listing) + "-at-100\"");
    EXPECT_EQ(page("listing-2-at-100"), "50null");
    EXPECT_EQ(page("listing-1-at-100"),
              "That cursor's listing is not kept on this connection: a connection keeps only the "
              "few listings it used last (8 at most), and never another connection's. List the "
              "resources again without a cursor.");
}

TEST_F(SessionMethodsTest, ReadingAResource) {
    // The stored 3024×1964 screenshot comes back scaled to 1400 wide: 1964 × 1400 / 3024 ≈ 909.3,
    // hence 909.
    auto capture = add(1, "Shot", T - 60, writePNG("2025/06/shot.png", 3024, 1964));
    auto typed = add(2, "Typed");
    const std::string expected = "Expected a tavro://capture/<id> uri.";
    // A missing, non-string, empty or prefix-only uri gets the same -32602 message.
    for (const JSON& params :
         {JSON::object(), JSON{{"uri", 5}}, JSON{{"uri", "tavro://capture/"}}, JSON{{"uri", ""}}})
        EXPECT_EQ(ask("resources/read", params)["error"], error(-32602, expected)) << params;
    EXPECT_EQ(ask("resources/read", {{"uri", "tavro://capture/zzz"}})["error"],
              error(-32602, "No capture at tavro://capture/zzz."));
    EXPECT_EQ(ask("resources/read", {{"uri", "tavro://capture/c000000"}})["error"],
              error(-32602, "No capture at tavro://capture/c000000."));

    // The first content is the same text get_capture gives without the image, and the second is
    // the screenshot as base64.
    auto read = ask("resources/read", {{"uri", "tavro://capture/c0000001"}})["result"]["contents"];
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]["uri"], "tavro://capture/c0000001");
    EXPECT_EQ(read[0]["mimeType"], "text/plain");
    EXPECT_EQ(read[0]["text"], text("get_capture", {{"id", capture.id}, {"include_image", false}}));
    EXPECT_EQ(read[1]["mimeType"], "image/png");
    auto blob = read[1]["blob"].get<std::string>();
    // Sized to three bytes for every four base64 characters, then cut to the length
    // EVP_DecodeBlock reports.
    std::vector<uint8_t> bytes(blob.size() / 4 * 3);
    bytes.resize(size_t(EVP_DecodeBlock(bytes.data(), reinterpret_cast<const uint8_t*>(blob.data()),
                                        int(blob.size()))));
    auto image = Image::decode(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (PixelSize{1400, 909}));

    // A bare id without the scheme is accepted, and the uri is echoed back as given.
    auto bareID = ask("resources/read", {{"uri", typed.id}})["result"]["contents"];
    ASSERT_EQ(bareID.size(), 1u);
    EXPECT_EQ(bareID[0]["uri"], typed.id);

    // A uri with the scheme repeated inside it still reads the one capture; typed has no image,
    // hence one content.
    auto doubled =
        ask("resources/read", {{"uri", "tavro://capture/x/tavro://capture/" + typed.id}})["result"];
    EXPECT_EQ(doubled["contents"].size(), 1u);
}

TEST_F(SessionMethodsTest, AResourceWhoseScreenshotIsGoneIsReadAsText) {
    // The path names a file that was never written, so the read falls back to text only and logs
    // one line.
    auto capture = add(1, "Shot", T - 60, "2025/06/gone.png");
    StandardErrorCapture errors;
    auto read = ask("resources/read", {{"uri", "tavro://capture/" + capture.id}});
    EXPECT_EQ(read["result"]["contents"].size(), 1u);
    EXPECT_EQ(errors.text(), "[tavro-mcp] could not read image at " +
                                 (TavroPaths::capturesRoot() / "2025/06/gone.png").string() + "\n");
}

TEST_F(SessionMethodsTest, StoreFailuresOfResourcesAreInternalErrors) {
    add(1, "One");
    // Without the activity table the read fails as an internal error (-32603); without captures
    // the listing fails too.
    store->db().execute("DROP TABLE activity;");
    auto read = ask("resources/read", {{"uri", "tavro://capture/c0000001"}});
    EXPECT_EQ(read["error"]["code"], -32603);
    EXPECT_TRUE(read["error"]["message"].get<std::string>().starts_with(
        "Could not read tavro://capture/c0000001: "));
    store->db().execute("DROP TABLE captures;");
    auto list = ask("resources/list");
    EXPECT_EQ(list["error"]["code"], -32603);
    EXPECT_TRUE(
        list["error"]["message"].get<std::string>().starts_with("Could not list captures: "));
}

TEST_F(SessionMethodsTest, MethodsNeedNoHandshakeAndKeepNoState) {
    // None of these calls is preceded by initialize.
    EXPECT_EQ(ask("tools/list")["result"]["tools"], ToolRegistry::definitions());
    EXPECT_EQ(ask("ping")["result"], JSON::object());
    EXPECT_EQ(ask("prompts/list")["result"], (JSON{{"prompts", JSON::array()}}));
    // notifications/initialized gets no reply even with an id, and a request without an id gets
    // none even for an unsupported method.
    EXPECT_FALSE(server.reply(JSONRPC::Request{JSON(1), "notifications/initialized"}));
    EXPECT_FALSE(server.reply(JSONRPC::Request{std::nullopt, "resources/subscribe"}));
    EXPECT_EQ(ask("resources/subscribe")["error"],
              error(-32601, "Unsupported method: resources/subscribe"));
    // Method names are matched exactly, so "Ping" is unsupported.
    EXPECT_EQ(ask("Ping")["error"], error(-32601, "Unsupported method: Ping"));
}

// Requests run one at a time: a cancellation comes in while the request waits or runs.
TEST_F(SessionMethodsTest, ACancelledRequestIsNotRunOrNotAnswered) {
    add(1, "Title");
    // Adds a comment to capture 1, so the comment count shows whether request 1 ran.
    const std::string call = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":)"
                             R"({"name":"comment_on_capture","arguments":{"id":"c0000001",)"
                             R"("body":"Looked"}}})"
                             "\n";
    const std::string ping = R"({"jsonrpc":"2.0","id":2,"method":"ping"})";
    auto cancel = [](const std::string& id) {
        return R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" +
               id + "}}\n";
    };
    struct Case {
        std::string input, later, answered;
        size_t comments;
    };
    // answered joins the reply ids, so "12" means both requests were answered. The id 2^64+1 is
    // cancelled only by exactly those digits, and 2^64 does not match it; "1" (a string), 1.0 and
    // 1E0 do not cancel the number 1. The fifth case yields "1.8446744073709552e+19" followed by
    // "2".
    const Case cases[] = {
        {call + cancel("1") + ping, "", "2", 0},
        {call, cancel("1") + ping, "2", 1},
        {call + cancel("\"1\"") + ping, "", "12", 1},
        // An id past 64 bits, or past a double's range, names its own request only, as written.
        {std::regex_replace(call, std::regex("\"id\":1"), "\"id\":18446744073709551617") +
             cancel("18446744073709551617") + ping,
         "", "2", 0},
        // (The test reads the replies' ids as doubles.)
        {std::regex_replace(call, std::regex("\"id\":1"), "\"id\":18446744073709551617") +
             cancel("18446744073709551616") + ping,
         "", "1.8446744073709552e+192", 1},
        {std::regex_replace(call, std::regex("\"id\":1"), "\"id\":1" + std::string(400, '0')) +
             cancel("1" + std::string(400, '0')) + ping,
         "", "2", 0},
        {call + cancel("1.0") + cancel("1E0") + ping, "", "12", 1},
        // The rest of the next request comes once this one has run.
        {call + ping.substr(0, 20), ping.substr(20) + "\n", "12", 1},
    };
    for (const auto& c : cases) {
        // Each case starts with no comments, so the count reflects only that case's call.
        store->db().execute("DELETE FROM comments;");
        std::string answered;
        for (const auto& reply : served(c.input, c.later))
            answered += reply["id"].dump();
        EXPECT_EQ(answered, c.answered) << c.input;
        EXPECT_EQ(store->comments(idOf(1)).size(), c.comments) << c.input;
    }
}

// Blank lines that keep coming, one by one, while a request runs hold its reply back no longer
// than the read-ahead's few lines.
TEST_F(SessionMethodsTest, BlankLinesThatKeepComingHoldNoReplyBack) {
    // Serves the ping, then one blank line per underflow up to 100,000, then end of input;
    // answeredAt records how many blanks had gone out when the reply first appeared.
    struct Blanks : std::streambuf {
        std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                           "\n";
        char blank = '\n';
        int out = -1;
        size_t served = 0, answeredAt = SIZE_MAX;
        Blanks() { setg(ping.data(), ping.data(), ping.data() + ping.size()); }
        int_type underflow() override {
            // The output file has bytes once the reply is written, which lseek to its end shows.
            if (answeredAt == SIZE_MAX && ::lseek(out, 0, SEEK_END) > 0)
                answeredAt = served;
            if (++served > 100000)
                return traits_type::eof();
            setg(&blank, &blank, &blank + 1);
            return blank;
        }
        // One character is always reported waiting until the blanks run out, so a read-ahead never
        // sees a pause.
        std::streamsize showmanyc() override { return served < 100000 ? 1 : -1; }
    } blanks;
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::tmpfile(), std::fclose);
    blanks.out = fileno(out.get());
    std::istream stream(&blanks);
    TavroMCPServer(blanks.out, store, "claude", [] { return T; }).run(stream);
    // The reply must come within the first 1000 blank lines, long before the input ends.
    EXPECT_LT(blanks.answeredAt, 1000u);
}

TEST_F(SessionMethodsTest, AReplyLongerThanClientsReadIsSentAsAnError) {
    // An id that takes the room is named as the cause, and one that nearly fills a line by
    // itself is left out of the error, which carries a null id instead.
    for (const size_t idBytes : {(8u << 20) - 60, (8u << 20) - 2000}) {
        const std::string id(idBytes, 'x');
        auto replies = served(R"({"id":")" + id + R"(","method":"tools/list"})");
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0]["error"]["code"], -32603);
        EXPECT_EQ(replies[0]["id"], idBytes < (8u << 20) - 1000 ? JSON(id) : JSON());
        // The stated size counts the id's two quotes: idBytes + 2.
        EXPECT_EQ(replies[0]["error"]["message"],
                  "The request's id, " + std::to_string(idBytes + 2) +
                      " bytes long, leaves no room for its reply within 8 MiB, as much as agent "
                      "clients read. Send it with a shorter id.");
    }
}

TEST_F(SessionMethodsTest, EveryReplyAtTheLimitsFitsTheLine) {
    const std::string face = "\U0001F600", kin(family), more = "\u2026\n", read = "resources/read";
    // Agent texts that a request line just holds, quoted back: one of many characters, and one
    // character of many bytes.
    const std::string huge = repeated(kin, 335'540), marked = "a" + repeated("\u0301", 4'194'000);
    // Quoted texts are cut to 300 characters followed by an ellipsis, which is what the
    // expectations look for.
    const std::string cut = repeated(kin, 300) + "\u2026";
    const JSON one = {{"id", "c0000001"}},
               all = {{"ids",
                       {"c0000001", "c0000002", "c0000003", "c0000004", "c0000005", "c0000006"}}};
    // The character the notes are made of, a tool or a method, its arguments, the budget (0: a
    // whole reply line), and texts the reply holds.
    using Case = std::tuple<std::string, std::string, JSON, size_t, std::vector<std::string>>;
    const Case cases[] = {
        {face, "get_capture", one, 0, {"(110) \u2500", "earlier comments, ", "Screenshot scaled"}},
        {face, read, {{"uri", "c0000001"}}, 0, {"earlier comments, ", "The screenshot is scaled"}},
        {face, "list_captures", {}, 0, {"1] OPEN " + repeated(face, 300) + more}},
        {kin, "get_capture", one, 0, {"more of it not shown)\n[16m ago] bob: " + kin}},
        {kin, read, {{"uri", "c0000001"}}, 0, {"\u2500\n" + repeated(kin, 100000), "earlier comm"}},
        {kin, "get_capture", all, 0, {"most 8 MiB: c0000004, c0000005, c0000006. Ask for each"}},
        {kin, "list_captures", {{"limit", 200}}, 0, {"6] OPEN " + repeated(kin, 300) + more}},
        {kin, "list_groups", {}, 0, {"6] " + repeated(kin, 300) + more}},
        {kin, "resources/list", {}, 0, {"\"name\":\"" + repeated(kin, 300) + "\u2026\""}},
        {kin, "list_captures", {}, 30000, {"3 more captures", "c0000005, c0000006. Pass their"}},
        {kin, "list_groups", {}, 2000, {"1 more group did not fit", "MiB: g. Call list_captures"}},
        {kin,
         "claim_capture",
         {{"id", huge}},
         0,
         {"No capture matches id \u201C" + cut + "\u201D."}},
        {kin, "get_capture", {{"ids", {huge}}}, 0, {"Could not resolve: " + cut + ". Call"}},
        {kin, read, {{"uri", huge}}, 0, {"No capture at " + cut + "."}},
        {kin, "x/" + huge, {}, 0, {"Unsupported method: x/" + repeated(kin, 298) + "\u2026\""}},
        {kin, marked, {}, 0, {"Unknown tool: \u2026\""}},
        {kin, "list_captures", {{"limit", marked}}, 0, {"to 200; got \"\u2026."}},
        {kin, "list_captures", {{marked, 1}}, 0, {"Unknown argument `\u2026` for list_captures"}},
        {kin, "resolve_capture", {{"id", idOf(1)}, {"reference", huge}}, 0, {"Reference: " + cut}},
    };
    store->upsertGroup({.id = "g", .name = "g", .createdAt = T});
    std::string built;
    for (const auto& [character, name, given, budget, expected] : cases) {
        // The board is rebuilt only when the character differs from the previous case's, since
        // std::exchange returns the old value.
        if (std::exchange(built, character) != character) {
            store->db().executeRaw(
                "DELETE FROM comments; DELETE FROM activity; DELETE FROM captures;");
            // Six captures with 100,000-character notes and a photo each; all but capture 1 join
            // group g, and capture 1 gets 110 or 17 comments of 20,000 characters.
            for (int n = 1; n <= 6; ++n)
                add(n, repeated(character, 100000) + "\nmore", T - 60 * n,
                    writePhoto("2025/06/photo.png", 1200, 900));
            store->db().execute("UPDATE captures SET group_id = 'g' WHERE id != ?;", {idOf(1)});
            for (size_t i = 0; i < (character == face ? 110 : 17); ++i)
                store->addComment({.id = std::to_string(i),
                                   .captureID = idOf(1),
                                   .author = "bob",
                                   .body = repeated(character, 20000),
                                   .createdAt = T - 1000 + double(i)});
        }
        // An empty {} in a case is a null JSON, so it becomes an empty argument object.
        const JSON arguments = given.is_null() ? JSON::object() : given;
        // Names containing '/' are sent as methods; all others go through tools/call.
        JSON reply = name.find('/') != std::string::npos
                         ? ask(name, arguments)
                         : ask("tools/call", {{"name", name}, {"arguments", arguments}});
        // With a non-zero budget, the tool is called directly with that smaller budget and
        // replaces the reply.
        if (budget)
            reply = {{"result", tools.call(name, arguments, ReplyBudget(budget)).toJSON()}};
        const auto line = *JSONRPC::serialize(reply);
        EXPECT_LT(line.size(), budget ? budget : ReplyBudget::lineBytes) << name;
        // Expected texts are searched in the reply's texts and in its serialized line, because
        // some forms appear only escaped, such as \"name\".
        for (const auto& text : expected)
            EXPECT_NE((texts(reply) + line).find(text), std::string::npos)
                << name << text.substr(0, 60);
    }
}
