/*
 * Exercises CaptureStore's tag and comment handling on top of BoardFixture, which provides the
 * store, a notifier that counts notifications, and helpers for adding captures and reading rows
 * and pending marks. Tags change through setTags, replaceTags and changeTags, which differ in
 * whether they mark the capture pending and whether they notify. Comments go through addComment,
 * whose stored sync state and labels depend on the capture, on sync-meta values and on the comment
 * itself. The helpers here read a capture's tag names straight from SQL and build comments with
 * fixed defaults.
 */
#include "BoardFixture.h"

using namespace tavro;
using namespace tavro::test;

namespace {

struct TagsAndCommentsTest : BoardFixture {
    // Sorted by name, so tests compare the stored tag set without depending on insertion order.
    std::vector<std::string> tagNames(const std::string& captureID) {
        std::vector<std::string> out;
        for (const auto& row : store.db().query("SELECT t.name FROM tags t JOIN capture_tags ct "
                                                "ON ct.tag_id = t.id WHERE ct.capture_id = ? "
                                                "ORDER BY t.name;",
                                                {captureID}))
            out.push_back(*row.string("name"));
        return out;
    }

    // The body is derived from the id so that stored text can be traced back to the call that
    // wrote it.
    static Comment comment(const std::string& id, const std::string& captureID, Seconds at = 10) {
        Comment c;
        c.id = id;
        c.captureID = captureID;
        c.author = "you";
        c.body = "body of " + id;
        c.createdAt = at;
        c.kind = "comment";
        return c;
    }
};

} // namespace

// Trimming, lower-casing, dropping empties and removing duplicates turn " Login ", "login", "" and
// "UI" into login and ui.
TEST_F(TagsAndCommentsTest, TagsAreReplacedAsANormalisedSet) {
    addCapture("c1", "w1");
    addCapture("c2");
    store.setTags({" Login ", "login", "", "UI"}, "c1");
    EXPECT_EQ(tagNames("c1"), (std::vector<std::string>{"login", "ui"}));
    // c1 belongs to workspace w1, so the change is marked pending under tags and updated_at takes
    // the fixture's clock.
    EXPECT_EQ(pending("captures", "c1"), marks({"tags"}));
    EXPECT_EQ(row("captures", "c1").date("updated_at"), 1);

    store.setTags({"LOGIN", "crash"}, "c2");
    EXPECT_EQ(tagNames("c2"), (std::vector<std::string>{"crash", "login"}));
    EXPECT_EQ(store.db().query("SELECT id FROM tags;").size(), 3u) << "login is shared";
    // c2 has no workspace, so its tags are saved but nothing is marked for pushing.
    EXPECT_TRUE(pending("captures", "c2").is_null());

    store.db().execute("UPDATE captures SET pending = NULL;");
    store.setTags({}, "c1");
    EXPECT_TRUE(tagNames("c1").empty());
    EXPECT_EQ(pending("captures", "c1"), marks({"tags"}));
    EXPECT_EQ(store.db().query("SELECT id FROM tags;").size(), 3u) << "unused tags stay";
    // An empty list removes all of c1's tags; each of the three setTags calls notified once.
    EXPECT_EQ(notifier->count, 3);

    store.db().execute("UPDATE captures SET pending = NULL;");
    // replaceTags changes the set but neither marks the capture pending nor notifies.
    store.replaceTags({"Server"}, "c1");
    EXPECT_EQ(tagNames("c1"), std::vector<std::string>{"server"});
    EXPECT_TRUE(pending("captures", "c1").is_null());
    EXPECT_EQ(notifier->count, 3);

    // A change on the tags held is pushed and heard once; one that changes nothing is neither.
    store.changeTags({{"x"}, {}}, "c1");
    EXPECT_EQ(pending("captures", "c1"), marks({"tags"}));
    EXPECT_EQ(notifier->count, 4);
    store.db().execute("UPDATE captures SET pending = NULL;");
    store.changeTags({{"x"}, {"gone"}}, "c1");
    EXPECT_TRUE(pending("captures", "c1").is_null());
    EXPECT_EQ(notifier->count, 4);
}

// The trigger refuses "bad" after "a" has already been inserted, so the old tags survive only if
// the whole replacement rolls back as one transaction; the failed call adds no notification.
TEST_F(TagsAndCommentsTest, AFailedReplacementKeepsTheOldTags) {
    addCapture("c");
    store.setTags({"kept"}, "c");
    store.db().executeRaw("CREATE TRIGGER refuse BEFORE INSERT ON tags WHEN NEW.name = 'bad' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_THROW(store.setTags({"a", "bad"}, "c"), DatabaseError);
    EXPECT_EQ(tagNames("c"), std::vector<std::string>{"kept"});
    EXPECT_EQ(notifier->count, 1);
}

TEST_F(TagsAndCommentsTest, AgentCommentsAreLabelledWithTheUser) {
    addCapture("c");
    // Each case gives a label, the user_name sync value and the actorLabel expected after storing.
    struct Case {
        bool isAgent;
        std::optional<std::string> label;
        std::optional<std::string> userName;
        std::optional<std::string> stored;
    };
    // An agent comment without a label gets the author and user name joined by a middle dot, or
    // the author alone when no user name is set; a given label is kept as is, and a non-agent
    // comment gets none.
    const std::vector<Case> cases{
        {true, std::nullopt, "Ada", "Claude · Ada"},
        {true, std::nullopt, std::nullopt, "Claude"},
        {true, "Cursor for Ada", "Ada", "Cursor for Ada"},
        {false, std::nullopt, "Ada", std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        store.setSyncMeta("user_name", c.userName);
        auto given = comment("k" + std::to_string(n++), "c");
        given.author = "Claude";
        given.isAgent = c.isAgent;
        given.actorLabel = c.label;
        store.addComment(given);
        EXPECT_EQ(store.comments("c").back().actorLabel, c.stored) << given.id;
    }
}

// Only the comment on the capture with workspace w1 and a false third argument waits as
// pendingPush; the others stay local. The author id comes from the user_id sync value in every
// case.
TEST_F(TagsAndCommentsTest, CommentsOnSharedCapturesWaitToBePushed) {
    addCapture("shared", "w1");
    addCapture("local");
    addCapture("kept-here", "w1", true);
    store.setSyncMeta("user_id", "u1");
    for (auto id : {"shared", "local", "kept-here"})
        store.addComment(comment(std::string("k-") + id, id));
    EXPECT_EQ(store.comments("shared").front().syncState, SyncState::pendingPush);
    EXPECT_EQ(store.comments("local").front().syncState, SyncState::local);
    EXPECT_EQ(store.comments("kept-here").front().syncState, SyncState::local);
    EXPECT_EQ(store.comments("local").front().authorID, "u1");

    // A comment arriving already synced keeps that state; the count of 4 means each addComment
    // notified once.
    auto synced = comment("from-server", "shared");
    synced.syncState = SyncState::synced;
    store.addComment(synced);
    EXPECT_EQ(store.comments("shared").back().syncState, SyncState::synced);
    EXPECT_EQ(notifier->count, 4);
}

// Listing orders comments by created_at, so early (5) comes before k (20). Re-adding k keeps the
// first body yet raises updated_at without setting dirty and notifies again, making three. A
// comment on a missing capture throws and does not notify.
TEST_F(TagsAndCommentsTest, AKnownCommentIdKeepsTheFirstButStillTouchesTheCapture) {
    addCapture("c");
    store.addComment(comment("k", "c", 20));
    store.addComment(comment("early", "c", 5));
    store.db().execute("UPDATE captures SET updated_at = 1;");
    auto again = comment("k", "c", 30);
    again.body = "changed";
    store.addComment(again);

    auto list = store.comments("c");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "early");
    EXPECT_EQ(list[1].body, "body of k");
    EXPECT_GT(*row("captures", "c").date("updated_at"), 1);
    EXPECT_FALSE(row("captures", "c").boolValue("dirty"));
    EXPECT_EQ(notifier->count, 3);
    EXPECT_THROW(store.addComment(comment("orphan", "no-such-capture")), DatabaseError);
    EXPECT_EQ(notifier->count, 3);
}

// An empty Row yields default text fields, local sync state and a newly made 36-character id.
TEST_F(TagsAndCommentsTest, DecodingFallsBackToDefaults) {
    auto bare = CaptureStore::decodeComment(Row());
    EXPECT_EQ(bare.author, "unknown");
    EXPECT_EQ(bare.kind, "comment");
    EXPECT_EQ(bare.captureID, "");
    EXPECT_EQ(bare.syncState, SyncState::local);
    EXPECT_EQ(bare.id.size(), 36u);
}
