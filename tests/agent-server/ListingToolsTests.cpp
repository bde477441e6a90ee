/*
 * Drives the list_captures, list_groups and capture_stats tools through the AgentBoard fixture,
 * whose store is filled directly and whose tool calls return reply text. Each test adds captures
 * at fixed offsets before T, files some into groups, and resolves or claims some. It then compares
 * the whole reply, its start or end, or its count line. Together the tests pin argument defaults
 * and clamping, the advice for reaching further matches, literal search, length limits, the layout
 * of each reply, and counts that stay right past what a reply shows.
 */
#include "AgentBoard.h"
#include "JSONRPC.h"

#include <limits>
#include <regex>
#include <set>
#include <sstream>

using namespace tavro;
using namespace tavro::test;

namespace {

struct ListingToolsTest : AgentBoard {
    // Reads the count from the reply's first word, e.g. 25 from "25 captures:". A reply starting
    // "No capture" counts as 0.
    size_t listed(const JSON& arguments) {
        auto reply = text("list_captures", arguments);
        if (reply.starts_with("No capture"))
            return 0;
        return std::stoul(reply.substr(0, reply.find(' ')));
    }

    // Upserts a group whose id is "g-" plus the name, and returns that id for filing captures.
    std::string group(const std::string& name, std::optional<std::string> path = {}) {
        return store
            ->upsertGroup(CaptureGroup{.id = "g-" + name,
                                       .name = name,
                                       .colorHex = "#6E7BF2",
                                       .path = std::move(path),
                                       .createdAt = T,
                                       .updatedAt = T})
            .id;
    }

    void file(const std::string& captureID, const std::string& groupID) {
        change(captureID, [&](Capture& c) { c.groupID = groupID; });
    }
};

} // namespace

// There are 30 open captures and 2 resolved. The default status leaves out resolved ones and the
// default limit is 25. Limits below 1 become 1, 1000 gives all 30, 5.0 counts as 5 and null as the
// default. Repeated statuses count once and empty text filters are ignored. "Capture 1" matches 1
// and 10 to 19, 11 in all.
TEST_F(ListingToolsTest, ListCapturesArgumentsAndTheirDefaults) {
    for (int n = 1; n <= 30; ++n)
        add(n, "Capture " + std::to_string(n), T - 60 * n);
    for (int n = 31; n <= 32; ++n) {
        add(n, "Resolved " + std::to_string(n), T - 60 * n);
        store->resolve(idOf(n), std::nullopt, "you");
    }
    struct Case {
        JSON arguments;
        size_t count;
    };
    const Case cases[] = {
        {JSON::object(), 25},
        {{{"limit", 0}}, 1},
        {{{"limit", -3}}, 1},
        {{{"limit", 1000}}, 30},
        {{{"limit", 5.0}}, 5},
        {{{"limit", nullptr}}, 25},
        {{{"limit", 5}}, 5},
        {{{"status", "resolved"}}, 2},
        {{{"status", {"open", "resolved"}}, {"limit", 200}}, 32},
        {{{"status", {"resolved", "resolved"}}}, 2},
        {{{"priority", "high"}}, 0},
        {{{"group", ""}, {"tag", ""}, {"search", ""}}, 25},
        {{{"search", "Capture 1"}, {"limit", 200}}, 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listed(c.arguments), c.count) << c.arguments;
    // A name repeated far more often than one database statement takes values is still one
    // filter; the empty-result text keeps every name given.
    EXPECT_EQ(listed({{"status", std::vector<std::string>(300000, "resolved")}}), 2u);
    EXPECT_EQ(text("list_captures", {{"status", {"archived", "archived"}}}),
              "No captures match (status: Archived / Archived). The board is clear.");
}

// A listing that stops short says how many more match, and which arguments reach them.
TEST_F(ListingToolsTest, ListCapturesSaysHowManyMoreMatchAndHowToReachThem) {
    store->db().transaction([&] {
        for (int n = 1; n <= 230; ++n)
            add(n, "Capture " + std::to_string(n), T - 60 * n);
    });
    const std::string beyond = "30 more captures match than one call lists, which is at most 200. ";
    // Of 230 open, the default shows 25 and leaves 205, more than one call's 200, so the advice
    // names an offset and the largest limit. "Capture 1" matches 1, 10 to 19 and 100 to 199, 111
    // in all. With limit 5, the 106 left are reached by raising the limit to 111. At offset 100
    // the next start is 105 with 6 left; at offset 104 it is 109, and the 2 left fit the limit
    // already given. "Capture 23" matches only 23 and 230.
    const std::pair<JSON, std::string> cases[] = {
        {JSON::object(), "205 more captures match than one call lists, which is at most 200. Pass "
                         "`offset`: 25 and `limit`: 200 for the next of them, and so on to the "
                         "end."},
        {{{"status", "open"}, {"priority", "normal"}, {"limit", 1000}},
         beyond + "Pass `offset`: 200 for the next of them, and so on to the end."},
        {{{"search", "Capture 1"}, {"limit", 5}},
         "106 more captures match: pass `limit`: 111 to list them too."},
        {{{"search", "Capture 23"}, {"limit", 1}},
         "1 more capture matches: pass `limit`: 2 to list it too."},
        {{{"search", "Capture 1"}, {"limit", 5}, {"offset", 100}},
         "6 more captures match: pass `offset`: 105 and `limit`: 6 to list them."},
        {{{"search", "Capture 1"}, {"limit", 5}, {"offset", 104}},
         "2 more captures match: pass `offset`: 109 to list them."},
        {{{"search", "Capture 23"}}, ""},
    };
    for (const auto& [arguments, more] : cases)
        EXPECT_TRUE(text("list_captures", arguments)
                        .ends_with((more.empty() ? "" : "\n\n" + more) +
                                   "\n\nCall get_capture with an id to see the screenshot."))
            << arguments;
}

// Followed call by call, the advice lists every match once, however alike they are.
TEST_F(ListingToolsTest, FollowingTheAdviceReachesEveryMatchOnce) {
    // All 430 share one time and 201 share one note, so paging must neither repeat nor skip among
    // rows that sort alike.
    store->db().transaction([&] {
        for (int n = 1; n <= 430; ++n)
            add(n, n <= 201 ? "Same note" : "Capture", T - 60);
    });
    const std::regex id(R"(\n\[(c\d{7})\])"), advice(R"(Pass `offset`: (\d+))");
    for (JSON arguments : {JSON{{"search", "Same"}}, JSON{{"limit", 200}}}) {
        const size_t matching = arguments.contains("search") ? 201 : 430;
        std::multiset<std::string> seen;
        // Follows each reply's offset advice, with limit 200, until no advice is left. The
        // multiset keeps repeats, so a capture listed twice makes the two counts differ, and the
        // size bound ends a loop that keeps repeating.
        for (std::smatch found; seen.size() <= matching;) {
            const auto reply = text("list_captures", arguments);
            for (std::sregex_iterator it(reply.begin(), reply.end(), id), end; it != end; ++it)
                seen.insert((*it)[1]);
            if (!std::regex_search(reply, found, advice))
                break;
            arguments["offset"] = std::stoi(found[1]);
            arguments["limit"] = 200;
        }
        EXPECT_EQ(seen.size(), matching);
        EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), matching);
    }
}

// Search text matches as written, the database's wildcards too; an empty listing says what it
// passed over rather than that the board is clear.
TEST_F(ListingToolsTest, ABackslashSearchIsLiteralAndAnEmptyListingSaysWhy) {
    // The search k\s (written "k\\s" in C++) must find only "back\slash", c0000005, and not
    // "backslash". The notes with '%' and '_' sit beside look-alikes.
    const std::string notes[] = {"50% off", "5 off", "a_b", "axb", "back\\slash", "backslash"};
    for (int n = 0; n < 6; ++n)
        add(n + 1, notes[n]);
    // The largest int64 offset is echoed in full and lands past the end, just like offset 6.
    const std::pair<JSON, std::string> cases[] = {
        {{{"search", "k\\s"}}, "[c0000005]"},
        {{{"tag", "x"}, {"priority", "high"}},
         "No capture matches the filters given (status: Open / In Progress) and `priority`, "
         "`tag`, though 6 captures have those statuses. Leave out or change `priority`, `tag` to "
         "see them."},
        {{{"offset", 6}},
         "No captures past `offset`: 6 (status: Open / In Progress); 6 captures match in all. "
         "Pass a smaller `offset` to list them."},
        {{{"offset", std::numeric_limits<std::int64_t>::max()}},
         "No captures past `offset`: 9223372036854775807 (status: Open / In Progress); 6 "
         "captures match in all. Pass a smaller `offset` to list them."},
    };
    for (const auto& [arguments, expected] : cases) {
        const auto reply = text("list_captures", arguments);
        EXPECT_TRUE(expected.starts_with("[") ? reply.starts_with("1 capture:\n\n" + expected)
                                              : reply == expected)
            << reply;
    }
}

// The database refuses a search pattern beyond 50,000 bytes in its own words; the agent is told
// in plain ones, long before that.
TEST_F(ListingToolsTest, AnOverlongSearchIsRefusedInPlainWords) {
    add(1, "Capture 1");
    const std::string tooMany =
        "The search text is longer than 1,000 characters. Search for a shorter part of it.";
    // One character of many combining marks: far more bytes than characters.
    std::string marked = "e";
    // Each U+0301 takes two bytes, so this one character is 50,001 bytes, just past the 50,000 the
    // database takes.
    for (int i = 0; i < 25'000; ++i)
        marked += "\u0301";
    struct Case {
        std::string search;
        bool refused;
        std::string reply;
    };
    // Exactly 1,000 characters is still searched and simply matches nothing. 1,001 characters, or
    // a mebibyte, is refused by its character count, and the marked text by its size.
    const Case cases[] = {
        {std::string(1000, 'x'), false,
         "No capture matches the filters given (status: Open / In Progress) and `search`, though 1 "
         "capture has those statuses. Leave out or change `search` to see it."},
        {std::string(1001, 'x'), true, tooMany},
        {std::string(1 << 20, 'x'), true, tooMany},
        {marked, true, "The search text is too long. Search for a shorter part of it."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call("list_captures", {{"search", c.search}}).isError, c.refused)
            << c.search.size();
        EXPECT_EQ(text("list_captures", {{"search", c.search}}), c.reply) << c.search.size();
    }
}

TEST_F(ListingToolsTest, ListCapturesReply) {
    // Three hours and one minute before T give the "3h ago" and "1m ago" below. Tags come out
    // lowercased and sorted, and the group and tag filters further down ignore case.
    auto first = add(1, "Checkout button overlaps the total", T - 3 * 3600, "2025/06/a.png");
    auto second = add(2, "Typo in the footer", T - 60);
    auto groupID = group("checkout flow");
    change(first.id, [&](Capture& c) {
        c.groupID = groupID;
        c.priority = CapturePriority::high;
        c.appName = "Safari";
        c.windowTitle = "Checkout";
    });
    store->setTags({"mobile", "Layout"}, first.id);
    addScreenshot(first.id, 40, 30);
    addScreenshot(first.id, 40, 30);
    store->addComment(Comment{.id = "m1",
                              .captureID = first.id,
                              .author = "you",
                              .body = "x",
                              .createdAt = T,
                              .kind = "comment"});
    change(second.id, [](Capture& c) { c.appName = "Mail"; });
    EXPECT_EQ(text("list_captures"),
              "2 captures:\n"
              "\n"
              "[c0000001] OPEN !high Checkout button overlaps the total\n"
              "    Safari \u00B7 \u201CCheckout\u201D \u00B7 group:checkout flow \u00B7 "
              "tags:layout,mobile \u00B7 2 screenshots \u00B7 1 comment \u00B7 3h ago\n"
              "[c0000002] OPEN Typo in the footer\n"
              "    Mail \u00B7 no screenshot \u00B7 1m ago\n"
              "\n"
              "Call get_capture with an id to see the screenshot.");

    EXPECT_EQ(text("list_captures", {{"status", {"archived", "resolved"}}, {"group", "x"}}),
              "No captures match (status: Archived / Resolved). The board is clear.");
    EXPECT_EQ(text("list_captures", {{"status", nullptr}, {"tag", "none"}}),
              "No capture matches the filters given (status: Open / In Progress) and `tag`, though "
              "2 captures have those statuses. Leave out or change `tag` to see them.");
    EXPECT_TRUE(text("list_captures", {{"group", "CHECKOUT FLOW"}}).starts_with("1 capture:\n\n["));
    EXPECT_TRUE(text("list_captures", {{"tag", "LAYOUT"}}).starts_with("1 capture:\n\n[c0000001]"));

    // A capture in an archived group is listed without a group name.
    store->db().execute("UPDATE groups SET archived_at = 1 WHERE id = ?;", {groupID});
    EXPECT_EQ(text("list_captures").find("group:"), std::string::npos);
}

TEST_F(ListingToolsTest, ListGroups) {
    EXPECT_EQ(text("list_groups"), "No groups yet, and nothing open. The board is clear.");

    // Panel 1 to 8 go in one group and Checkout 9 to 14 in another, with 14 resolved. 15 to 29 go
    // in none, and "empty" holds nothing.
    auto panel = group("design panel", "/home/ada/src/panel");
    auto checkout = group("Checkout");
    auto empty = group("empty");
    (void)empty;
    for (int n = 1; n <= 8; ++n)
        file(add(n, "Panel " + std::to_string(n), T - 60 * n).id, panel);
    for (int n = 9; n <= 14; ++n)
        file(add(n, "Checkout " + std::to_string(n), T - 60 * n).id, checkout);
    store->resolve(idOf(14), std::nullopt, "you");
    for (int n = 15; n <= 29; ++n)
        add(n, "Loose " + std::to_string(n), T - 60 * n);

    // Each group line shows open of all and a bound path if any, then its open ids and some open
    // notes under an eight-character id. Design panel shows six of its eight notes and "…and 2
    // more". The ungrouped line lists 12 of its 15 ids.
    std::string expected = "Checkout \u2014 5 open of 6\n"
                           "    ids: c0000009, c0000010, c0000011, c0000012, c0000013\n";
    for (int n = 9; n <= 13; ++n)
        expected += "      [" + idOf(n).substr(0, 8) + "] Checkout " + std::to_string(n) + "\n";
    expected += "design panel \u2014 8 open of 8 \u00B7 bound to /home/ada/src/panel\n"
                "    ids: c0000001, c0000002, c0000003, c0000004, c0000005, c0000006, c0000007, "
                "c0000008\n";
    for (int n = 1; n <= 6; ++n)
        expected += "      [" + idOf(n).substr(0, 8) + "] Panel " + std::to_string(n) + "\n";
    expected += "      \u2026and 2 more\n"
                "empty \u2014 0 open of 0\n"
                "(no group) \u2014 15 open\n"
                "    ids: c0000015, c0000016, c0000017, c0000018, c0000019, c0000020, c0000021, "
                "c0000022, c0000023, c0000024, c0000025, c0000026\n"
                "\n"
                "Pass those ids to get_capture to see the screenshots, or call list_captures with "
                "group: \"<name>\" for everything in one group.";
    EXPECT_EQ(text("list_groups"), expected);

    // The captures of a deleted group are in none.
    store->deleteGroup(checkout);
    // Checkout's 5 open captures join the ungrouped ones: 15 + 5 = 20.
    EXPECT_NE(text("list_groups").find("\n(no group) \u2014 20 open\n"), std::string::npos);
}

// A group named as list_groups shows it, cut short or on one line, lists that group's captures
// when it is the only one shown so, and is refused in words when several are.
TEST_F(ListingToolsTest, ListCapturesTakesAGroupAsListGroupsShowsIt) {
    // Names of 401 characters show as their first 300 plus an ellipsis. The shortened form of a's
    // name is unique, while b1 and b2 share one. A name without the ellipsis is matched as written
    // and finds nothing. The line break shows as a space, and matching ignores case.
    const std::string a(400, 'a'), b(400, 'b');
    const std::string groups[] = {a + "1", b + "1", b + "2", "Line\nbreak"};
    for (int n = 1; n <= 4; ++n)
        file(add(n, "Capture " + std::to_string(n)).id, group(groups[n - 1]));
    // Another writer's name keeps its line break.
    store->db().execute("UPDATE groups SET name = ? WHERE id = ?;", {groups[3], "g-" + groups[3]});
    const std::pair<std::string, std::string> cases[] = {
        {a.substr(0, 300) + "\u2026", "1 capture:\n\n[c0000001]"},
        {a.substr(0, 300), "No capture matches the filters given"},
        {b.substr(0, 300) + "\u2026", "`group` \"" + b.substr(0, 300) + "\u2026\" is how"},
        {"Line break", "1 capture:\n\n[c0000004]"},
        {"line\nBREAK", "1 capture:\n\n[c0000004]"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_TRUE(text("list_captures", {{"group", name}}).starts_with(expected))
            << name.substr(0, 20);
}

// Past the ids a reply names, the counts stay true, and a name megabytes long is read only as
// far as it is shown.
TEST_F(ListingToolsTest, ListGroupsCountsEveryCaptureAndReadsOnlyWhatItShows) {
    const std::string longName = std::string(3 << 20, 'n');
    auto big = group("big"), named = group(longName, "/" + longName);
    // Captures 1 to 1003 go in big, 2010 in the long-named group, and 1004 to 2009 in none; 1 and
    // 1004 are resolved.
    store->db().transaction([&] {
        for (int n = 1; n <= 2010; ++n) {
            add(n, "Capture " + std::to_string(n), T - n);
            if (n <= 1003 || n == 2010)
                file(idOf(n), n <= 1003 ? big : named);
            if (n == 1 || n == 1004)
                store->resolve(idOf(n), std::nullopt, "you");
        }
    });
    const auto reply = text("list_groups");
    // Big has 1002 open. Its ids end at c0001001, the 1000th, with 2 more, and six notes are shown
    // with 996 more counted. The long name and its path show 300 characters each, counting the
    // slash. The 1006 ungrouped captures less the resolved 1004 leave 1005 open.
    for (const std::string& expected : std::vector<std::string>{
             "big \u2014 1002 open of 1003\n", ", c0001001 and 2 more\n",
             "      \u2026and 996 more\n",
             "\n" + longName.substr(0, 300) + "\u2026 \u2014 1 open of 1 \u00B7 bound to /" +
                 longName.substr(0, 299) + "\u2026\n",
             "\n(no group) \u2014 1005 open\n"})
        EXPECT_NE(reply.find(expected), std::string::npos) << expected.substr(0, 80);
    // Showing only part of the 3 MiB name and path keeps the whole reply under 40,000 bytes.
    EXPECT_LT(reply.size(), 40000u);
}

// With nothing open the group gets no ids line, and with no ungrouped captures there is no "(no
// group)" line.
TEST_F(ListingToolsTest, ListGroupsWithNothingOpen) {
    auto id = group("done");
    file(add(1, "One").id, id);
    store->resolve(idOf(1), std::nullopt, "you");
    EXPECT_EQ(text("list_groups"),
              "done \u2014 0 open of 1\n\nPass those ids to get_capture to see the screenshots, "
              "or call list_captures with group: \"<name>\" for everything in one group.");
}

TEST_F(ListingToolsTest, CaptureStats) {
    EXPECT_EQ(text("capture_stats"), "Open: 0   In progress: 0   Resolved: 0   Archived: 0");
    add(1, "Done");
    store->resolve(idOf(1), std::nullopt, "you");
    EXPECT_EQ(text("capture_stats"), "Open: 0   In progress: 0   Resolved: 1   Archived: 0");

    // Captures 2 to 14 are an hour apart; 4, 8 and 12 are high priority, and 13 and 14 have no
    // app. Claiming 2 puts it in progress, yet the app counts still include it, so Zed has 3. The
    // expected line keeps five apps, by count and then name, dropping Firefox and Slack, which tie
    // with "Fi les" at 1. The \r\n in that name becomes one space. The oldest open is 14, at 14h.
    const char* apps[] = {"Zed",       "Zed",   "Zed",  "Alacritty", "Alacritty",
                          "Alacritty", "Mail",  "Mail", "Firefox",   "Fi\r\nles",
                          "Slack",     nullptr, nullptr};
    int n = 1;
    for (auto app : apps) {
        ++n;
        add(n, "Capture " + std::to_string(n), T - 3600 * n);
        change(idOf(n), [&](Capture& c) {
            if (app)
                c.appName = app;
            if (n % 4 == 0)
                c.priority = CapturePriority::high;
        });
    }
    store->claim(idOf(2), "claude");
    EXPECT_EQ(text("capture_stats"),
              "Open: 12   In progress: 1   Resolved: 1   Archived: 0\n"
              "\n"
              "Open work by app: Alacritty (3), Zed (3), Mail (2), unknown (2), Fi les (1)\n"
              "Oldest still open: [c0000014] \u201CCapture 14\u201D \u2014 14h ago\n"
              "High priority open: 3");
}

TEST_F(ListingToolsTest, CaptureStatsCountsEveryActiveCapture) {
    // More than a capped read would see: the oldest and the counts must still be right.
    store->db().transaction([&] {
        // 620 open captures at one-second steps before T. Only 620 is low priority, and as the
        // oldest it is 620 seconds, shown as 10m.
        for (int n = 1; n <= 620; ++n)
            store->insert(
                Capture{.id = idOf(n),
                        .createdAt = T - n,
                        .updatedAt = T - n,
                        .note = "Capture " + std::to_string(n),
                        .priority = n == 620 ? CapturePriority::low : CapturePriority::high,
                        .appName = "Zed"});
    });
    EXPECT_EQ(text("capture_stats"),
              "Open: 620   In progress: 0   Resolved: 0   Archived: 0\n"
              "\n"
              "Open work by app: Zed (620)\n"
              "Oldest still open: [c0000620] \u201CCapture 620\u201D \u2014 10m ago\n"
              "High priority open: 619");
}

// A shared screenshot that was deleted stays as a row until the deletion is pushed; the list
// counts what get_capture shows.
TEST_F(ListingToolsTest, ListCapturesCountsOnlyLiveScreenshots) {
    auto capture = add(1, "Menu clipped", T - 60, "2025/06/a.png");
    for (int i = 0; i < 3; ++i)
        addScreenshot(capture.id, 40, 30);
    // Marking the screenshots synced keeps a deleted one as a row, which the count below must
    // leave out.
    store->db().execute("UPDATE capture_images SET sync_state = 'synced';");
    store->deleteImage(makeShotID(capture.id, 0));
    auto reply = text("list_captures");
    EXPECT_NE(reply.find("    2 screenshots \u00B7 1m ago\n"), std::string::npos) << reply;
    store->deleteImage(makeShotID(capture.id, 1));
    // With one screenshot left, the plural "screenshots" no longer appears.
    EXPECT_EQ(text("list_captures").find(" screenshots \u00B7 1m ago"), std::string::npos);
}

TEST_F(ListingToolsTest, ALimitBeyondTheRangeOfADoubleFallsBackToTheDefault) {
    for (int n = 1; n <= 30; ++n)
        add(n, "Capture " + std::to_string(n), T - 60 * n);
    // 1E400 and -1E400 parse to null and fall back to the default 25. 1E-400 parses to zero, which
    // is clamped to 1.
    for (const char* limit : {"1E400", "-1E400", "1E-400"}) {
        SCOPED_TRACE(limit);
        auto parsed = JSONRPC::parse(
            std::string(R"({"id":1,"method":"tools/call","params":{"name":"list_captures",)") +
            R"("arguments":{"limit":)" + limit + "}}}");
        auto request = std::get_if<JSONRPC::Request>(&parsed);
        ASSERT_TRUE(request) << limit;
        EXPECT_EQ(listed(request->params["arguments"]), limit == std::string("1E-400") ? 1u : 25u);
    }
}
