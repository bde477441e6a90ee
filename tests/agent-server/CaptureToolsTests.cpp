/*
 * Tests for the tools that change a capture: claim, comment, resolve, reopen and update, run
 * against the AgentBoard fixture. Each test calls a tool, then checks the reply text together with
 * the stored capture, comments, tags, groups and activity history. SQLite triggers created
 * mid-test play other programs writing in between or writes that fail. They show that a call is
 * one transaction that either lands whole or leaves nothing behind. Later tests cover text limits,
 * control characters in names, and a note sent by the agent being merged with the user's edits
 * since the agent's last read on that connection.
 */
#include "AgentBoard.h"
#include "model/TextLimits.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Fixture adding a reader that flattens a capture's activity into "kind|detail|actor" lines, in
// the order the store returns them.
struct CaptureToolsTest : AgentBoard {
    std::vector<std::string> history(const std::string& id) {
        std::vector<std::string> lines;
        for (const auto& event : store->activity(id))
            lines.push_back(event.kind + "|" + event.detail + "|" + event.actor);
        return lines;
    }
};

} // namespace

// A claim by cursor moves the capture to IN-PROGRESS. A claim without an agent then acts as claude
// and warns that cursor held it. Claiming again as the same agent gives no warning, and claimedAt
// does not move back.
TEST_F(CaptureToolsTest, ClaimMovesOpenToInProgressAndWarnsAboutAnotherClaimer) {
    auto open = add(1, "Open one");
    EXPECT_EQ(text("claim_capture", {{"id", "c0000001"}, {"agent", "cursor"}}),
              "Claimed [c0000001] \u201COpen one\u201D as cursor. Status is now IN-PROGRESS.");
    EXPECT_EQ(text("claim_capture", {{"id", "c0000001"}}),
              "Heads up: cursor already claimed this. Claiming for claude anyway.\n"
              "Claimed [c0000001] \u201COpen one\u201D as claude. Status is now IN-PROGRESS.");
    auto first = store->capture(open.id)->claimedAt;
    EXPECT_EQ(text("claim_capture", {{"id", "c0000001"}}),
              "Claimed [c0000001] \u201COpen one\u201D as claude. Status is now IN-PROGRESS.");
    EXPECT_GE(store->capture(open.id)->claimedAt, first);
    EXPECT_EQ(store->capture(open.id)->claimedBy, "claude");

    // An empty title is shown as "Untitled issue". Claiming a resolved capture leaves it RESOLVED.
    auto resolved = add(2, "");
    store->resolve(resolved.id, std::nullopt, "you");
    EXPECT_EQ(text("claim_capture", {{"id", resolved.id}}),
              "Claimed [c0000002] \u201CUntitled issue\u201D as claude. Status is now RESOLVED.");
}

TEST_F(CaptureToolsTest, CommentsAreTrimmedAgentComments) {
    auto capture = add(1, "Title");
    // A body of whitespace alone counts as missing, and a non-string body is an error.
    EXPECT_EQ(text("comment_on_capture", {{"body", " \n\t "}}),
              "Missing required parameter `body`.");
    EXPECT_TRUE(call("comment_on_capture", {{"body", 5}, {"id", capture.id}}).isError);
    // The notifier count is reset so the check below sees only this comment's notification.
    notifier->count = 0;
    EXPECT_EQ(text("comment_on_capture", {{"id", capture.id}, {"body", "\n\n  Root cause: x\n\n"}}),
              "Comment added to [c0000001] \u201CTitle\u201D as claude.");
    auto comments = store->comments(capture.id);
    ASSERT_EQ(comments.size(), 1u);
    // Blank lines and spaces around the body are trimmed before it is stored, and the comment is
    // marked as an agent's.
    EXPECT_EQ(comments[0].body, "Root cause: x");
    EXPECT_EQ(comments[0].author, "claude");
    EXPECT_TRUE(comments[0].isAgent);
    EXPECT_EQ(comments[0].kind, "comment");
    EXPECT_EQ(history(capture.id).back(), "commented||claude");
    EXPECT_GE(notifier->count, 1);
}

// The reference is stored exactly as given, spaces included. The optional comment is written
// before the capture is resolved, so its time is no later than resolvedAt.
TEST_F(CaptureToolsTest, ResolveStoresTheReferenceAsGivenAndTheCommentFirst) {
    auto capture = add(1, "Title");
    EXPECT_EQ(
        text("resolve_capture",
             {{"id", capture.id}, {"reference", "abc123"}, {"comment", "Fixed in the layout"}}),
        "Resolved [c0000001] \u201CTitle\u201D. Reference: abc123");
    auto resolved = *store->capture(capture.id);
    EXPECT_EQ(resolved.status, CaptureStatus::resolved);
    EXPECT_EQ(resolved.resolutionRef, "abc123");
    auto comments = store->comments(capture.id);
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_LE(comments[0].createdAt, *resolved.resolvedAt);
    EXPECT_EQ(history(capture.id).back(), "resolved|abc123|claude");

    EXPECT_EQ(text("resolve_capture", {{"id", capture.id}, {"reference", "  "}}),
              "Resolved [c0000001] \u201CTitle\u201D. Reference:   ");
    EXPECT_EQ(store->capture(capture.id)->resolutionRef, "  ");
    // An empty reference and an empty comment mean none: the reference is cleared and no second
    // comment is added.
    EXPECT_EQ(text("resolve_capture", {{"id", capture.id}, {"reference", ""}, {"comment", ""}}),
              "Resolved [c0000001] \u201CTitle\u201D.");
    EXPECT_EQ(store->capture(capture.id)->resolutionRef, std::nullopt);
    EXPECT_EQ(store->comments(capture.id).size(), 1u);
}

// Reopen works from each status, open included, and always answers OPEN. It clears the claim,
// records the change from the old status, and stores the comment.
TEST_F(CaptureToolsTest, ReopenAlwaysAnswersOpenAndClearsTheClaim) {
    struct Case {
        CaptureStatus from;
        std::string detail;
    };
    const Case cases[] = {{CaptureStatus::open, "Open \u2192 Open"},
                          {CaptureStatus::inProgress, "In Progress \u2192 Open"},
                          {CaptureStatus::resolved, "Resolved \u2192 Open"},
                          {CaptureStatus::archived, "Archived \u2192 Open"}};
    int n = 0;
    for (const auto& c : cases) {
        auto capture = add(++n, "Title");
        // The claim is set before the status so the check below can see reopening clear it.
        store->claim(capture.id, "cursor");
        store->setStatus(capture.id, c.from, "you");
        EXPECT_EQ(text("reopen_capture", {{"id", capture.id}, {"comment", "Did not hold"}}),
                  "Reopened [" + capture.id.substr(0, 8) +
                      "] \u201CTitle\u201D. Status is now OPEN.");
        auto reopened = *store->capture(capture.id);
        EXPECT_EQ(reopened.status, CaptureStatus::open);
        EXPECT_EQ(reopened.claimedBy, std::nullopt);
        EXPECT_EQ(history(capture.id).back(), "status_changed|" + c.detail + "|claude");
        EXPECT_EQ(store->comments(capture.id).at(0).body, "Did not hold");
    }
}

// Each argument set only repeats what the capture already holds. The update must report nothing to
// change and leave the row exactly as it was.
TEST_F(CaptureToolsTest, UpdateWithNothingNewWritesNothing) {
    auto capture = add(1, "Title");
    store->setTags({"ui", "bug"}, capture.id);
    change(capture.id, [](Capture& c) { c.workspaceID = "w1"; });
    // Sync bookkeeping is reset first, so any write at all, even one that marks the row dirty,
    // would show in the comparison with `before`.
    store->db().execute("UPDATE captures SET pending = NULL, dirty = 0, sync_state = 'synced';");
    const auto before = *store->capture(capture.id);
    // Tags compare after trimming, lowercasing and removing duplicates, so {"Bug", " ui", "ui"}
    // equals the stored {"ui", "bug"}. A null priority or tags, an empty group, and the agent
    // alone change nothing.
    for (const JSON& arguments : {JSON{{"id", capture.id}, {"agent", "cursor"}},
                                  JSON{{"id", capture.id}, {"priority", nullptr}},
                                  JSON{{"id", capture.id}, {"tags", {"Bug", " ui", "ui"}}},
                                  JSON{{"id", capture.id},
                                       {"priority", "normal"},
                                       {"note", "Title"},
                                       {"status", "open"},
                                       {"group", ""},
                                       {"tags", nullptr}}}) {
        EXPECT_EQ(text("update_capture", arguments),
                  "Nothing to change on [c0000001] \u2014 the values already match.");
        EXPECT_EQ(*store->capture(capture.id), before) << arguments;
    }
    // The capture's history still holds only its creation entry.
    EXPECT_EQ(history(capture.id).size(), 1u); // "created" alone
}

// The fields are listed in a fixed order (note, priority, group, status, tags), whatever order the
// arguments come in. An emptied note is named without a value. Tags are trimmed, lowercased,
// deduplicated and sorted, so {" UI ", "ui", "Layout"} becomes "layout", "ui".
TEST_F(CaptureToolsTest, UpdateChangesFieldsInItsFixedOrder) {
    auto capture = add(1, "Title");
    EXPECT_EQ(text("update_capture", {{"id", capture.id},
                                      {"tags", {" UI ", "ui", "Layout"}},
                                      {"status", "resolved"},
                                      {"group", "Checkout Flow"},
                                      {"priority", "high"},
                                      {"note", ""}}),
              "Updated [c0000001]: note, priority \u2192 High, group \u2192 Checkout Flow, status "
              "\u2192 Resolved, tags \u2192 \"layout\", \"ui\".");
    auto updated = *store->capture(capture.id);
    EXPECT_EQ(updated.note, "");
    EXPECT_EQ(updated.priority, CapturePriority::high);
    EXPECT_EQ(updated.status, CaptureStatus::resolved);
    EXPECT_EQ(store->tags(capture.id), (std::vector<std::string>{"layout", "ui"}));
    auto group = store->group(*updated.groupID);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->name, "Checkout Flow");
    EXPECT_EQ(group->colorHex, "#6E7BF2");
    auto events = history(capture.id);
    ASSERT_GE(events.size(), 3u);
    // The status change is recorded as its own entry just before the summary entry.
    EXPECT_EQ(events[events.size() - 2], "status_changed|Open \u2192 Resolved|claude");
    EXPECT_EQ(events.back(),
              "updated|note, priority \u2192 High, group \u2192 Checkout Flow, status \u2192 "
              "Resolved, tags \u2192 \"layout\", \"ui\"|claude");

    // An empty tags array clears them and is shown as "(none)".
    EXPECT_EQ(text("update_capture", {{"id", capture.id}, {"tags", JSON::array()}}),
              "Updated [c0000001]: tags \u2192 (none).");
    EXPECT_TRUE(store->tags(capture.id).empty());
}

// Group names match without regard to case. The first spelling stays, and the second capture joins
// the same group instead of making a new one.
TEST_F(CaptureToolsTest, UpdateFindsGroupsWithoutRegardToCaseAndMakesEachNameOnce) {
    auto first = add(1, "One");
    auto second = add(2, "Two");
    EXPECT_EQ(text("update_capture", {{"id", first.id}, {"group", "design panel"}}),
              "Updated [c0000001]: group \u2192 design panel.");
    EXPECT_EQ(text("update_capture", {{"id", second.id}, {"group", "Design Panel"}}),
              "Updated [c0000002]: group \u2192 design panel.");
    EXPECT_EQ(store->capture(first.id)->groupID, store->capture(second.id)->groupID);
    EXPECT_EQ(store->groups().size(), 1u);

    // With a default workspace the new group is filed there; the next call still finds it.
    store->setSyncMeta("default_workspace_id", "w1");
    auto third = add(3, "Three");
    auto fourth = add(4, "Four");
    // With a default workspace set, the group made for the third capture is found again for the
    // fourth, so only one more group exists.
    EXPECT_EQ(text("update_capture", {{"id", third.id}, {"group", "arabic mode"}}),
              "Updated [c0000003]: group \u2192 arabic mode.");
    EXPECT_EQ(text("update_capture", {{"id", fourth.id}, {"group", "arabic mode"}}),
              "Updated [c0000004]: group \u2192 arabic mode.");
    EXPECT_EQ(store->capture(third.id)->groupID, store->capture(fourth.id)->groupID);
    EXPECT_EQ(store->groups().size(), 2u);
}

// The trigger fires when the update inserts its new group, changing url and priority behind the
// tool's back. Because the tool writes only the fields it changes, both concurrent changes survive
// next to the new note and group.
TEST_F(CaptureToolsTest, UpdateWritesOnlyItsOwnChangesOverConcurrentOnes) {
    // A new group is written after the tool has read the capture and before it rewrites it; a
    // trigger on that insert stands in for another program changing the capture in between.
    auto capture = add(1, "Title");
    store->db().executeRaw("CREATE TRIGGER other_program AFTER INSERT ON groups BEGIN "
                           "UPDATE captures SET url = 'https://changed.example', priority = 'low' "
                           "WHERE id = '" +
                           capture.id + "'; END;");
    EXPECT_EQ(text("update_capture", {{"id", "c0000001"}, {"note", "New note"}, {"group", "ui"}}),
              "Updated [c0000001]: note, group \u2192 ui.");
    auto updated = *store->capture(capture.id);
    EXPECT_EQ(updated.note, "New note");
    EXPECT_TRUE(updated.groupID);
    EXPECT_EQ(updated.url, "https://changed.example");
    EXPECT_EQ(updated.priority, CapturePriority::low);
}

// Here the trigger marks the capture deleted in between, so the update fails instead of restoring
// the row.
TEST_F(CaptureToolsTest, UpdateDoesNotBringBackACaptureDeletedMeanwhile) {
    auto capture = add(1, "Title");
    store->db().executeRaw("CREATE TRIGGER other_program AFTER INSERT ON groups BEGIN "
                           "UPDATE captures SET deleted_at = 1 WHERE id = '" +
                           capture.id + "'; END;");
    auto result = call("update_capture", {{"id", "c0000001"}, {"note", "New"}, {"group", "ui"}});
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(result.content.at(0)["text"], "Capture " + capture.id + " no longer exists.");
    // The trigger's deletion is rolled back with the rest, so the capture reads back exactly as it
    // was added.
    EXPECT_EQ(store->rawCapture(capture.id)->note, "Title");
    // The failed call leaves nothing behind: not the group, nor what was done in its wake.
    EXPECT_TRUE(store->groups().empty());
    EXPECT_EQ(*store->capture(capture.id), capture);
}

// A call that changes the board is one transaction: when its last write fails, none of the
// writes before it stays, and the reply says what failed in plain words.
TEST_F(CaptureToolsTest, ACallWhoseLastWriteFailsChangesNothingAndSaysSo) {
    struct Case {
        std::string tool;
        JSON arguments;   // besides the id
        std::string kind; // of the history entry the call records last
    };
    const std::vector<Case> cases = {
        {"claim_capture", JSON::object(), "claimed"},
        {"comment_on_capture", {{"body", "Looked"}}, "commented"},
        {"resolve_capture", {{"comment", "Fixed it"}, {"reference", "abc123"}}, "resolved"},
        {"reopen_capture", {{"comment", "Not fixed"}}, "status_changed"},
        {"update_capture",
         {{"note", "New"},
          {"priority", "high"},
          {"group", "Fresh group"},
          {"status", "resolved"},
          {"tags", {"ui", "login"}}},
         "updated"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        const auto capture = add(++n, "Title");
        const auto groups = store->groups();
        const auto history = store->activity(capture.id);
        JSON arguments = c.arguments;
        arguments["id"] = capture.id;
        // The trigger matches only the last entry's kind, so the writes before it run first and
        // have to be undone.
        store->db().executeRaw("CREATE TRIGGER fail_last BEFORE INSERT ON activity WHEN "
                               "NEW.kind = '" +
                               c.kind +
                               "' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); "
                               "END;");
        const auto result = call(c.tool, arguments);
        EXPECT_TRUE(result.isError);
        EXPECT_EQ(result.content.at(0)["text"],
                  "Tavro failed to run " + c.tool +
                      ": The disk is full. Free some space, then try again. Nothing was changed.");
        EXPECT_EQ(*store->rawCapture(capture.id), capture);
        EXPECT_EQ(store->groups(), groups);
        EXPECT_TRUE(store->tags(capture.id).empty());
        EXPECT_TRUE(store->comments(capture.id).empty());
        EXPECT_EQ(store->activity(capture.id), history);

        // Once the trigger is dropped, the same arguments succeed, so the failure came from the
        // trigger alone.
        store->db().executeRaw("DROP TRIGGER fail_last;");
        EXPECT_FALSE(call(c.tool, arguments).isError) << "the same call again lands";
        EXPECT_EQ(store->activity(capture.id).back().kind, c.kind);
    }
}

// An archived group keeps its name: a group of that name cannot be made, and saying so must not
// come as a database error.
TEST_F(CaptureToolsTest, UpdateNamingAnArchivedGroupChangesNothing) {
    struct Case {
        std::optional<std::string> defaultWorkspace;
        std::string group;
        std::string asked;
    };
    const Case cases[] = {
        {std::nullopt, "Design", "Design"},
        {std::nullopt, "Design", "design"},
        {"w1", "Layout", "Layout"},
        {"w1", "Layout", "LAYOUT"},
    };
    auto capture = add(1, "Title");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        store->setSyncMeta("default_workspace_id", c.defaultWorkspace);
        store->upsertGroup(CaptureGroup{.id = "g-" + c.group,
                                        .name = c.group,
                                        .colorHex = "#6E7BF2",
                                        .createdAt = T,
                                        .updatedAt = T,
                                        .workspaceID = c.defaultWorkspace});
        // The group is archived directly in SQL after it is upserted.
        store->db().execute("UPDATE groups SET archived_at = 1 WHERE id = ?;", {"g-" + c.group});
        const auto before = *store->capture(capture.id);
        const auto groups = store->db().query("SELECT id FROM groups;").size();
        auto result =
            call("update_capture",
                 {{"id", capture.id}, {"note", "New"}, {"group", c.asked}, {"tags", {"x"}}});
        EXPECT_TRUE(result.isError);
        EXPECT_EQ(result.content.at(0)["text"], "The group \u201C" + c.group +
                                                    "\u201D is archived, so nothing was changed. "
                                                    "Pass another group name.");
        EXPECT_EQ(*store->capture(capture.id), before);
        EXPECT_TRUE(store->tags(capture.id).empty());
        EXPECT_EQ(store->db().query("SELECT id FROM groups;").size(), groups);
    }
}

// A reply that says a text was added means all of it, U+0000 and what follows included.
TEST_F(CaptureToolsTest, TextsHoldingANulAreStoredWhole) {
    using namespace std::string_literals;
    auto capture = add(1, "Title");
    const auto body = "before\0after"s;
    EXPECT_EQ(text("comment_on_capture", {{"id", capture.id}, {"body", body}}),
              "Comment added to [c0000001] \u201CTitle\u201D as claude.");
    EXPECT_EQ(store->comments(capture.id).at(0).body, body);
    const auto note = "Title\nline\0rest"s;
    EXPECT_EQ(text("update_capture", {{"id", capture.id}, {"note", note}}),
              "Updated [c0000001]: note.");
    EXPECT_EQ(store->capture(capture.id)->note, note);
}

// Each tool writes the comment and then a second row, and the trigger makes that second write
// fail. The comment must go with it. Once the trigger is dropped, the call stores exactly one
// comment.
TEST_F(CaptureToolsTest, ACommentWithAFailedSecondWriteIsNotStored) {
    struct Case {
        std::string tool;
        std::string trigger; // makes the write after the comment fail
    };
    const std::vector<Case> cases = {
        {"comment_on_capture", "BEFORE INSERT ON activity"},
        {"resolve_capture", "BEFORE UPDATE ON captures"},
        {"reopen_capture", "BEFORE UPDATE ON captures"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        auto capture = add(++n, "Title");
        store->db().executeRaw("CREATE TRIGGER fail_second " + c.trigger +
                               " BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
        const JSON arguments = {{"id", capture.id},
                                {c.tool == "comment_on_capture" ? "body" : "comment", "Looked"}};
        EXPECT_TRUE(call(c.tool, arguments).isError);
        EXPECT_TRUE(store->comments(capture.id).empty());
        store->db().executeRaw("DROP TRIGGER fail_second;");
        EXPECT_FALSE(call(c.tool, arguments).isError);
        EXPECT_EQ(store->comments(capture.id).size(), 1u);
    }
}

// Each case exceeds one limit by one unit. The é case counts characters, not UTF-8 bytes, since
// each é is two bytes. Every case must be refused and leave the capture, comments, tags and
// history untouched.
TEST_F(CaptureToolsTest, OverlongTextsAreRefusedAndNothingIsStored) {
    auto capture = add(1, "Title");
    const auto history = store->activity(capture.id);
    const JSON id = capture.id;
    auto repeated = [](const std::string& unit, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i)
            out += unit;
        return out;
    };
    std::vector<std::string> manyTags;
    // 101 tags, one more than a capture takes.
    for (int i = 0; i < 101; ++i)
        manyTags.push_back("t" + std::to_string(i));
    struct Case {
        std::string tool;
        JSON arguments;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {"comment_on_capture",
         {{"id", id}, {"body", repeated("a", 20'001)}},
         "The comment is longer than 20,000 characters. Nothing was changed."},
        {"resolve_capture",
         {{"id", id}, {"comment", repeated("\u00e9", 20'001)}},
         "The comment is longer than 20,000 characters. Nothing was changed."},
        {"reopen_capture",
         {{"id", id}, {"comment", repeated("a", 20'001)}},
         "The comment is longer than 20,000 characters. Nothing was changed."},
        {"update_capture",
         {{"id", id}, {"note", repeated("n", 100'001)}, {"priority", "high"}},
         "The note is longer than 100,000 characters. Nothing was changed."},
        {"update_capture",
         {{"id", id}, {"group", repeated("g", 201)}},
         "The group name is longer than 200 characters. Nothing was changed."},
        {"update_capture",
         {{"id", id}, {"tags", {"ok", repeated("t", 101)}}},
         "A tag is longer than 100 characters. Nothing was changed."},
        {"update_capture",
         {{"id", id}, {"tags", manyTags}},
         "A capture takes at most 100 tags. Nothing was changed."},
    };
    for (const auto& c : cases) {
        auto result = call(c.tool, c.arguments);
        EXPECT_TRUE(result.isError) << c.reply;
        EXPECT_EQ(result.content.front().value("text", ""), c.reply);
    }
    // None of the refused calls wrote anything.
    EXPECT_EQ(*store->capture(capture.id), capture);
    EXPECT_TRUE(store->comments(capture.id).empty());
    EXPECT_TRUE(store->tags(capture.id).empty());
    EXPECT_EQ(store->activity(capture.id), history);

    // What a person writes at its longest is kept whole; combining marks count with their base.
    EXPECT_FALSE(
        call("comment_on_capture", {{"id", id}, {"body", repeated("e\u0301", 20'000)}}).isError);
    manyTags.pop_back();
    EXPECT_FALSE(call("update_capture", {{"id", id}, {"tags", manyTags}}).isError);
    EXPECT_EQ(store->tags(capture.id).size(), 100u);
}

// Escape sequences and direction overrides in a name would recolour a terminal or reverse the
// text around it wherever the name is shown: they are not stored, and the reply shows the name
// as stored.
TEST_F(CaptureToolsTest, NamesAreStoredWithoutControlCharacters) {
    auto first = add(1, "Title");
    auto second = add(2, "Other");
    EXPECT_EQ(text("update_capture", {{"id", first.id},
                                      {"group", "\x1B[31mDesign\x1B[0m\u202E\a"},
                                      {"tags", {"\x1B]0;x\aui", "Bug\u2066\x7F"}},
                                      {"agent", "\x1B[2Jcursor"}}),
              "Updated [c0000001]: group \u2192 Design, tags \u2192 \"bug\", \"ui\".");
    EXPECT_EQ(store->groups().at(0).name, "Design");
    EXPECT_EQ(store->tags(first.id), (std::vector<std::string>{"bug", "ui"}));
    EXPECT_EQ(store->activity(first.id).back().actor, "cursor");
    // After cleaning, "design" matches the existing group "Design", so no second group is made.
    EXPECT_EQ(text("update_capture", {{"id", second.id}, {"group", "design\x07"}}),
              "Updated [c0000002]: group \u2192 Design.");
    EXPECT_EQ(store->groups().size(), 1u);
    // A name made only of an escape sequence cleans to nothing, and the call reports nothing to
    // change.
    EXPECT_EQ(text("update_capture", {{"id", second.id}, {"group", "\x1B[0m"}}),
              "Nothing to change on [c0000002] \u2014 the values already match.");
}

// A group named with line breaks is made and found on one line: no agent can write lines into
// another agent's listing through a name.
TEST_F(CaptureToolsTest, GroupNamesAreOneLine) {
    auto first = add(1, "Title");
    auto second = add(2, "Other");
    EXPECT_EQ(text("update_capture", {{"id", first.id}, {"group", "Design\n[c0000009] OPEN x\n"}}),
              "Updated [c0000001]: group \u2192 Design [c0000009] OPEN x.");
    EXPECT_EQ(text("update_capture", {{"id", second.id}, {"group", "design [c0000009] open x"}}),
              "Updated [c0000002]: group \u2192 Design [c0000009] OPEN x.");
    ASSERT_EQ(store->groups().size(), 1u);
    EXPECT_EQ(store->groups()[0].name, "Design [c0000009] OPEN x");
    EXPECT_EQ(text("update_capture", {{"id", first.id}, {"group", "\n"}}),
              "Nothing to change on [c0000001] \u2014 the values already match.");
}

// An agent's note is a change from the note it last saw of the capture on this connection: the
// user's change since stays where the agent's does not meet it. Where it does, or where the note
// it saw is no longer held whole, nothing of the call is applied and it is asked to read again.
TEST_F(CaptureToolsTest, UpdateMakesTheAgentsNoteAChangeFromTheNoteItLastSaw) {
    // A server of its own, so the notes it remembers as read belong to this connection alone. ask
    // sends one JSON-RPC request and returns its result.
    TavroMCPServer server{-1, store, "claude"};
    const auto ask = [&](const std::string& method, const JSON& params) {
        return server.reply(JSONRPC::Request{JSON(1), method, params}).value()["result"];
    };
    const auto tool = [&](const std::string& name, const JSON& arguments) {
        return ask("tools/call", {{"name", name}, {"arguments", arguments}});
    };
    // Five characters under the note limit, so the edits in the fifth case cannot both fit.
    const std::string most(TextLimits::noteCharacters - 5, 'n');
    const std::string longest = repeated(family, TextLimits::noteCharacters);
    // How the agent saw the note, the note then and as the user left it, the agent's note, the note
    // stored (none where the call is refused), and how many of the longest notes were read after.
    using Case = std::tuple<std::string, std::string, std::string, std::string, std::string, int>;
    // The first three cases merge the agent's edit with the user's: "A " prefixed to "Pay twice",
    // or "\nB" appended to "A Pay", where the read was the agent's own update. Pay→Pad against
    // Pay→Pat meet on one character and are refused. Merging both edits in the fifth case would
    // give noteCharacters + 5 characters, and it is refused. In the last case, five longest notes
    // read afterwards leave the first read no longer held, and it is refused.
    const Case cases[] = {
        {"get_capture", "Pay", "Pay twice", "A Pay", "A Pay twice", 0},
        {"resources/read", "Pay", "Pay twice", "Now Pay", "Now Pay twice", 0},
        {"update_capture", "Pay", "A Pay", "Pay\nB", "A Pay\nB", 0},
        {"get_capture", "Pay", "Pad", "Pat", "", 0},
        {"get_capture", most, most + "typed", "agent" + most, "", 0},
        {"get_capture", "Pay", "Pay twice", "A Pay", "", 5},
    };
    int n = 0;
    for (const auto& [read, base, meanwhile, sent, stored, longNotesReadAfter] : cases) {
        const std::string id = add(++n, base).id;
        SCOPED_TRACE(n);
        if (read == "resources/read")
            ask(read, {{"uri", "tavro://capture/" + id}});
        else
            tool(read, read == "get_capture" ? JSON{{"id", id}} : JSON{{"id", id}, {"note", base}});
        for (int k = 0; k < longNotesReadAfter; ++k)
            tool("get_capture", {{"id", add(100 + ++n, longest).id}});
        // Plays the user changing the note after the agent's read.
        change(id, [&](Capture& capture) { capture.note = meanwhile; });
        const JSON reply =
            tool("update_capture", {{"id", id}, {"note", sent}, {"priority", "high"}});
        // An empty expected note marks a refused call, and a refused call changes the priority
        // too, not just the note.
        const bool refused = stored.empty();
        EXPECT_EQ(reply["isError"], refused);
        EXPECT_EQ(reply.dump().find("changed since you read it") != std::string::npos, refused);
        EXPECT_EQ(store->capture(id)->note, refused ? meanwhile : stored);
        EXPECT_EQ(store->capture(id)->priority,
                  refused ? CapturePriority::normal : CapturePriority::high);
    }
}

// An agent reads a capture, then more others than keep their text, six at a time: it still knows
// what it read. Its change from that read is refused, and the note sent back as read is none.
TEST_F(CaptureToolsTest, ACaptureReadBeforeManyOthersIsStillKnownAsRead) {
    const std::string id = add(1, "Pay").id;
    call("get_capture", {{"id", id}});
    store->db().transaction([&] {
        for (int n = 2; n < 10'030; n += 6)
            call("get_capture", {{"ids",
                                  {add(n, "A").id, add(n + 1, "B").id, add(n + 2, "C").id,
                                   add(n + 3, "D").id, add(n + 4, "E").id, add(n + 5, "F").id}}});
    });
    change(id, [](Capture& capture) { capture.note = "Pay twice"; });
    // An edit from the read note is refused, since what was read is no longer held whole.
    EXPECT_TRUE(call("update_capture", {{"id", id}, {"note", "Pay now"}}).isError);
    EXPECT_EQ(text("update_capture", {{"id", id}, {"note", "Pay"}}),
              "The note of [c0000001] changed since you read it, and yours is the note as you read "
              "it, so nothing was changed. Read it again with get_capture to see it as it is now.");
    EXPECT_EQ(store->capture(id)->note, "Pay twice");
}
