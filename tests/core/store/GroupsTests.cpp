/*
 * Tests CaptureStore's groups through BoardFixture's store, notifier and pending, marks and row
 * helpers: which workspace a new group joins, case-blind name uniqueness per workspace, what a
 * rewrite keeps, archiving against soft deletion, matching folders by path, decoding defaults, and
 * cleaning names and tags. record builds a group with a fixed colour and timestamps of 100 so the
 * tests can see which fields the store changes.
 */
#include "BoardFixture.h"

using namespace tavro;
using namespace tavro::test;

namespace {

struct GroupsTest : BoardFixture {
    // With no workspace the group is local; the colour and both timestamps are fixed so changes
    // made by the store stand out.
    static CaptureGroup record(const std::string& id, const std::string& name,
                               const std::optional<std::string>& workspace = {}) {
        CaptureGroup group;
        group.id = id;
        group.name = name;
        group.colorHex = "#FF3B30";
        group.createdAt = 100;
        group.updatedAt = 100;
        group.workspaceID = workspace;
        return group;
    }

    std::vector<std::string> listedNames() {
        std::vector<std::string> out;
        for (const auto& group : store.groups())
            out.push_back(group.name);
        return out;
    }
};

} // namespace

// Without default_workspace_id in the sync meta, a group stays local, with no creator and no
// pending marks. Once it and user_id are set, a new group takes w1 and u1, is stored pending push
// with the whole-record mark, and its stored updatedAt moves past 100 though the returned one
// keeps 100. Each upsert notifies once, hence 2.
TEST_F(GroupsTest, NewGroupsJoinTheDefaultWorkspace) {
    auto local = store.upsertGroup(record("g1", "Local"));
    EXPECT_FALSE(local.workspaceID);
    EXPECT_FALSE(local.createdBy);
    EXPECT_TRUE(pending("groups", "g1").is_null());

    store.setSyncMeta("default_workspace_id", "w1");
    store.setSyncMeta("user_id", "u1");
    auto shared = store.upsertGroup(record("g2", "Shared"));
    EXPECT_EQ(shared.workspaceID, "w1");
    EXPECT_EQ(shared.createdBy, "u1");
    EXPECT_EQ(shared.updatedAt, 100);
    auto stored = store.group("g2");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->workspaceID, "w1");
    EXPECT_EQ(stored->syncState, SyncState::pendingPush);
    EXPECT_GT(stored->updatedAt, 100);
    EXPECT_EQ(pending("groups", "g2"), marks({"*"}));
    EXPECT_EQ(notifier->count, 2);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Local", "Shared"}));
}

// Name matching ignores case within one scope, and no workspace is a scope of its own: "bugs"
// locally returns bugs, "BUGS" in w1 returns team-bugs, and only w2 creates new, so the notifier
// counts 1.
TEST_F(GroupsTest, NamesAreUniquePerWorkspaceWhateverTheirCase) {
    store.upsertGroup(record("bugs", "Bugs"));
    store.upsertGroup(record("team-bugs", "Bugs", "w1"));
    notifier->count = 0;

    struct Case {
        const char* name;
        std::optional<std::string> workspace;
        const char* expected; // the group in force
    };
    for (const auto& c : std::vector<Case>{
             {"bugs", std::nullopt, "bugs"}, {"BUGS", "w1", "team-bugs"}, {"bugs", "w2", "new"}}) {
        auto result = store.upsertGroup(record("new", c.name, c.workspace));
        EXPECT_EQ(result.id, c.expected) << c.name;
    }
    EXPECT_EQ(notifier->count, 1);
    EXPECT_EQ(store.groupNamed("BUGS", std::nullopt)->id, "bugs");
    EXPECT_EQ(store.groupNamed("bugs", "w1")->id, "team-bugs");
    EXPECT_FALSE(store.groupNamed("bug", std::nullopt));

    // An exact-case clash with an archived group is refused by the library, not hidden.
    store.deleteGroup("team-bugs");
    EXPECT_THROW(store.upsertGroup(record("again", "Bugs", "w1")), DatabaseError);
}

TEST_F(GroupsTest, RewritingKeepsWhereTheGroupLives) {
    store.upsertGroup(record("g", "Design", "w1"));
    store.upsertGroup(record("other", "Backlog", "w2"));
    // Clears marks, sync state and dirty so the marks checked below come from the rewrite alone.
    store.db().execute("UPDATE groups SET pending = NULL, sync_state = 'synced', dirty = 0;");

    // "Backlog" clashes only in w2; as the group stays in w1 the rename goes through, and
    // visibility stays privateGroup though workspace was asked.
    auto changed = record("g", "Backlog", "w2"); // renamed; the workspace it claims is ignored
    changed.visibility = GroupVisibility::workspace;
    changed.colorHex = "#00FF00";
    auto result = store.upsertGroup(changed);
    EXPECT_EQ(result.id, "g");
    EXPECT_EQ(result.workspaceID, "w1");
    auto stored = store.group("g");
    EXPECT_EQ(stored->name, "Backlog");
    EXPECT_EQ(stored->colorHex, "#00FF00");
    EXPECT_EQ(stored->workspaceID, "w1");
    EXPECT_EQ(stored->visibility, GroupVisibility::privateGroup);
    EXPECT_TRUE(stored->dirty);
    EXPECT_EQ(pending("groups", "g"), marks({"name", "color_hex", "archived_at"}));
}

// A group in a workspace gets archivedAt and an archived_at mark, and stays readable by id but not
// by name; a local one gets deleted_at, disappears from group, and has no mark. Neither is listed,
// and captures keep their groupID.
TEST_F(GroupsTest, SharedGroupsAreArchivedAndLocalOnesSoftDeleted) {
    store.upsertGroup(record("shared", "Shared", "w1"));
    store.upsertGroup(record("local", "Local"));
    addCapture("c1", std::nullopt, false, "shared");
    addCapture("c2", std::nullopt, false, "local");
    store.db().execute("UPDATE groups SET pending = NULL;");
    notifier->count = 0;

    store.deleteGroup("shared");
    store.deleteGroup("local");
    EXPECT_EQ(notifier->count, 2);

    auto archived = store.group("shared");
    ASSERT_TRUE(archived);
    EXPECT_TRUE(archived->archivedAt);
    EXPECT_FALSE(archived->deletedAt);
    EXPECT_EQ(pending("groups", "shared"), marks({"archived_at"}));
    EXPECT_FALSE(store.groupNamed("Shared", "w1"));

    EXPECT_FALSE(store.group("local"));
    EXPECT_TRUE(row("groups", "local").date("deleted_at"));
    EXPECT_TRUE(pending("groups", "local").is_null());

    EXPECT_TRUE(store.groups().empty());
    EXPECT_EQ(store.capture("c1")->groupID, "shared");
    EXPECT_EQ(store.capture("c2")->groupID, "local");

    // A soft-deleted group comes back when its record is written again.
    store.upsertGroup(record("local", "Local"));
    EXPECT_TRUE(store.group("local"));
}

// A folder holds itself and paths that continue with a slash, not "/a/bc" or its parent; a
// trailing slash on the folder needs a deeper path; an empty folder matches nothing, and case
// counts. Each case clears groups first so one bound group exists.
TEST_F(GroupsTest, BoundFoldersHoldTheirSubfolders) {
    struct Case {
        const char* folder;
        const char* path;
        bool matches;
    };
    for (const auto& c : std::vector<Case>{{"/a/b", "/a/b", true},
                                           {"/a/b", "/a/b/c", true},
                                           {"/a/b", "/a/bc", false},
                                           {"/a/b", "/a", false},
                                           {"/a/b/", "/a/b/c", true},
                                           {"/a/b/", "/a/b", false},
                                           {"", "/a/b", false},
                                           {"/A/B", "/a/b/c", false}}) {
        store.db().execute("DELETE FROM groups;");
        auto group = record("g", "Bound");
        group.path = c.folder;
        store.upsertGroup(group);
        EXPECT_EQ(store.groupMatchingPath(c.path).has_value(), c.matches)
            << c.folder << " / " << c.path;
    }

    // The first listed group by name wins; archived groups are never matched.
    store.db().execute("DELETE FROM groups;");
    auto outer = record("outer", "B outer", "w1");
    outer.path = "/repo";
    auto inner = record("inner", "A inner", "w1");
    inner.path = "/repo/app";
    store.upsertGroup(outer);
    store.upsertGroup(inner);
    // "A inner" sorts before "B outer", so inner wins; once archived, outer is matched.
    EXPECT_EQ(store.groupMatchingPath("/repo/app/main.cpp")->id, "inner");
    store.deleteGroup("inner");
    EXPECT_EQ(store.groupMatchingPath("/repo/app/main.cpp")->id, "outer");
}

// Unknown sync_state and visibility texts fall back to local and privateGroup, and a missing
// colour to the default. An empty Row decodes as "Untitled" with the default colour, version 0 and
// an id of 36 characters.
TEST_F(GroupsTest, DecodingFallsBackToDefaults) {
    store.db().execute("INSERT INTO groups (id, name, created_at, updated_at, sync_state, "
                       "visibility) VALUES ('g', 'G', 1, 2, 'other', 'everyone');");
    auto group = store.group("g");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->colorHex, "#6E7BF2");
    EXPECT_EQ(group->syncState, SyncState::local);
    EXPECT_EQ(group->visibility, GroupVisibility::privateGroup);

    auto bare = CaptureStore::decodeGroup(Row());
    EXPECT_EQ(bare.name, "Untitled");
    EXPECT_EQ(bare.colorHex, "#6E7BF2");
    EXPECT_EQ(bare.id.size(), 36u);
    EXPECT_EQ(bare.version, 0);
}

// Escape sequences and direction overrides would recolour a terminal or reverse the text around
// a name wherever it is shown: a group's name and a capture's tags are stored without them, and
// the name given with them finds the group that has it without.
TEST_F(GroupsTest, NamesAndTagsAreStoredWithoutControlCharacters) {
    EXPECT_EQ(store.upsertGroup(record("g1", "\x1B[31mDesign\x1B[0m \u202Epanel\u202C\a")).name,
              "Design panel");
    EXPECT_EQ(store.group("g1")->name, "Design panel");
    // After cleaning and with case ignored, this name equals g1's, so g1 comes back instead of a
    // new group.
    EXPECT_EQ(store.upsertGroup(record("g2", "design\x7F panel\u2066")).id, "g1");
    add(sample("c1"));
    // Tags come back cleaned as bug then ui, and the one left with nothing is dropped.
    store.setTags({"\x1B]0;title\aui", "bug\u2067\xC2\x9B", "\x1B[0m"}, "c1");
    EXPECT_EQ(store.tags("c1"), (std::vector<std::string>{"bug", "ui"}));
}

// However a name comes in, it is stored on the one line every view prints it on, and the same
// name given with a line break finds the group that has it on one line.
TEST_F(GroupsTest, NamesAreStoredOnOneLine) {
    auto stored = store.upsertGroup(record("g1", "Design\npanel"));
    EXPECT_EQ(stored.name, "Design panel");
    EXPECT_EQ(store.group("g1")->name, "Design panel");
    EXPECT_EQ(store.upsertGroup(record("g2", "design\r\npanel")).id, "g1");
    EXPECT_EQ(listedNames(), std::vector<std::string>{"Design panel"});
}
