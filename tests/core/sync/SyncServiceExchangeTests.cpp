// The stand-in's side of the sync exchange, as two devices of one account see it through the
// real client: the engine's tests lean on these answers.
#include "SyncService.h"
#include "sync/SyncClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace tavro;
using namespace tavro::test;
using nlohmann::json;

namespace {

// Drives test::SyncService through two SyncClients holding separate tokens for one account, and
// checks the per-push outcomes and pulled rows that the engine's tests depend on. `exchange`
// pushes changes from a cursor and flattens the SyncReply into a single json with a "changes"
// array; `pulled` indexes one table's pulled rows by id. Expected version numbers follow from the
// order of pushes in each test.
constexpr const char* captureID = "20000000-0000-4000-8000-000000000001";

// A push record for the one capture; `base` is the version the edit was made against, 0 for a new
// row.
json captureRecord(const json& patch, std::int64_t base = 0) {
    return {{"table", "captures"}, {"id", captureID}, {"base_version", base}, {"patch", patch}};
}

json newCapture(std::string note = "Pay button does nothing") {
    return captureRecord({{"workspace_id", SyncService::workspaceID},
                          {"note", std::move(note)},
                          {"status", "open"},
                          {"tags", json::array()}});
}

// Members initialize in declaration order, so `service` exists before the clients read its URL and
// issue their tokens.
class SyncServiceExchange : public ::testing::Test {
protected:
    SyncService service;
    SyncClient first{service.baseURL(), service.issueToken()};
    SyncClient second{service.baseURL(), service.issueToken()};

    static json exchange(SyncClient& client, const std::vector<json>& changes,
                         std::int64_t cursor = 0) {
        // Both clients send the same device id, so they differ only by token.
        const auto reply = client.sync({{"device_id", "d1"},
                                        {"cursor", cursor},
                                        {"changes", json(changes)},
                                        {"full_groups", json::array()}});
        // Keeps the reply's other fields and rebuilds "changes" from each parsed change(i).
        json whole = reply.fields();
        whole["changes"] = json::array();
        for (size_t i = 0; i < reply.changeCount(); ++i)
            whole["changes"].push_back(reply.change(i));
        return whole;
    }

    // The pulled rows of one table, by id.
    static std::map<std::string, json> pulled(const json& reply, std::string_view table) {
        // A later change for the same id overwrites an earlier one; a change missing "table",
        // "row" or an id makes .at throw.
        std::map<std::string, json> rows;
        for (const auto& change : reply.at("changes"))
            if (change.at("table") == table)
                rows[change.at("row").at("id").get<std::string>()] = change.at("row");
        return rows;
    }
};

} // namespace

TEST_F(SyncServiceExchange, EachPushGetsTheOutcomeTheServiceDecides) {
    const json group = {
        {"table", "groups"},
        {"id", "30000000-0000-4000-8000-000000000002"},
        {"base_version", 0},
        {"patch", {{"workspace_id", SyncService::workspaceID}, {"name", "checkout"}}}};
    struct Case {
        const char* name;
        std::function<void()> before;
        json change;
        // Keys absent from the result read as null through value(key, json()) and so fail the
        // comparison.
        json expected; // the keys of the result that must match
    };
    const std::vector<Case> cases = {
        {"a new row is applied at version 1",
         [] {},
         newCapture(),
         {{"status", "applied"}, {"version", 1}}},
        {"an edit on the version it read is applied on top",
         [&] { exchange(second, {newCapture()}); },
         captureRecord({{"status", "done"}}, 1),
         {{"status", "applied"}, {"version", 2}}},
        {"an edit of a field changed since keeps the server's value",
         [&] {
             // The capture is created at version 1 and its note edited to version 2; the first
             // client's edit, based on version 1, meets a changed note and ends merged at version
             // 3.
             exchange(second, {newCapture()});
             exchange(second, {captureRecord({{"note", "theirs"}}, 1)});
         },
         captureRecord({{"note", "mine"}, {"status", "done"}}, 1),
         {{"status", "merged"}, {"version", 3}, {"conflicts", {"note"}}}},
        {"a new group named like a live one is remapped onto it",
         [&] {
             // The names differ only in case, and the expected remap shows the match ignores it.
             exchange(
                 second,
                 {{{"table", "groups"},
                   {"id", "30000000-0000-4000-8000-000000000001"},
                   {"base_version", 0},
                   {"patch", {{"workspace_id", SyncService::workspaceID}, {"name", "Checkout"}}}}});
         },
         group,
         {{"status", "remapped"}, {"canonical_id", "30000000-0000-4000-8000-000000000001"}}},
        {"a row the service is told to refuse is rejected with its retry",
         [&] {
             service.control("reject", {{"id", captureID}, {"reason", "busy"}, {"retry", true}});
         },
         newCapture(),
         {{"status", "rejected"}, {"reason", "busy"}, {"retry", true}}},
        {"a screenshot whose files are not stored asks to be sent again",
         [&] { exchange(second, {newCapture()}); },
         {{"table", "capture_images"},
          {"id", "40000000-0000-4000-8000-000000000001"},
          {"base_version", 0},
          {"patch", {{"capture_id", captureID}, {"original_sha256", std::string(64, 'a')}}}},
         {{"status", "rejected"}, {"retry", true}}},
        {"a new capture outside the user's workspaces is refused for good",
         [] {},
         captureRecord({{"workspace_id", "10000000-0000-4000-8000-00000000ffff"}}),
         {{"status", "rejected"}, {"retry", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset service, and both clients get tokens issued after that
        // reset before the case's set-up runs.
        service.control("reset");
        first.setToken(service.issueToken());
        second.setToken(service.issueToken());
        c.before();
        const auto reply = exchange(first, {c.change});
        // One pushed change must give exactly one result.
        ASSERT_EQ(reply.at("results").size(), 1u) << reply.dump();
        const auto& result = reply.at("results").at(0);
        EXPECT_EQ(result.at("id"), c.change.at("id"));
        for (const auto& [key, value] : c.expected.items())
            EXPECT_EQ(result.value(key, json()), value) << key << " in " << result.dump();
    }
}

TEST_F(SyncServiceExchange, AConflictLeavesBothTextsOnEveryDevice) {
    // The first client creates at version 1 and edits the note to version 2; the second client's
    // note edit is still based on version 1.
    exchange(first, {newCapture()});
    exchange(first, {captureRecord({{"note", "Größe springt, seit 2.1"}}, 1)});
    const auto reply = exchange(second, {captureRecord({{"note", "Größe stimmt nicht"}}, 1)});
    EXPECT_EQ(reply.at("results").at(0).at("status"), "merged");

    const auto seenBySender = pulled(reply, "captures");
    ASSERT_TRUE(seenBySender.count(captureID)) << "the merged row goes back to its sender";
    EXPECT_EQ(seenBySender.at(captureID).at("note"), "Größe springt, seit 2.1");
    // Each device pulls exactly one conflict comment, whose body keeps the second client's losing
    // text after the field name.
    for (auto* client : {&first, &second}) {
        const auto comments = pulled(exchange(*client, {}), "comments");
        ASSERT_EQ(comments.size(), 1u);
        const auto& comment = comments.begin()->second;
        EXPECT_EQ(comment.at("kind"), "conflict");
        EXPECT_EQ(comment.at("capture_id"), captureID);
        EXPECT_EQ(comment.at("body"), "note: Größe stimmt nicht") << "kept as written";
    }
}

TEST_F(SyncServiceExchange, ARowOthersChangedTooComesBackToItsSender) {
    exchange(first, {newCapture()});
    // The cursor after the second client's first pull, so later pulls from it see only what
    // changed since.
    const auto cursor = exchange(second, {}).at("cursor").get<std::int64_t>();
    // The first client changes the status, taking the row to version 2.
    exchange(first, {captureRecord({{"status", "done"}}, 1)});
    // Another field, so no conflict: the sender only learns the status from the pulled row.
    const auto reply = exchange(second, {captureRecord({{"note", "edited"}}, 1)}, cursor);
    EXPECT_EQ(reply.at("results").at(0).at("status"), "applied");
    const auto rows = pulled(reply, "captures");
    ASSERT_TRUE(rows.count(captureID));
    EXPECT_EQ(rows.at(captureID).at("status"), "done");
    EXPECT_EQ(rows.at(captureID).at("note"), "edited");

    // Based on version 3, this edit makes version 4; nobody else changed the row since the cursor,
    // so nothing comes back.
    const auto alone = exchange(second, {captureRecord({{"note", "again"}}, 3)},
                                reply.at("cursor").get<std::int64_t>());
    EXPECT_TRUE(pulled(alone, "captures").empty()) << "a row only its sender changed stays home";

    // A push whose every field conflicts changes nothing: the row keeps its version and is not
    // sent again, so its sender learns the values that stood only from what it pulled before.
    const auto stale = exchange(second, {captureRecord({{"note", "stale"}}, 1)},
                                alone.at("cursor").get<std::int64_t>());
    // The note conflicts with the second client's own later edits, so the version stays at 4.
    EXPECT_EQ(stale.at("results").at(0).at("version"), 4);
    EXPECT_TRUE(pulled(stale, "captures").empty());
}

TEST_F(SyncServiceExchange, PagesFollowTheCursorAndDeletionsReachTheOtherDevice) {
    // Five new captures with a page size of 2 take at least three pages; the loop allows ten.
    service.configure({{"page_size", 2}});
    std::vector<json> changes;
    for (int i = 0; i < 5; ++i) {
        auto record = newCapture("capture " + std::to_string(i));
        // The ids differ in their last digit, so each of the five is a distinct row.
        record["id"] = "20000000-0000-4000-8000-00000000010" + std::to_string(i);
        changes.push_back(record);
    }
    exchange(first, changes);

    std::vector<std::string> seen;
    std::int64_t cursor = 0;
    for (int page = 0; page < 10; ++page) {
        const auto reply = exchange(second, {}, cursor);
        for (const auto& [id, row] : pulled(reply, "captures"))
            seen.push_back(id);
        EXPECT_LE(reply.at("changes").size(), 2u);
        cursor = reply.at("cursor").get<std::int64_t>();
        // The reply's "more" flag ends the paging; the cursor from the last page is kept for the
        // deletion check.
        if (!reply.at("more").get<bool>())
            break;
    }
    EXPECT_EQ(seen.size(), 5u);

    const auto deleted = changes.at(0).at("id");
    // A delete record carries "delete" instead of a patch, based on the version 1 every capture
    // has.
    const auto result = exchange(
        first, {{{"table", "captures"}, {"id", deleted}, {"base_version", 1}, {"delete", true}}});
    EXPECT_EQ(result.at("results").at(0).at("status"), "applied");
    // Pulling from the last paging cursor gives only the deleted row, which arrives as a row whose
    // "deleted_at" is a string.
    const auto rows = pulled(exchange(second, {}, cursor), "captures");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows.at(deleted).at("deleted_at").is_string());
}
