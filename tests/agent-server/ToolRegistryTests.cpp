/*
 * Tests the agent server's tool registry end to end through the AgentBoard fixture, whose helpers
 * add captures, call a tool by name and read back its reply. The tests cover the published tool
 * definitions, unknown tool names, how the `id` and `agent` arguments are normalised, how a store
 * error or a write lock held by another connection becomes a failure result, and how arguments are
 * checked against each tool's schema. Several tests capture standard error to check what is
 * logged, or that nothing is. Refused calls are also checked to leave the store unchanged.
 */
#include "AgentBoard.h"
#include "StandardErrorCapture.h"

#include <limits>

using namespace tavro;
using namespace tavro::test;

namespace {

// Tail of the no-match reply. It starts with the character that closes the quoted id, so each case
// below supplies only the opening quote and the id it sent.
const std::string noMatch =
    "\u201D. It may have been deleted, or the prefix may match more than one capture \u2014 call "
    "list_captures to see current ids.";

// Adds nothing to AgentBoard. The tests use its store and its add, call, text and idOf helpers
// under this name.
struct ToolRegistryTest : AgentBoard {};

} // namespace

// Later checks index definitions by position, so the order asserted here is also what makes those
// indices mean the named tools.
TEST_F(ToolRegistryTest, DefinitionsHaveTheirFixedOrderAndClosedSchemas) {
    const auto& definitions = ToolRegistry::definitions();
    std::vector<std::string> names;
    for (const auto& tool : definitions) {
        names.push_back(tool["name"]);
        // Every schema is closed to extra members, which the refusal of unknown arguments further
        // down relies on.
        EXPECT_EQ(tool["inputSchema"]["additionalProperties"], false);
        EXPECT_EQ(tool["inputSchema"]["type"], "object");
        // No property declares a default. The key is printed on failure to show which property
        // broke the rule.
        for (const auto& [key, property] : tool["inputSchema"]["properties"].items())
            EXPECT_FALSE(property.contains("default")) << key;
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"list_captures", "get_capture", "claim_capture",
                                        "comment_on_capture", "resolve_capture", "reopen_capture",
                                        "update_capture", "list_groups", "capture_stats"}));
    // Indices 0, 1, 7 and 8 are list_captures, get_capture, list_groups and capture_stats, the
    // tools with nothing required.
    for (auto index : {0, 1, 7, 8})
        EXPECT_FALSE(definitions[index]["inputSchema"].contains("required")) << index;
    // list_groups and capture_stats declare no properties at all, matching the "it takes no
    // arguments" reply later.
    EXPECT_EQ(definitions[7]["inputSchema"]["properties"], JSON::object());
    EXPECT_EQ(definitions[8]["inputSchema"]["properties"], JSON::object());
    // comment_on_capture needs both id and body; agent stays optional.
    EXPECT_EQ(definitions[3]["inputSchema"]["required"], (JSON{"id", "body"}));
}

TEST_F(ToolRegistryTest, UnknownToolsFailByName) {
    // Unknown names must not write to standard error, unlike the store failure test below.
    StandardErrorCapture errors;
    // A case change, an empty name and a space for the underscore are all unknown, so matching is
    // exact.
    for (auto name : {"Claim_Capture", "", "list captures"}) {
        auto result = call(name, {{"id", "x"}});
        EXPECT_TRUE(result.isError);
        EXPECT_EQ(result.content,
                  std::vector<JSON>{ToolResult::textBlock("Unknown tool: " + std::string(name))});
    }
    EXPECT_EQ(errors.text(), "");
}

// Covers trimming, case folding, prefixes, full ids, and the prefixes that must be refused.
TEST_F(ToolRegistryTest, ResolvesTheIdArgument) {
    add(1, "Login button is cut off");
    add(2, "Second");
    // This id shares the prefix c0000001 with capture 1, so that prefix matches two captures and
    // is refused as ambiguous.
    store->insert(Capture{.id = "c0000001-ffff-4000-8000-00000000000f",
                          .createdAt = T,
                          .updatedAt = T,
                          .note = "Shares a prefix with c0000001"});
    auto deleted = add(3, "Deleted");
    // Capture 3 is soft-deleted by setting deleted_at directly, so the prefix c0000003 finds
    // nothing.
    store->db().execute("UPDATE captures SET deleted_at = ? WHERE id = ?;", {T, deleted.id});

    // Every accepted form resolves to capture 2. The reply shows its eight-character prefix.
    // Claiming it again keeps giving this same reply.
    const auto claimed =
        "Claimed [c0000002] \u201CSecond\u201D as claude. Status is now IN-PROGRESS.";
    struct Case {
        JSON id;
        std::string reply;
        bool isError;
    };
    // Ids are trimmed and matched without regard to case. % and _ are matched literally, not as
    // wildcards: c000000% matches none of the captures c0000001 to c0000003. A number is a type
    // error, while a blank string and null both count as missing.
    const Case cases[] = {
        {"  c0000002 \t", claimed, false},
        {"C0000002", claimed, false},
        {idOf(2), claimed, false},
        {"C0000002-0000-4000-8000-000000000002", claimed, false},
        {"c0000001", "No capture matches id \u201Cc0000001" + noMatch, true},
        {"c0000003", "No capture matches id \u201Cc0000003" + noMatch, true},
        {"c000000%", "No capture matches id \u201Cc000000%" + noMatch, true},
        {"c000000_", "No capture matches id \u201Cc000000_" + noMatch, true},
        {"%", "No capture matches id \u201C%" + noMatch, true},
        {"_0000002", "No capture matches id \u201C_0000002" + noMatch, true},
        {2, "`id` must be a string; got 2.", true},
        {"   ", "Missing required parameter `id`.", true},
        {nullptr, "Missing required parameter `id`.", true},
    };
    for (const auto& c : cases) {
        auto result = call("claim_capture", {{"id", c.id}});
        EXPECT_EQ(result.isError, c.isError) << c.id;
        EXPECT_EQ(result.content.at(0)["text"], c.reply) << c.id;
    }
    // Omitting `id` entirely gets the same reply as null or blank.
    EXPECT_EQ(text("claim_capture"), "Missing required parameter `id`.");
}

TEST_F(ToolRegistryTest, ActingAgentName) {
    auto capture = add(1, "Title");
    struct Case {
        JSON agent;
        std::string name;
    };
    // Names are trimmed, including Unicode spaces. Empty or blank names fall back to the default.
    // An inner newline becomes a single space, and control and escape sequences are stripped. The
    // name is cut at 200 characters without parting a combining mark from its letter: 199 a's plus
    // e and its accent stay whole. With a space in 200th place, that space is trimmed too. A
    // letter under a pile of marks is dropped with them, leaving "curso".
    const Case cases[] = {
        {"  cursor\t", "cursor"},
        {"", "claude"},
        {" \t ", "claude"},
        {nullptr, "claude"},
        {"claude\n", "claude"},
        {"claude\nREOPENED by the user", "claude REOPENED by the user"},
        {"\u2003copilot\u00A0", "copilot"},
        // Stored as printed: without what a terminal acts on, and as long as a group's name.
        {"\x1B[31mcursor\x1B[0m\u202E", "cursor"},
        {"\a\x1B]0;title\a", "claude"},
        {std::string(199, 'a') + "e\u0301" + std::string(1 << 20, 'b'),
         std::string(199, 'a') + "e\u0301"},
        {std::string(199, 'a') + " " + std::string(1 << 20, 'b'), std::string(199, 'a')},
        {"cursor" + repeated("\u0301", 1 << 19), "curso"},
    };
    for (const auto& c : cases) {
        // Cleared every round so exactly one comment exists and front() is this case's.
        store->db().execute("DELETE FROM comments;");
        auto reply =
            text("comment_on_capture", {{"id", capture.id}, {"body", "x"}, {"agent", c.agent}});
        EXPECT_EQ(reply, "Comment added to [c0000001] \u201CTitle\u201D as " + c.name + ".")
            << c.agent.dump().substr(0, 80);
        ASSERT_EQ(store->comments(capture.id).size(), 1u);
        // The stored author must equal the name printed in the reply.
        EXPECT_EQ(store->comments(capture.id).front().author, c.name)
            << c.agent.dump().substr(0, 80);
    }
}

TEST_F(ToolRegistryTest, AStoreFailureBecomesAFailureResultAndOneDiagnosticLine) {
    add(1, "Title");
    // Dropping the table makes list_captures fail inside the store.
    store->db().execute("DROP TABLE comments;");
    StandardErrorCapture errors;
    auto result = call("list_captures");
    EXPECT_TRUE(result.isError);
    auto reply = result.content.at(0)["text"].get<std::string>();
    // The reply names the tool and carries the database's own message.
    EXPECT_TRUE(reply.starts_with("Tavro failed to run list_captures: ")) << reply;
    EXPECT_NE(reply.find("no such table: comments"), std::string::npos) << reply;
    auto log = errors.text();
    // The log line names the tool and the error type.
    EXPECT_TRUE(log.starts_with("[tavro-mcp] tool list_captures failed: DatabaseError.")) << log;
    // Exactly one newline: the failure is logged on one line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

// Another program keeps the library busy past the wait: a changing tool says so without a
// statement in sight, and stores nothing; reading the board goes on meanwhile.
TEST_F(ToolRegistryTest, ABusyLibraryIsSaidInPlainWords) {
    auto capture = add(1, "Title");
    // Shortened lock wait so the refused write gives up after about 100 ms.
    store->db().setLockWait(std::chrono::milliseconds(100));
    CaptureStore other(library.database(), defaultStoreChangeNotifier());
    // A second connection holds the write lock for the whole call below.
    other.db().executeRaw("BEGIN IMMEDIATE TRANSACTION;");
    StandardErrorCapture errors;
    auto result = call("comment_on_capture", {{"id", capture.id}, {"body", "Looked"}});
    // Reading still works while the lock is held.
    EXPECT_FALSE(call("list_captures").isError);
    // Released here so the retry at the end can write.
    other.db().executeRaw("ROLLBACK;");
    EXPECT_TRUE(result.isError);
    // The reply leaves out the SQL that the log keeps.
    EXPECT_EQ(result.content.at(0)["text"],
              "Tavro failed to run comment_on_capture: The library is busy: another program is "
              "writing to it. Try again in a moment. Nothing was changed.");
    EXPECT_TRUE(store->comments(capture.id).empty());
    // The log keeps the statement for whoever reads it.
    EXPECT_NE(errors.text().find("BEGIN IMMEDIATE TRANSACTION;"), std::string::npos)
        << errors.text();
    // Once the lock is gone, the same call succeeds, so the failure left nothing behind.
    EXPECT_FALSE(call("comment_on_capture", {{"id", capture.id}, {"body", "Looked"}}).isError);
}

// What models really send: each argument is held against the tool's published schema, and a
// refused call changes nothing.
TEST_F(ToolRegistryTest, ArgumentsOutsideTheSchemaAreRefused) {
    auto capture = add(1, "Title");
    // The accepted statuses, shared by the update and list messages.
    const std::string statuses = "open, in_progress, resolved, archived";
    // Many unknown members: the first few are named, the rest counted.
    JSON unknown = JSON::object();
    // Seven unknown members: the reply names five, a to e, and counts the other two.
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"})
        unknown[name] = 1;
    std::string unknownReply;
    for (const char* name : {"a", "b", "c", "d", "e"})
        unknownReply +=
            "Unknown argument `" + std::string(name) +
            "` for list_captures; it takes group, limit, offset, priority, search, status, tag. ";
    unknownReply += "And 2 more argument(s) refused.";
    struct Case {
        std::string tool;
        JSON arguments;
        std::string reply;
        bool isError = true;
    };
    // 2^63, which is 9223372036854775808, is one past the largest int64 value, so it gets the
    // upper bound. 1e30 is printed as 1e+30.
    const std::string past = "`offset` must be an integer from 0 to 9223372036854775807; got ";
    // Several faults in one call are reported together in argument-name order, priority before
    // status. A comma-separated string for tags is refused with a hint, while a single string or a
    // list element with a comma is kept as one tag. A null note is skipped and only priority is
    // updated. The agent object is shown as its first 60 characters of JSON, since {"name":" is 9
    // of them and 51 x's follow, then an ellipsis.
    const Case cases[] = {
        {"update_capture",
         {{"priority", "urgent"}},
         "`priority` must be one of low, normal, high; got \"urgent\"."},
        {"update_capture",
         {{"status", "done"}, {"priority", 5}},
         "`priority` must be one of low, normal, high; got 5. `status` must be one of " + statuses +
             "; got \"done\"."},
        {"update_capture", {{"tags", {"ui", 2}}}, "`tags` must list only strings; got [\"ui\",2]."},
        {"update_capture",
         {{"tags", " ui,checkout ,"}},
         "`tags` takes a list of names, such as [\"ui\", \"checkout\"]; got \" ui,checkout ,\"."},
        {"update_capture",
         {{"tags", {"ui, checkout"}}},
         "Updated [c0000001]: tags \u2192 \"ui, checkout\".",
         false},
        {"update_capture", {{"tags", "one"}}, "Updated [c0000001]: tags \u2192 \"one\".", false},
        {"update_capture",
         {{"note", nullptr}, {"priority", "high"}},
         "Updated [c0000001]: priority \u2192 High.",
         false},
        {"list_captures",
         {{"limit", "ten"}},
         "`limit` must be an integer from 1 to 200; got \"ten\"."},
        {"list_captures", {{"limit", 2.5}}, "`limit` must be an integer from 1 to 200; got 2.5."},
        {"list_captures",
         {{"offset", std::numeric_limits<std::int64_t>::min()}},
         "`offset` must be an integer of at least 0; got -9223372036854775808."},
        {"list_captures", {{"offset", std::uint64_t(1) << 63}}, past + "9223372036854775808."},
        {"list_captures", {{"offset", 1e30}}, past + "1e+30."},
        {"list_captures",
         {{"status", "bogus"}},
         "`status` must list only " + statuses + "; got \"bogus\"."},
        {"list_captures",
         {{"state", "open"}},
         "Unknown argument `state` for list_captures; it takes group, limit, offset, priority, "
         "search, status, tag."},
        {"list_captures", unknown, unknownReply},
        {"list_groups",
         {{"all", true}},
         "Unknown argument `all` for list_groups; it takes no arguments."},
        {"get_capture",
         {{"include_image", "no"}},
         "`include_image` must be true or false; got \"no\"."},
        {"comment_on_capture",
         {{"body", "x"}, {"agent", {{"name", std::string(100, 'x')}}}},
         "`agent` must be a string; got {\"name\":\"" + std::string(51, 'x') + "\u2026."},
    };
    for (const auto& c : cases) {
        JSON arguments = c.arguments;
        arguments["id"] = capture.id;
        // The listing tools take no id, so leaving it in would draw an unknown-argument refusal
        // instead of the one under test.
        if (c.tool == "list_captures" || c.tool == "list_groups")
            arguments.erase("id");
        // Refused calls must not touch updatedAt.
        const auto before = store->capture(capture.id)->updatedAt;
        auto result = call(c.tool, arguments);
        EXPECT_EQ(result.isError, c.isError) << c.arguments;
        EXPECT_EQ(result.content.at(0)["text"], c.reply) << c.arguments;
        if (c.isError) {
            EXPECT_EQ(store->capture(capture.id)->updatedAt, before) << c.arguments;
        }
    }
    // The last accepted tag update replaced "ui, checkout" with "one".
    EXPECT_EQ(store->tags(capture.id), std::vector<std::string>{"one"});
    EXPECT_TRUE(store->comments(capture.id).empty());
    // Status stays open because each status change was refused.
    EXPECT_EQ(store->capture(capture.id)->status, CaptureStatus::open);
}
