/*
 * A property test that builds boards of captures near their size limits and checks that replies
 * fit in one line. Each capture has a long note, many comments, long tags and screenshots.
 * BudgetBoard sends every request through its own TavroMCPServer. Its answer method requires each
 * reply to serialize under ReplyBudget::lineBytes and to carry no error. The property then checks
 * that listings and detail views either show each capture, note and comment, or say how many they
 * left out. The namespace-scope setenv runs before any property, and its last argument 0 keeps an
 * RC_PARAMS the program already has.
 */
#include "AgentBoard.h"

#include <rapidcheck/gtest.h>

using namespace tavro;
using namespace tavro::test;

namespace {

// A case is a board of captures at their limits: a few of them, not a hundred, unless asked.
const bool fewCases = setenv("RC_PARAMS", "max_success=3", 0) == 0;

// One capture's texts, each of one kind of character, and its screenshots.
struct Shape {
    // Indexes the four characters in made, so it must stay within 0 to 3.
    int kind = 0;
    // note and comment are character counts for texts; comments, tags and shots are how many of
    // each the capture gets.
    size_t note = 0, comments = 0, comment = 0, tags = 0, shots = 0;
};

// Characters of 1, 2, 4 and 25 bytes, with a line break now and then.
std::string made(int kind, size_t count) {
    // made counts positions from 1, and every 1000th one is a line break: made(0, 2500) is 2498
    // 'a's with breaks at positions 1000 and 2000, so the byte length depends on kind.
    const std::string kinds[] = {"a", "\u00E9", "\U0001F600", std::string(AgentBoard::family)};
    std::string text;
    for (size_t i = 1; i <= count; ++i)
        text += i % 1000 ? kinds[kind] : "\n";
    return text;
}

// The limit itself is one of two equal choices, so extremes come up about half the time; inRange
// excludes its upper end, hence limit + 1.
rc::Gen<size_t> upTo(size_t limit) {
    return rc::gen::oneOf(rc::gen::just(limit), rc::gen::inRange<size_t>(0, limit + 1));
}

// How often `part` is in `text`, and the number before the first `words` in it (0 without them).
size_t count(const std::string& text, const std::string& part) {
    // The search resumes one past the last hit, so overlapping matches count: count("aaa", "aa")
    // is 2.
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
size_t numberBefore(const std::string& text, const std::string& words) {
    const auto at = text.find(words);
    // Walks back from the match over digits: in "12 more captures", " more capture" is at 2, no
    // non-digit precedes it, so start is 0 and the result is 12.
    const auto start = text.find_last_not_of("0123456789", at - 1) + 1;
    return at == std::string::npos ? 0 : std::stoul(text.substr(start, at - start));
}

// The server is built with descriptor -1 and a callable that always returns T; tests call reply
// directly rather than run.
struct BudgetBoard : AgentBoard {
    TavroMCPServer server{-1, store, "claude", [] {
                              return T;
                          }};

    // The reply to a request, which must be a result within one line.
    JSON answer(const std::string& method, const JSON& params) {
        // A request with id 1 is expected always to get a reply, so it is dereferenced without a
        // check.
        auto reply = *server.reply({JSON(1), method, params});
        // Any reply of lineBytes or more fails the current case, whichever tool or method produced
        // it.
        RC_ASSERT(JSONRPC::serialize(reply)->size() < ReplyBudget::lineBytes);
        RC_ASSERT(!reply.contains("error") && !reply["result"].value("isError", false));
        return reply;
    }
    std::string tool(const std::string& name, const JSON& arguments = JSON::object()) {
        // Wraps a tool name and its arguments as a tools/call request and returns the texts of the
        // checked reply.
        return texts(answer("tools/call", {{"name", name}, {"arguments", arguments}}));
    }
};

} // namespace

RC_GTEST_FIXTURE_PROP(BudgetBoard, EveryCallAnswersWithinTheLineAndNamesWhatItLeavesOut, ()) {
    using namespace rc::gen;
    // resize(100) fixes the size parameter, so even early cases draw boards of 1 to 6 captures at
    // full range instead of small ones.
    const auto shapes =
        *resize(100, container<std::vector<Shape>>(
                         *resize(100, inRange<size_t>(1, 7)),
                         construct<Shape>(inRange(0, 4), upTo(100'000), inRange<size_t>(0, 25),
                                          upTo(20'000), upTo(100), inRange<size_t>(0, 4))));
    const auto group = store->upsertGroup({.id = "g", .name = made(3, 200), .createdAt = 1});
    std::vector<std::string> ids;
    for (const auto& shape : shapes) {
        const int n = int(ids.size()) + 1;
        // Capture n is created at T - n, so capture 1 is the newest; the later searches for "c0"
        // rely on the ids add gives.
        const auto id = ids.emplace_back(add(n, made(shape.kind, shape.note), T - n).id);
        std::vector<std::string> tags;
        for (size_t i = 0; i < shape.tags; ++i)
            tags.push_back(std::to_string(i) + made(shape.kind, 98));
        store->setTags(tags, id);
        for (size_t i = 0; i < shape.comments; ++i)
            store->addComment({.id = id + std::to_string(i),
                               .captureID = id,
                               .author = "bob",
                               .body = made(shape.kind, shape.comment),
                               .createdAt = T - 100 + double(i)});
        std::string cover;
        for (size_t i = 0; i < shape.shots; ++i)
            cover = writePhoto(addScreenshot(id, 900, 700).imagePath, 900, 700);
        // Odd-numbered captures join the group and even ones get a NULL group, so both cases
        // appear on boards of two or more.
        store->db().execute("UPDATE captures SET group_id = ?, image_path = ? WHERE id = ?;",
                            {n % 2 ? SQLValue(group.id) : SQLValue(), cover, id});
    }
    // With the default limit and with 200, the shown lines plus the "N more capture" count must
    // equal the total stated before " capture".
    for (const JSON& arguments : {JSON::object(), JSON{{"limit", 200}}}) {
        const auto listed = tool("list_captures", arguments);
        RC_ASSERT(count(listed, "\n[c0") + numberBefore(listed, " more capture") ==
                  numberBefore(listed, " capture"));
    }
    RC_ASSERT(count(tool("list_groups"), group.name + " \u2014 ") == 1);
    tool("capture_stats");
    const auto all = tool("get_capture", {{"ids", ids}}); // each shown, or named as left out
    // Each id is counted once, either under its own heading or in a list of ids left out after ":
    // " or ", ".
    RC_ASSERT(count(all, "Capture c0") + count(all, ": c0") + count(all, ", c0") == ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto note =
            shapes[i].note ? made(shapes[i].kind, shapes[i].note) : "(no note written)";
        for (const auto& detail : {tool("get_capture", {{"id", ids[i]}}),
                                   texts(answer("resources/read", {{"uri", ids[i]}}))}) {
            // The whole note must appear once after its heading, both from get_capture and from
            // resources/read given the bare id.
            RC_ASSERT(count(detail, "\u2500 Note \u2500\u2500\n" + note + "\n") == 1);
            // Comments shown plus the stated number of earlier ones must equal all comments added.
            RC_ASSERT(count(detail, "] bob: ") + numberBefore(detail, " earlier comment") ==
                      shapes[i].comments);
        }
    }
    std::set<std::string> paged;
    for (JSON page{{"nextCursor", nullptr}}; page.contains("nextCursor");) {
        page = answer("resources/list", {{"cursor", page["nextCursor"]}})["result"];
        for (const auto& resource : page["resources"])
            paged.insert(resource["uri"].get<std::string>().substr(16));
    }
    RC_ASSERT(paged == std::set<std::string>(ids.begin(), ids.end()));
    // The write tools run on the last capture with 20,000-character texts, and their replies must
    // fit as well.
    const JSON id{{"id", ids.back()}}, text = made(shapes.back().kind, 20'000);
    for (const auto& name : {"claim_capture", "resolve_capture", "reopen_capture", "get_capture"})
        tool(name, id);
    tool("comment_on_capture", {{"id", ids.back()}, {"body", text}});
    tool("update_capture", {{"id", ids.back()}, {"note", text}, {"tags", {"ui", "checkout"}}});
}
