/*
 * Tests how the sync ledger removes what the server has dropped (one capture, one screenshot, a
 * group, a workspace, or the whole account on sign-out) and what each drop must leave behind. The
 * fixture builds synced captures with screenshot files on disk and with comments, activity and
 * tags, then calls a ledger drop and checks both the database rows and the files. Other cases
 * cover rows whose paths name nothing or point outside the library, a delete the database refuses,
 * captures the server never had, and the count of unsent changes a sign-out would lose.
 */
#include "SyncFixture.h"

#include <functional>

namespace fs = std::filesystem;
using namespace tavro;
using namespace tavro::test;

namespace {

// Builds on SyncFixture with helpers that create synced boards and check whole sets of files, so
// each test can compare the files before and after a drop.
struct ServerDropsTest : SyncFixture {
    // A synced workspace capture with screenshots on disk; the first one is marked up.
    std::vector<fs::path> addSynced(const std::string& id, int shots,
                                    const std::optional<std::string>& author = {},
                                    const std::optional<std::string>& group = {},
                                    const std::optional<std::string>& workspaceID = workspace) {
        // The author is written by a separate UPDATE after the row exists; an empty optional
        // stores NULL, which is how a test makes a capture with no author.
        addCapture(id, workspaceID, false, group);
        store.db().execute("UPDATE captures SET author_id = ? WHERE id = ?;", {author, id});
        std::vector<fs::path> files;
        for (int i = 0; i < shots; ++i) {
            // Screenshot ids are the capture id plus the index, e.g. "c1-0" and "c1-1"; later
            // tests rely on these ids, such as "shared-0" and "local-0".
            auto image = shot(id, id + "-" + std::to_string(i));
            // Only the first screenshot gets a marked-up copy, so two shots give two originals,
            // one marked copy and two thumbnails, which is the five files the first test asserts.
            if (i == 0)
                image.annotatedPath = "2026/01/" + image.id + "-marked.png";
            // Every file writeFiles puts on disk is collected, so a caller can check that they all
            // stay or all go.
            for (const auto& file : writeFiles(image))
                files.push_back(file);
            store.addImage(image);
        }
        // The screenshots and then the capture are marked synced with no pending mark, so they
        // look already shared with the server; tests that need unshared rows move them back
        // afterwards.
        store.db().execute("UPDATE capture_images SET sync_state = 'synced', pending = NULL "
                           "WHERE capture_id = ?;",
                           {id});
        setState("captures", id, "synced");
        return files;
    }

    // Fills each table that hangs off a capture: one synced comment, a local and a remote
    // "claimed" activity, and one tag. A capture drop must clear all of them, and a sign-out must
    // keep the local rows and lose the remote one.
    void addHistory(const std::string& captureID) {
        store.addComment({captureID + "-k",
                          captureID,
                          "you",
                          false,
                          "b",
                          1,
                          {},
                          {},
                          "comment",
                          SyncState::synced});
        store.recordActivity(captureID, "claimed", "", "you", captureID + "-local", 2);
        store.recordActivity(captureID, "claimed", "", "Ada", captureID + "-remote", 3, "p1", true);
        store.setTags({"ui"}, captureID);
    }

    // Returns true for an empty list, so a capture built with zero screenshots passes.
    static bool allExist(const std::vector<fs::path>& files) {
        for (const auto& file : files)
            if (!fs::exists(file))
                return false;
        return true;
    }

    // Also returns true for an empty list, so the two checks are not opposites when nothing was
    // written.
    static bool noneExist(const std::vector<fs::path>& files) {
        for (const auto& file : files)
            if (fs::exists(file))
                return false;
        return true;
    }
};

} // namespace

TEST_F(ServerDropsTest, DroppingACaptureRemovesItsRowsAndFiles) {
    auto files = addSynced("c1", 2);
    ASSERT_EQ(files.size(), 5u) << "two originals, one marked-up copy, two thumbnails";
    addHistory("c1");
    // A second capture whose files must survive, which shows the drop removes only what belongs to
    // c1.
    auto kept = addSynced("c2", 1);
    // The counter is reset after setup so the check below sees only what dropCapture posts, and
    // the drop must post nothing.
    notifier->count = 0;

    ledger.dropCapture("c1");
    EXPECT_TRUE(noneExist(files));
    EXPECT_TRUE(allExist(kept));
    EXPECT_FALSE(store.rawCapture("c1"));
    EXPECT_EQ(count("FROM capture_images WHERE capture_id = 'c1'"), 0);
    EXPECT_EQ(count("FROM comments WHERE capture_id = 'c1'"), 0);
    EXPECT_EQ(count("FROM activity WHERE capture_id = 'c1'"), 0);
    EXPECT_EQ(count("FROM capture_tags WHERE capture_id = 'c1'"), 0);
    // The shared captures and thumbs directories stay even after the files in them are removed.
    EXPECT_TRUE(fs::is_directory(library.root() / "captures"));
    EXPECT_TRUE(fs::is_directory(library.root() / "thumbs"));
    EXPECT_EQ(notifier->count, 0);

    // An unknown id must not throw; this line passes only if the call returns.
    ledger.dropCapture("no-such-capture");
}

TEST_F(ServerDropsTest, RowsNamingNoFileOrAPlaceOutsideRemoveNothing) {
    // A file just outside the library root, which the "../" paths below would reach if they were
    // followed.
    const fs::path outside = library.root().parent_path() / "victim.png";
    writeFile(outside, "not yours");
    // A real directory inside captures that one row names as its image, to check that a drop
    // deletes no directory.
    fs::create_directories(library.root() / "captures" / "2026");
    addCapture("c1", workspace);
    setState("captures", "c1", "synced");
    struct Paths {
        const char* image;
        std::optional<std::string> marked;
        std::optional<std::string> thumb;
    };
    // Four kinds of bad path: NULL, empty strings, relative and absolute paths that leave the
    // library, and paths that name a directory or the root itself (".").
    const Paths rows[] = {
        {"", std::nullopt, std::nullopt},
        {"", "", ""},
        {"../victim.png", "../../victim.png", outside.string()},
        {"2026", "2026/.", "."},
    };
    // The rows get ids i0 to i3, so i0 goes through dropImage and the rest through dropCapture.
    int n = 0;
    for (const auto& paths : rows)
        store.db().execute("INSERT INTO capture_images (id, capture_id, image_path, "
                           "annotated_path, thumb_path, created_at, sync_state) "
                           "VALUES (?, 'c1', ?, ?, ?, 1, 'synced');",
                           {"i" + std::to_string(n++), paths.image, paths.marked, paths.thumb});
    ledger.dropImage("i0");
    ledger.dropCapture("c1");
    // The outside file keeps its contents after both drops.
    EXPECT_EQ(readFile(outside), "not yours");
    EXPECT_TRUE(fs::is_directory(library.root() / "captures" / "2026"));
    EXPECT_TRUE(fs::is_directory(library.root() / "thumbs"));
    // The capture row still goes, although none of its rows named a file that could be removed.
    EXPECT_FALSE(store.rawCapture("c1"));
}

TEST_F(ServerDropsTest, DroppingAScreenshotRefreshesTheCover) {
    auto files = addSynced("c1", 3);
    // The first listed screenshot is the capture's cover, so dropping it forces the cover to move.
    const auto first = store.images("c1").front();
    ledger.dropImage(first.id);
    EXPECT_FALSE(ledger.rawImage(first.id));
    // All three of its files (original, marked copy and thumbnail) are resolved through TavroPaths
    // and must be gone.
    EXPECT_FALSE(fs::exists(*TavroPaths::imageFilePath(first.imagePath)));
    EXPECT_FALSE(fs::exists(*TavroPaths::imageFilePath(*first.annotatedPath)));
    EXPECT_FALSE(fs::exists(*TavroPaths::thumbFilePath(*first.thumbPath)));
    auto rest = store.images("c1");
    ASSERT_EQ(rest.size(), 2u);
    // Positions keep their gap: the remaining first screenshot stays at 1 rather than moving down
    // to 0.
    EXPECT_EQ(rest[0].position, 1) << "not renumbered";
    EXPECT_TRUE(fs::exists(*rest[0].originalFilePath()));
    // The capture's cover path now points at the first remaining screenshot.
    EXPECT_EQ(store.rawCapture("c1")->imagePath, rest[0].imagePath);

    // An unknown screenshot id changes nothing; two screenshots are still listed.
    ledger.dropImage("no-such-screenshot");
    EXPECT_EQ(store.images("c1").size(), 2u);
}

TEST_F(ServerDropsTest, DroppingAGroupKeepsTheUsersOwnCaptures) {
    store.setSyncMeta("user_id", "me");
    addGroup("g1", "Web");
    addGroup("g2", "Ops");
    // g1 has both the signed-in user and u2 as members; g2 has only u2.
    store.db().execute("INSERT INTO group_members (group_id, user_id) VALUES ('g1', 'me'), "
                       "('g1', 'u2'), ('g2', 'u2');");
    // Three captures in g1, authored by the signed-in user, by u2 and by no one, plus one by u2 in
    // g2.
    auto mine = addSynced("mine", 1, "me", "g1");
    auto theirs = addSynced("theirs", 1, "u2", "g1");
    auto nobodys = addSynced("nobodys", 1, std::nullopt, "g1");
    addSynced("ops", 1, "u2", "g2");

    // With "me" signed in, the drop keeps that user's capture, still pointing at g1, along with
    // its files and the g1 row. The other captures in g1 go, and so does every member row of g1.
    ledger.dropGroup("g1");
    EXPECT_TRUE(store.rawCapture("mine"));
    EXPECT_EQ(store.rawCapture("mine")->groupID, "g1");
    EXPECT_TRUE(allExist(mine));
    EXPECT_FALSE(store.rawCapture("theirs"));
    EXPECT_FALSE(store.rawCapture("nobodys"));
    EXPECT_TRUE(noneExist(theirs));
    EXPECT_TRUE(noneExist(nobodys));
    EXPECT_TRUE(store.group("g1"));
    EXPECT_TRUE(ledger.groupMemberIDs("g1").empty());

    // g2 holds none of the user's captures, so the group row goes along with its capture.
    ledger.dropGroup("g2");
    EXPECT_FALSE(store.group("g2"));
    EXPECT_FALSE(store.rawCapture("ops"));

    // Without a signed-in user every authored capture goes too.
    store.setSyncMeta("user_id", std::nullopt);
    // Once user_id is cleared nothing counts as the user's own, so the same drop now removes the
    // capture that was kept and the group with it.
    ledger.dropGroup("g1");
    EXPECT_FALSE(store.rawCapture("mine"));
    EXPECT_FALSE(store.group("g1"));
}

TEST_F(ServerDropsTest, DroppingAWorkspaceTakesItsCapturesAndGroups) {
    store.setSyncMeta("user_id", "me");
    addGroup("g1", "Web");
    // g2 belongs to w2, so dropping w1 must leave it and its capture alone.
    addGroup("g2", "Web", "w2");
    store.db().execute("INSERT INTO group_members (group_id, user_id) VALUES ('g1', 'u2');");
    ledger.replaceWorkspaces(
        {{"w1", "One", "one", "member", {}}, {"w2", "Two", "two", "member", {}}});
    auto mine = addSynced("mine", 1, "me", "g1");
    // A capture already deleted locally still goes with its workspace.
    store.db().execute("UPDATE captures SET deleted_at = 4 WHERE id = 'mine';");
    auto other = addSynced("other", 1, "me", "g2", "w2");
    // A capture outside any workspace that still refers to g1; the drop must keep it and clear
    // that reference.
    addCapture("local", std::nullopt, false, "g1");

    ledger.dropWorkspace("w1");
    EXPECT_FALSE(store.rawCapture("mine"));
    EXPECT_TRUE(noneExist(mine));
    EXPECT_FALSE(store.group("g1"));
    EXPECT_EQ(store.rawCapture("local")->groupID, std::nullopt);
    // g1's member row is left in place even though the group itself is removed.
    EXPECT_EQ(count("FROM group_members WHERE group_id = 'g1'"), 1);
    EXPECT_TRUE(store.rawCapture("other"));
    EXPECT_TRUE(allExist(other));
    // Only w1 leaves the workspace list.
    ASSERT_EQ(store.workspaces().size(), 1u);
    EXPECT_EQ(store.workspaces().front().id, "w2");
}

// Whatever the server orders, a capture it never had stays on this computer with its files:
// it only leaves the workspace.
TEST_F(ServerDropsTest, WhatWasNeverSharedSurvivesEveryDrop) {
    // Each entry names a drop and runs it; the loop below rebuilds the same board before each one
    // so that the drops do not affect one another.
    const std::vector<std::pair<const char*, std::function<void()>>> drops = {
        {"dropCapture",
         [&] {
             // Each never-shared capture is named directly, which is the strongest case: the
             // server orders exactly that capture gone.
             for (const char* id : {"local", "localOnly", "firstPush"})
                 ledger.dropCapture(id);
         }},
        {"dropImage",
         [&] {
             // The "-0" ids are the single screenshots addSynced gives each capture; newShot is
             // the screenshot that was never pushed.
             for (const char* id : {"local-0", "localOnly-0", "firstPush-0", "newShot"})
                 ledger.dropImage(id);
         }},
        {"dropGroup",
         [&] {
             ledger.dropGroup("g1");
         }},
        {"dropWorkspace",
         [&] {
             ledger.dropWorkspace(workspace);
         }},
        {"purgeAccountData",
         [&] {
             ledger.purgeAccountData();
         }},
    };
    for (const auto& [name, drop] : drops) {
        SCOPED_TRACE(name);
        // Rows from the previous round are cleared so the same ids can be created again.
        store.db().execute("DELETE FROM captures;");
        store.db().execute("DELETE FROM groups;");
        addGroup("g1", "Web");
        std::vector<fs::path> files;
        // All three start as synced captures in g1 by "other", then are changed: one loses its
        // workspace, one is flagged local-only, and one waits for its first push.
        for (const char* id : {"local", "localOnly", "firstPush"})
            for (const auto& file : addSynced(id, 1, "other", "g1"))
                files.push_back(file);
        store.db().execute("UPDATE captures SET workspace_id = NULL, sync_state = 'local' "
                           "WHERE id = 'local';");
        store.db().execute("UPDATE captures SET local_only = 1, sync_state = 'local' "
                           "WHERE id = 'localOnly';");
        // The "*" key in the mark is what the unsent-change test below treats as a capture waiting
        // for its first push.
        setState("captures", "firstPush", "pendingPush", R"({"*":true,"note":true})");
        // A screenshot added to a synced capture and not pushed yet.
        addSynced("synced", 0, "other", "g1");
        auto extra = shot("synced", "newShot");
        auto extraFiles = writeFiles(extra);
        store.addImage(extra);

        drop();

        // Whichever drop ran, no file of the three captures may be missing.
        EXPECT_TRUE(allExist(files));
        for (const char* id : {"local", "localOnly", "firstPush"}) {
            auto capture = store.rawCapture(id);
            ASSERT_TRUE(capture) << id;
            EXPECT_EQ(store.images(id).size(), 1u) << id;
            // A screenshot drop leaves its capture alone; the others detach it.
            if (std::string(name) != "dropImage") {
                EXPECT_FALSE(capture->workspaceID) << id;
                EXPECT_EQ(capture->syncState, SyncState::local) << id;
            }
        }
        // Unless the capture it belongs to goes.
        if (std::string(name) == "dropImage" || std::string(name) == "dropCapture") {
            // Only these two drops leave the synced capture in place, so only for them must its
            // unpushed screenshot and files remain.
            EXPECT_TRUE(ledger.rawImage("newShot"));
            EXPECT_TRUE(allExist(extraFiles));
        }
    }
}

TEST_F(ServerDropsTest, SigningOutForgetsTheAccountButNotTheLocalBoard) {
    store.setSyncMeta("user_id", "me");
    store.setSyncMeta("cursor", "42");
    // The person, the workspace, the member row and sync_meta (user_id and cursor) must all be
    // emptied by the sign-out.
    ledger.upsertPerson({"p1", "Ada", {}, {}, "person"});
    ledger.replaceWorkspaces({{"w1", "One", "one", "member", {}}});
    store.db().execute("INSERT INTO group_members (group_id, user_id) VALUES ('g1', 'u2');");
    addGroup("g1", "Web");
    // Groups waiting for their first push: "mine" has a unique name, while "clash" shares the name
    // "Ops" with the local group localOps.
    addGroup("mine", "Drafts", workspace, "pendingPush", R"({"*":true})");
    addGroup("clash", "Ops", workspace, "pendingPush", R"({"*":true})");
    addGroup("localOps", "Ops", std::nullopt, "local");
    addGroup("localOnly", "Home", std::nullopt, "local");
    auto shared = addSynced("shared", 2, "me", "g1");
    // This capture sits in the local group and is then moved out of the workspace, so sign-out
    // must keep it and everything attached to it.
    auto local = addSynced("local", 2, {}, "localOnly");
    store.db().execute("UPDATE captures SET workspace_id = NULL, sync_state = 'local' "
                       "WHERE id = 'local';");
    addHistory("local");
    ledger.log("info", "signed in");
    // After the reset the purge must post exactly one notification.
    notifier->count = 0;

    ledger.purgeAccountData();

    EXPECT_FALSE(store.rawCapture("shared"));
    EXPECT_TRUE(noneExist(shared));
    EXPECT_TRUE(store.rawCapture("local"));
    EXPECT_TRUE(allExist(local));
    EXPECT_EQ(store.comments("local").size(), 1u);
    EXPECT_EQ(store.tags("local"), std::vector<std::string>{"ui"});
    // Of the two activity rows, only the local one survives; the remote one is removed with the
    // account.
    EXPECT_EQ(count("FROM activity WHERE capture_id = 'local' AND remote = 0"), 1);
    EXPECT_EQ(count("FROM activity WHERE remote = 1"), 0);
    for (const char* table : {"people", "workspaces", "group_members", "sync_meta"})
        EXPECT_EQ(count(std::string("FROM ") + table), 0) << table;
    EXPECT_FALSE(store.group("g1"));
    EXPECT_TRUE(store.group("localOnly"));
    auto drafts = store.group("mine");
    // A never-pushed group with a unique name is kept but detached, and is set to local.
    ASSERT_TRUE(drafts) << "a group never pushed stays, outside any workspace";
    EXPECT_FALSE(drafts->workspaceID);
    EXPECT_EQ(drafts->syncState, SyncState::local);
    EXPECT_FALSE(store.group("clash")) << "a local group already has its name";
    EXPECT_TRUE(store.group("localOps"));
    // The log keeps the entry from before the purge, and the purge adds none of its own.
    EXPECT_EQ(logMessages(), std::vector<std::string>{"signed in"});
    EXPECT_EQ(notifier->count, 1);
}

TEST_F(ServerDropsTest, FilesGoOnlyOnceTheDeletionHasCommitted) {
    auto files = addSynced("c1", 1);
    // The trigger aborts every delete on captures, so the ledger's transaction fails partway
    // through.
    store.db().executeRaw("CREATE TRIGGER refuse BEFORE DELETE ON captures BEGIN "
                          "SELECT RAISE(ABORT, 'refused'); END;");
    // The database error reaches the caller, and because the deletion never committed the files
    // must still be there.
    EXPECT_THROW(ledger.dropCapture("c1"), DatabaseError);
    EXPECT_TRUE(allExist(files));
    EXPECT_TRUE(store.rawCapture("c1"));
    // The sign-out hits the same trigger and must also leave the files in place.
    EXPECT_THROW(ledger.purgeAccountData(), DatabaseError);
    EXPECT_TRUE(allExist(files));
    // The counter was not reset after setup, so the single post comes from the arrange step, and
    // neither failed call adds one.
    EXPECT_EQ(notifier->count, 1) << "only the screenshot's own write posted";
}

TEST_F(ServerDropsTest, AReconcileDropTakesOnlyACaptureStillInStepWithTheServer) {
    // Each case changes the freshly synced capture, and dropped says whether dropSyncedCapture may
    // still remove it.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool dropped;
    };
    const std::vector<Case> cases = {
        {"synced", [] {}, true},
        {"edited since it was listed",
         [&] { setState("captures", "c", "pendingPush", R"({"note":true})"); }, false},
        {"taken out of the workspace",
         [&] {
             store.db().execute("UPDATE captures SET workspace_id = NULL, sync_state = 'local' "
                                "WHERE id = 'c';");
         },
         false},
        {"local only", [&] { store.db().execute("UPDATE captures SET local_only = 1;"); }, false},
        {"deleted here", [&] { store.db().execute("UPDATE captures SET deleted_at = 5;"); }, false},
        {"gone already", [&] { store.db().execute("DELETE FROM captures;"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.db().execute("DELETE FROM captures;");
        auto files = addSynced("c", 1);
        c.arrange();
        // Read before the call because the "gone already" case has no row; the file check below is
        // skipped for it.
        const bool existed = store.rawCapture("c").has_value();
        // The return value tells whether the drop happened, and here only a capture still synced
        // qualifies.
        EXPECT_EQ(ledger.dropSyncedCapture("c"), c.dropped);
        EXPECT_EQ(store.rawCapture("c").has_value(), existed && !c.dropped);
        if (existed) {
            EXPECT_EQ(allExist(files), !c.dropped);
        }
    }
}

// What signing out would delete that the service does not have: the sign-out dialog says how
// many changes that is.
TEST_F(ServerDropsTest, UnsentChangesAreWhatSigningOutWouldLose) {
    // Inserts one comment on a capture in the given state, using the state's raw text as stored in
    // the table.
    const auto comment = [&](const std::string& captureID, SyncState state) {
        store.db().execute("INSERT INTO comments (id, capture_id, author, body, created_at, "
                           "sync_state) VALUES (?, ?, 'you', 'b', 1, ?);",
                           {captureID + "-note", captureID, std::string(rawValue(state))});
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::int64_t unsent;
    };
    // Each unsent row counts once. For example, the case with a new screenshot and comment counts
    // 3: the pending screenshot, the one in local state (refused for good) and the pending
    // comment. A capture waiting for its first push counts 0 together with its screenshot, its
    // comment and a new group, since a sign-out keeps them.
    const std::vector<Case> cases = {
        {"everything in step", [] {}, 0},
        {"a note edited",
         [&] { setState("captures", "shared", "pendingPush", R"({"note":true})"); }, 1},
        {"a capture deleted",
         [&] { setState("captures", "shared", "pendingPush", R"({"delete":true})"); }, 1},
        {"a screenshot marked up and another deleted",
         [&] {
             setState("capture_images", "shared-0", "pendingPush", R"({"annotation_json":true})");
             setState("capture_images", "shared-1", "pendingPush", R"({"delete":true})");
         },
         2},
        {"a group renamed",
         [&] { addGroup("g", "Web", workspace, "pendingPush", R"({"name":true})"); }, 1},
        {"a new screenshot and comment waiting, or refused for good",
         [&] {
             setState("capture_images", "shared-0", "pendingPush", R"({"*":true})");
             setState("capture_images", "shared-1", "local", R"({"*":true})");
             comment("shared", SyncState::pendingPush);
         },
         3},
        {"a capture waiting for its first push, with its screenshots and comment",
         [&] {
             setState("captures", "shared", "pendingPush", R"({"*":true})");
             setState("capture_images", "shared-0", "pendingPush", R"({"*":true})");
             comment("shared", SyncState::pendingPush);
             addGroup("g", "Web", workspace, "pendingPush", R"({"*":true})");
         },
         0},
        {"a new group whose name a local group has",
         [&] {
             // The new group's name is taken by a local group, so a sign-out would drop it and it
             // counts 1.
             addGroup("g", "Web", workspace, "pendingPush", R"({"*":true})");
             addGroup("l", "Web", std::nullopt, "local");
         },
         1},
        {"a local capture with its comment", [&] { comment("local", SyncState::local); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tables are cleared before each case so that one case's rows do not change another's
        // count.
        for (const char* table : {"captures", "groups"})
            store.db().execute(std::string("DELETE FROM ") + table + ";");
        addSynced("shared", 2);
        // "local" is built with no workspace and then set to local, so its comment in the last
        // case is not something the service ever had.
        addSynced("local", 1, {}, {}, std::nullopt);
        store.db().execute("UPDATE captures SET sync_state = 'local' WHERE id = 'local';");
        c.arrange();
        EXPECT_EQ(store.unsentChangeCount(), c.unsent);
    }
}

// The unsent changes counted before a sign-out are exactly those it then deletes.
TEST_F(ServerDropsTest, SigningOutDeletesTheUnsentChangesItCounted) {
    // Rows waiting to be pushed, and screenshots and comments refused for good.
    const auto unsentIDs = [&] {
        // Lists every row that might be unsent as "table/id". It also lists rows the purge keeps,
        // such as the fresh capture, which is why the loop below counts only rows that
        // disappeared.
        std::vector<std::string> ids;
        for (const auto& [table, states] : std::vector<std::pair<std::string, std::string>>{
                 {"groups", "('pendingPush')"},
                 {"captures", "('pendingPush')"},
                 {"capture_images", "('pendingPush', 'local')"},
                 {"comments", "('pendingPush', 'local')"}})
            for (const auto& row :
                 store.db().query("SELECT id FROM " + table + " WHERE sync_state IN " + states))
                ids.push_back(table + "/" + *row.string("id"));
        return ids;
    };
    const auto pendingComment = [&](const std::string& id, const std::string& captureID) {
        store.db().execute("INSERT INTO comments (id, capture_id, author, body, created_at, "
                           "sync_state) VALUES (?, ?, 'you', 'b', 1, 'pendingPush');",
                           {id, captureID});
    };
    EXPECT_EQ(store.unsentChangeCount(), 0);

    addGroup("g1", "Web");
    addGroup("renamed", "Ops board", workspace, "pendingPush", R"({"name":true})");
    addGroup("mine", "Drafts", workspace, "pendingPush", R"({"*":true})");
    addGroup("clash", "Ops", workspace, "pendingPush", R"({"*":true})");
    addGroup("localOps", "Ops", std::nullopt, "local");
    addSynced("untouched", 1);
    addSynced("edited", 1, "me", "g1");
    setState("captures", "edited", "pendingPush", R"({"note":true})");
    pendingComment("on-edited", "edited");
    // A synced capture with no screenshots of its own; the two added next are one waiting to be
    // pushed and one refused for good.
    addSynced("shot-added", 0);
    auto added = shot("shot-added", "new-shot");
    store.addImage(added);
    setState("capture_images", "new-shot", "pendingPush", R"({"*":true})");
    auto refused = shot("shot-added", "refused-shot");
    store.addImage(refused);
    setState("capture_images", "refused-shot", "local", R"({"*":true})");
    addSynced("deleted", 1);
    setState("captures", "deleted", "pendingPush", R"({"delete":true})");
    addCapture("fresh", workspace);
    setState("captures", "fresh", "pendingPush", R"({"*":true})");
    pendingComment("on-fresh", "fresh");
    // A local-only capture and a plain local one, neither of which may count as unsent.
    addCapture("kept-here", workspace, true);
    addCapture("local");

    const std::int64_t lost = store.unsentChangeCount();
    // The renamed group and the clashing new one; the edit, comment, screenshots (one waiting,
    // one refused for good) and deletion of captures the service has. The new capture and its
    // comment, and the new group, stay.
    EXPECT_EQ(lost, 7);
    const auto before = unsentIDs();
    ledger.purgeAccountData();
    std::int64_t gone = 0;
    // Each listed id is checked after the purge, and only rows now missing add to gone.
    for (const auto& id : before) {
        const auto slash = id.find('/');
        // The id is split at the slash, so "captures/edited" queries table captures for id
        // "edited"; a count of zero adds 1.
        gone += count("FROM " + id.substr(0, slash) + " WHERE id = ?", {id.substr(slash + 1)}) == 0;
    }
    EXPECT_EQ(gone, lost);
    // Nothing unsent remains once the purge is done.
    EXPECT_EQ(store.unsentChangeCount(), 0);
}
