/*
 * Tests how SyncLedger merges rows pulled from the server into the local store: captures,
 * screenshots, groups, group members, people, comments and activity. It also covers the download
 * queue `imagesAwaitingDownload` and the push record `imageChange`. Each test builds local state
 * through SyncFixture helpers (`addCapture`, `addGroup`, `setState` and direct SQL), applies one
 * or more JSON rows, then reads the result back through the store, the ledger and `logMessages`.
 * The pending mark, a JSON object of field names stored beside a row's sync state, decides which
 * local fields a merge leaves alone. Many tests clear `sync_log` between cases so that each case's
 * log lines can be compared on their own.
 */
#include "SyncFixture.h"
#include "model/TextLimits.h"

#include <cmath>
#include <limits>

namespace fs = std::filesystem;
using namespace tavro;
using namespace tavro::test;
using nlohmann::json;

namespace {

// Well-formed SHA-256 hex strings: 64 lowercase hex digits. A different letter in each lets a test
// tell the original, marked and thumbnail hashes apart, or notice when one has changed.
const std::string hashA(64, 'a');
const std::string hashB(64, 'b');
const std::string hashC(64, 'c');

// Fixture that adds builders for server rows and for locally edited captures on top of
// SyncFixture's store, ledger and log helpers.
struct RemoteRowsTest : SyncFixture {

    // A server capture row with every field the merge reads.
    static json serverCapture(const std::string& id) {
        // Every value is chosen so that a merge that takes it is visible afterwards. `created_at`
        // is in milliseconds, `version` and `display_scale` arrive as text, the tags hold a
        // capitalised name and a number, and both `claimed_by_id` and `claimed_by` are present.
        return {{"id", id},
                {"workspace_id", "w1"},
                {"author_id", "u2"},
                {"updated_at", "2026-01-01T00:00:00Z"},
                {"created_at", 1767225600000.0},
                {"version", "7"},
                {"note", "Server note"},
                {"status", "in_progress"},
                {"priority", "high"},
                {"group_id", nullptr},
                {"assignee_id", "u3"},
                {"app_name", "Safari"},
                {"app_bundle_id", "com.apple.Safari"},
                {"window_title", "Home"},
                {"url", "https://example.com"},
                {"display_name", "Built-in"},
                {"display_scale", "2"},
                {"capture_mode", "window"},
                {"claimed_by_id", "u3"},
                {"claimed_label", "Claude · Bo"},
                {"claimed_by", "ignored"},
                {"claimed_at", "2026-01-01T00:00:01.500Z"},
                {"resolved_at", nullptr},
                {"resolution_ref", "PR 12"},
                {"tags", {"Server", "ui", 3}}};
    }

    // Builds a local capture whose note, priority, creation time, image path and tags all differ
    // from `serverCapture`, then gives it the sync state and pending mark under test. Each field
    // that survives a merge can then be told apart from the server's value.
    void addLocal(const std::string& id, const char* state,
                  const std::optional<std::string>& mark) {
        // `created_at` = 5 and `image_path` = 'kept.png' are never sent by the server. Tests check
        // them after a merge to prove the merge does not touch them.
        addCapture(id, workspace);
        store.db().execute("UPDATE captures SET note = 'Local note', priority = 'low', "
                           "created_at = 5, image_path = 'kept.png' WHERE id = ?;",
                           {id});
        // The state and mark are set after the SQL update, so that the edit itself leaves no mark
        // of its own behind.
        setState("captures", id, state, mark);
        // A tag list of just "local" lets a test see whether the server's ["server", "ui"]
        // replaced it.
        store.replaceTags({"local"}, id);
    }

    // Applies a complete server screenshot row with fixed sizes (10×20, 30 bytes). The marked hash
    // is sent only when one is given, so a test can send the same row again with a different
    // marked hash or none.
    void addServerImage(const std::string& id, const std::string& captureID,
                        const std::optional<std::string>& marked = {}) {
        json row = {{"id", id},      {"capture_id", captureID},
                    {"position", 0}, {"original_sha256", hashA},
                    {"width", 10},   {"height", 20},
                    {"bytes", 30},   {"created_at", "2026-01-01T00:00:00Z"},
                    {"version", 1}};
        // Leaving the key out, rather than sending null, is the case the merge treats as "no
        // marked image".
        if (marked)
            row["marked_sha256"] = *marked;
        ledger.applyRemoteImage(row);
    }
};

} // namespace

// A capture unknown here is inserted as synced and clean. It has no local image file yet, because
// screenshots are downloaded later.
TEST_F(RemoteRowsTest, ANewCaptureIsStoredSynced) {
    ledger.applyRemoteCapture(serverCapture("c1"));
    auto c = store.rawCapture("c1");
    ASSERT_TRUE(c);
    // An empty image path is how the store records that the file has not been fetched.
    EXPECT_EQ(c->imagePath, "");
    EXPECT_FALSE(c->dirty);
    EXPECT_EQ(c->syncState, SyncState::synced);
    EXPECT_FALSE(text("captures", "c1", "pending"));
    // 1767225600000 is above 10^12, so it is read as milliseconds and divided by 1000, giving
    // 1767225600. `updated_at` arrives as ISO text and yields the same second.
    EXPECT_EQ(c->createdAt, 1767225600.0) << "milliseconds above 10^12";
    EXPECT_EQ(c->updatedAt, 1767225600.0);
    EXPECT_EQ(c->version, 7);
    EXPECT_FALSE(c->localOnly);
    EXPECT_EQ(c->workspaceID, "w1");
    EXPECT_EQ(c->authorID, "u2");
    EXPECT_EQ(c->note, "Server note");
    EXPECT_EQ(c->status, CaptureStatus::inProgress);
    EXPECT_EQ(c->priority, CapturePriority::high);
    EXPECT_EQ(c->captureMode, CaptureMode::window);
    EXPECT_EQ(c->displayScale, 2.0);
    EXPECT_EQ(c->claimedBy, "Claude · Bo");
    // `claimed_at` is 1.5 seconds after `updated_at`, so fractional seconds in ISO text survive.
    // `claimedBy` comes from `claimed_label`; the plain `claimed_by` field is not used for it.
    EXPECT_EQ(c->claimedAt, 1767225601.5);
    EXPECT_EQ(c->resolutionRef, "PR 12");
    // The server's tags come back lowercased ("Server" becomes "server"), and the number 3 is
    // dropped rather than stored.
    EXPECT_EQ(store.tags("c1"), (std::vector<std::string>{"server", "ui"}));

    // A row with only its id takes the defaults.
    ledger.applyRemoteCapture({{"id", "c2"}});
    // A row with only an id still makes a capture: the note is empty, the status is open, there is
    // no workspace, and the creation time is the time of the merge.
    auto bare = *store.rawCapture("c2");
    EXPECT_EQ(bare.note, "");
    EXPECT_EQ(bare.status, CaptureStatus::open);
    // A missing `workspace_id` leaves the capture outside any workspace.
    EXPECT_FALSE(bare.workspaceID);
    EXPECT_NEAR(bare.createdAt, now(), 60);
}

// The table states, for each local state and pending mark, which parts of a server row the merge
// keeps from here and which it takes from the server.
TEST_F(RemoteRowsTest, LocallyPendingFieldsAreNotOverwritten) {
    struct Case {
        const char* state;
        std::optional<std::string> mark;
        bool noteKept;
        bool tagsKept;
        bool staysPending;
        bool untouched;
        // An edit waiting to be pushed keeps the version it was made over, so that its push
        // meets the server's value as a conflict.
        bool versionKept;
    };
    // A mark naming "note" keeps only the note, and "tags" keeps the tags too. The mark "*" (a row
    // never pushed) takes every server field and its version but stays pending. A pending "delete"
    // leaves the row entirely untouched. A mark on a synced row is ignored and removed. A mark
    // that does not parse as JSON counts as no mark, so the row ends up synced.
    const Case cases[] = {
        {"pendingPush", R"({"note":true})", true, false, true, false, true},
        {"pendingPush", R"({"note":true,"tags":true})", true, true, true, false, true},
        {"pendingPush", R"({"*":true})", false, false, true, false, false},
        {"pendingPush", R"({"delete":true})", true, true, true, true, true},
        {"synced", R"({"note":true})", false, false, false, false, false},
        {"local", std::nullopt, false, false, false, false, false},
        {"pendingPush", "not json", false, false, false, false, false},
    };
    // Each case gets its own capture id, so that no case sees another's row.
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "c" + std::to_string(n++);
        const auto label = std::string(c.state) + " " + c.mark.value_or("NULL");
        addLocal(id, c.state, c.mark);
        ledger.applyRemoteCapture(serverCapture(id));
        auto after = *store.rawCapture(id);
        // Priority is never in these marks, so it shows whether the merge wrote anything at all:
        // high means the server row was applied, low means the row was left alone.
        EXPECT_EQ(after.note, c.noteKept ? "Local note" : "Server note") << label;
        const std::vector<std::string> tags = c.tagsKept ? std::vector<std::string>{"local"}
                                                         : std::vector<std::string>{"server", "ui"};
        EXPECT_EQ(store.tags(id), tags) << label;
        EXPECT_EQ(after.priority, c.untouched ? CapturePriority::low : CapturePriority::high)
            << label;
        // The local capture starts at version 0, so 0 means the merge kept the version and 7 means
        // it took the server's.
        EXPECT_EQ(after.version, c.versionKept ? 0 : 7) << label;
        if (c.staysPending) {
            EXPECT_EQ(after.syncState, SyncState::pendingPush) << label;
            EXPECT_EQ(text("captures", id, "pending"), c.mark) << label;
        } else {
            EXPECT_EQ(after.syncState, SyncState::synced) << label;
            EXPECT_FALSE(text("captures", id, "pending")) << label;
        }
        // Never touched by a merge.
        EXPECT_EQ(after.createdAt, 5) << label;
        EXPECT_EQ(after.imagePath, "kept.png") << label;
    }
}

// Rows whose key is missing, is not a string, or that are not objects at all must pass through
// every applier without throwing.
TEST_F(RemoteRowsTest, RowsWithoutTheirKeysAreIgnored) {
    // In order: an empty object, a numeric id, a null id, an array, and a bare string. Any of them
    // could reach an applier straight from the server's JSON.
    const json rows[] = {
        json::object(), {{"id", 5}}, {{"id", nullptr}}, json::array(), "c1",
    };
    for (const auto& row : rows) {
        EXPECT_NO_THROW(ledger.applyRemoteCapture(row)) << row.dump();
        EXPECT_NO_THROW(ledger.applyRemoteImage(row)) << row.dump();
        EXPECT_NO_THROW(ledger.applyRemoteGroup(row)) << row.dump();
        EXPECT_NO_THROW(ledger.applyRemoteGroupMember(row)) << row.dump();
        EXPECT_NO_THROW(ledger.applyRemotePerson(row)) << row.dump();
        EXPECT_NO_THROW(ledger.applyRemoteComment(row)) << row.dump();
        EXPECT_NO_THROW(ledger.applyRemoteActivity(row)) << row.dump();
    }
    // These rows have a usable id but lack a field the applier needs: a group without a name, a
    // screenshot without its capture and hash, and an activity event without its kind.
    ledger.applyRemoteGroup({{"id", "g1"}});
    ledger.applyRemoteImage({{"id", "i1"}});
    ledger.applyRemoteActivity({{"id", "a1"}, {"capture_id", "c1"}});
    // `sync_log` is counted too: rows dropped for a missing key are passed over silently, unlike
    // rows refused for a malformed id in the next test.
    for (const char* table : {"captures", "capture_images", "groups", "group_members", "people",
                              "comments", "activity", "sync_log"})
        EXPECT_EQ(count(std::string("FROM ") + table), 0) << table;
}

// Ids name downloaded files and, with hashes, URL paths: a row carrying one that could reach
// elsewhere writes nothing at all, and says so in the sync log.
TEST_F(RemoteRowsTest, HostileIdsAndHashesAreSkippedAndLogged) {
    // A synced capture c1 is set up so the test can prove that rows naming c1 with one malformed
    // field leave it exactly as it was.
    addCapture("c1", workspace);
    setState("captures", "c1", "synced");
    // Kept to compare the whole record after every case has run.
    const auto before = store.rawCapture("c1");
    using Apply = bool (SyncLedger::*)(const json&);
    struct Case {
        Apply apply;
        json row;
        const char* logged;
    };
    // Ids must not contain "/", "..", "." or be empty, and hashes must be 64 lowercase hex digits.
    // Person ids only need to be non-empty. The `group_id` case also carries `deleted_at`, which
    // shows the check comes before the deletion is carried out.
    const Case cases[] = {
        {&SyncLedger::applyRemoteCapture,
         {{"id", "../../victim"}, {"note", "x"}},
         "Skipped a captures row: \"id\" is not a usable id"},
        {&SyncLedger::applyRemoteCapture,
         {{"id", "c1"}, {"workspace_id", "w1/../../x"}, {"note", "x"}},
         "Skipped a captures row: \"workspace_id\" is not a usable id"},
        {&SyncLedger::applyRemoteCapture,
         {{"id", "c1"}, {"deleted_at", 5}, {"group_id", "g.1"}},
         "Skipped a captures row: \"group_id\" is not a usable id"},
        {&SyncLedger::applyRemoteCapture,
         {{"id", ""}},
         "Skipped a captures row: \"id\" is not a usable id"},
        {&SyncLedger::applyRemoteImage,
         {{"id", "../c1"}, {"capture_id", "c1"}, {"original_sha256", hashA}},
         "Skipped a capture_images row: \"id\" is not a usable id"},
        {&SyncLedger::applyRemoteImage,
         {{"id", "i1"}, {"capture_id", "c1/x"}, {"original_sha256", hashA}},
         "Skipped a capture_images row: \"capture_id\" is not a usable id"},
        {&SyncLedger::applyRemoteImage,
         {{"id", "i1"}, {"capture_id", "c1"}, {"original_sha256", "../" + hashA}},
         "Skipped a capture_images row: \"original_sha256\" is not a SHA-256"},
        {&SyncLedger::applyRemoteImage,
         {{"id", "i1"},
          {"capture_id", "c1"},
          {"original_sha256", hashA},
          {"marked_sha256", std::string(64, 'A')}},
         "Skipped a capture_images row: \"marked_sha256\" is not a SHA-256"},
        {&SyncLedger::applyRemoteImage,
         {{"id", "i1"}, {"capture_id", "c1"}, {"thumb_sha256", "abc"}},
         "Skipped a capture_images row: \"thumb_sha256\" is not a SHA-256"},
        {&SyncLedger::applyRemoteGroup,
         {{"id", "g/1"}, {"name", "Web"}},
         "Skipped a groups row: \"id\" is not a usable id"},
        {&SyncLedger::applyRemoteGroup,
         {{"id", "g1"}, {"name", "Web"}, {"workspace_id", ".."}},
         "Skipped a groups row: \"workspace_id\" is not a usable id"},
        {&SyncLedger::applyRemoteGroupMember,
         {{"group_id", "g/1"}, {"user_id", "u1"}},
         "Skipped a group_members row: \"group_id\" is not a usable id"},
        {&SyncLedger::applyRemoteGroupMember,
         {{"group_id", "g1"}, {"user_id", ""}},
         "Skipped a group_members row: \"user_id\" is not a usable person id"},
        {&SyncLedger::applyRemotePerson,
         {{"id", ""}, {"name", "x"}},
         "Skipped a people row: \"id\" is not a usable person id"},
        {&SyncLedger::applyRemoteComment,
         {{"id", "k1"}, {"capture_id", "c1/.."}, {"author_id", "u1"}, {"body", "x"}},
         "Skipped a comments row: \"capture_id\" is not a usable id"},
        {&SyncLedger::applyRemoteActivity,
         {{"id", "e.1"}, {"capture_id", "c1"}, {"kind", "created"}},
         "Skipped an activity row: \"id\" is not a usable id"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        bool applied = true;
        // `applied` starts true, so the expectation below fails if the call throws before
        // assigning.
        EXPECT_NO_THROW(applied = (ledger.*c.apply)(c.row)) << c.row.dump();
        EXPECT_FALSE(applied) << c.row.dump();
        // Each new message goes to the front, because `logMessages` lists the newest line first.
        expected.insert(expected.begin(), c.logged);
    }
    EXPECT_EQ(logMessages(), expected);
    // A refused row leaves every field of c1 unchanged, including the ones the row named without
    // fault.
    EXPECT_EQ(store.rawCapture("c1"), before);
    EXPECT_EQ(count("FROM captures"), 1);
    for (const char* table :
         {"capture_images", "groups", "group_members", "people", "comments", "activity"})
        EXPECT_EQ(count(std::string("FROM ") + table), 0) << table;
}

// Texts longer than the board stores, from any writer, are refused whole with one line each;
// a text at the limit is stored, and a deletion goes through whatever its texts.
TEST_F(RemoteRowsTest, TextsLongerThanTheBoardStoresAreSkippedAndLogged) {
    // c1 exists so that the deletion case below has a capture to drop.
    addCapture("c1", workspace);
    setState("captures", "c1", "synced");
    const auto chars = [](std::size_t n) {
        return std::string(n, 'x');
    };
    using Apply = bool (SyncLedger::*)(const json&);
    struct Case {
        const char* name;
        Apply apply;
        json row;
        std::optional<std::string> logged; // none: applied
        std::string stored;                // the query that finds the row once applied
    };
    // 101 tags, one over the per-capture limit of 100.
    json manyTags = json::array();
    for (int i = 0; i < 101; ++i)
        manyTags.push_back("t" + std::to_string(i));
    // The limits are 100,000 characters for a note, 100 tags of at most 100 characters each, 200
    // for a group name and 20,000 for a comment body. One character over the limit is refused and
    // one exactly at it is stored. An empty `stored` means there is no row to look for.
    const Case cases[] = {
        {"a note too long",
         &SyncLedger::applyRemoteCapture,
         {{"id", "c2"}, {"note", chars(100'001)}},
         "Skipped a captures row: \"note\" is longer than 100,000 characters.",
         ""},
        {"a note at the limit",
         &SyncLedger::applyRemoteCapture,
         {{"id", "c3"}, {"note", chars(100'000)}},
         std::nullopt,
         "FROM captures WHERE id = 'c3'"},
        {"a note counted by its characters",
         &SyncLedger::applyRemoteCapture,
         {{"id", "c4"},
          {"note", std::string(60'000, 'a') +
                       [] {
                           // 60,000 ASCII letters plus 40,000 two-byte "é" make 100,000 characters
                           // but 140,000 bytes. Because it is stored, the limit counts characters,
                           // not bytes.
                           std::string e;
                           for (int i = 0; i < 40'000; ++i)
                               e += "\u00e9";
                           return e;
                       }()}},
         std::nullopt,
         "FROM captures WHERE id = 'c4'"},
        {"a note of letters with combining accents",
         &SyncLedger::applyRemoteCapture,
         {{"id", "c7"},
          {"note",
           [] {
               // 100,000 letters, each followed by a combining acute accent, make 200,000 code
               // points. Because it is stored, a letter together with its combining mark counts as
               // one character.
               std::string e;
               for (int i = 0; i < 100'000; ++i)
                   e += "e\u0301";
               return e;
           }()}},
         std::nullopt,
         "FROM captures WHERE id = 'c7'"},
        {"too many tags",
         &SyncLedger::applyRemoteCapture,
         {{"id", "c5"}, {"tags", manyTags}},
         "Skipped a captures row: \"tags\": A capture takes at most 100 tags.",
         ""},
        {"a tag too long",
         &SyncLedger::applyRemoteCapture,
         {{"id", "c6"}, {"tags", {chars(101)}}},
         "Skipped a captures row: \"tags\": A tag is longer than 100 characters.",
         ""},
        {"a deleted capture goes whatever its note",
         &SyncLedger::applyRemoteCapture,
         {{"id", "c1"}, {"deleted_at", 5}, {"note", chars(100'001)}},
         std::nullopt,
         ""},
        {"a group name too long",
         &SyncLedger::applyRemoteGroup,
         {{"id", "g1"}, {"name", chars(201)}},
         "Skipped a groups row: \"name\" is longer than 200 characters.",
         ""},
        {"a group name at the limit",
         &SyncLedger::applyRemoteGroup,
         {{"id", "g2"}, {"name", chars(200)}},
         std::nullopt,
         "FROM groups WHERE id = 'g2'"},
        {"a comment too long",
         &SyncLedger::applyRemoteComment,
         {{"id", "k1"}, {"capture_id", "c3"}, {"body", chars(20'001)}},
         "Skipped a comments row: \"body\" is longer than 20,000 characters.",
         ""},
        {"a comment at the limit",
         &SyncLedger::applyRemoteComment,
         {{"id", "k2"}, {"capture_id", "c3"}, {"body", chars(20'000)}},
         std::nullopt,
         "FROM comments WHERE id = 'k2'"},
    };
    // `SCOPED_TRACE` names the failing case, since the rows are too long to print.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log for each case means a refused row must produce exactly one line, and an
        // applied row none.
        store.db().execute("DELETE FROM sync_log;");
        bool applied = false;
        EXPECT_NO_THROW(applied = (ledger.*c.apply)(c.row));
        // The applier's return value and the log must agree: a row that is logged must also report
        // that it was not applied.
        EXPECT_EQ(applied, !c.logged);
        EXPECT_EQ(logMessages(),
                  c.logged ? std::vector<std::string>{*c.logged} : std::vector<std::string>{});
        // Refused rows have no query, so only applied rows are looked for.
        if (!c.stored.empty()) {
            EXPECT_EQ(count(c.stored), 1);
        }
    }
    // The deletion with an over-long note was carried out, so the limit is not checked on
    // deletions.
    EXPECT_FALSE(store.rawCapture("c1")) << "dropped";
    for (const char* refused : {"c2", "c5", "c6"})
        EXPECT_FALSE(store.rawCapture(refused)) << refused;
    EXPECT_EQ(count("FROM groups WHERE id = 'g1'"), 0);
    EXPECT_EQ(count("FROM comments WHERE id = 'k1'"), 0);
}

// Person ids are the service's own texts (an identity provider's "auth0|12345") and never name
// a file or a URL: rows that carry them are kept whole.
TEST_F(RemoteRowsTest, PersonIdsOfAnyShapeAreKept) {
    // The identifiers here contain "|", spaces, "/" and "\". Any of these would fail the id check
    // of the test above, yet every applier stores them unchanged.
    const std::string person = "auth0|12345";
    auto capture = serverCapture("c1");
    capture["author_id"] = person;
    capture["assignee_id"] = "google-oauth2|1 2";
    capture["claimed_by_id"] = "/etc/passwd";
    ledger.applyRemoteCapture(capture);
    ledger.applyRemoteGroup({{"id", "g1"},
                             {"name", "Web"},
                             {"workspace_id", "w1"},
                             {"created_by", person},
                             {"default_assignee_id", "a\\b"}});
    ledger.applyRemoteGroupMember({{"group_id", "g1"}, {"user_id", person}});
    ledger.applyRemotePerson({{"id", person}, {"name", "Mira Solen"}});
    ledger.applyRemoteComment(
        {{"id", "k1"}, {"capture_id", "c1"}, {"author_id", person}, {"body", "x"}});
    ledger.applyRemoteActivity(
        {{"id", "e1"}, {"capture_id", "c1"}, {"kind", "claimed"}, {"actor_id", person}});

    auto stored = store.rawCapture("c1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->authorID, person);
    EXPECT_EQ(stored->assigneeID, "google-oauth2|1 2");
    EXPECT_EQ(stored->claimedByID, "/etc/passwd");
    auto group = store.group("g1");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->createdBy, person);
    EXPECT_EQ(group->defaultAssigneeID, "a\\b");
    EXPECT_EQ(count("FROM group_members WHERE user_id = 'auth0|12345'"), 1);
    EXPECT_EQ(store.personName(person), "Mira Solen");
    ASSERT_EQ(store.comments("c1").size(), 1u);
    EXPECT_EQ(store.comments("c1")[0].author, "Mira Solen");
    ASSERT_EQ(store.activity("c1").size(), 1u);
    EXPECT_EQ(store.activity("c1")[0].actorID, person);
    // Nothing is refused, so nothing is logged.
    EXPECT_TRUE(logMessages().empty());
}

// Infinite and NaN values, given as JSON numbers or as text, must end up as defaults and never be
// stored as such.
TEST_F(RemoteRowsTest, NumbersThatAreNotFiniteNeverReachTheFile) {
    const double infinity = std::numeric_limits<double>::infinity();
    auto row = serverCapture("c1");
    // Text forms go through number parsing, so "nan" and "NaN" must be caught after parsing, not
    // just at the JSON level.
    row["display_scale"] = "nan";
    row["created_at"] = infinity;
    row["updated_at"] = "NaN";
    row["claimed_at"] = -infinity;
    row["version"] = infinity;
    ASSERT_NO_THROW(ledger.applyRemoteCapture(row));
    auto c = *store.rawCapture("c1");
    // A scale that is not finite becomes 0. Non-finite times fall back to now, a non-finite
    // `claimed_at` becomes no claim, and a non-finite version becomes 0.
    EXPECT_EQ(c.displayScale, 0);
    EXPECT_NEAR(c.createdAt, now(), 60);
    EXPECT_NEAR(c.updatedAt, now(), 60);
    EXPECT_FALSE(c.claimedAt);
    EXPECT_EQ(c.version, 0);

    row["display_scale"] = "-inf";
    ASSERT_NO_THROW(ledger.applyRemoteCapture(row));
    EXPECT_EQ(store.rawCapture("c1")->displayScale, 0);

    // The other appliers only need to get through non-finite numbers without throwing. Only the
    // screenshot's creation time is checked.
    ASSERT_NO_THROW(ledger.applyRemoteImage({{"id", "i1"},
                                             {"capture_id", "c1"},
                                             {"created_at", infinity},
                                             {"width", -infinity},
                                             {"original_sha256", hashA}}));
    EXPECT_NEAR(ledger.rawImage("i1")->createdAt, now(), 60);
    ASSERT_NO_THROW(ledger.applyRemoteGroup(
        {{"id", "g1"}, {"name", "Web"}, {"created_at", infinity}, {"updated_at", infinity}}));
    ASSERT_NO_THROW(
        ledger.applyRemoteComment({{"id", "k1"}, {"capture_id", "c1"}, {"created_at", infinity}}));
    ASSERT_NO_THROW(ledger.applyRemoteActivity(
        {{"id", "a1"}, {"capture_id", "c1"}, {"kind", "x"}, {"created_at", infinity}}));
}

// A capture deleted on the server is removed here even though its note edit is still waiting to be
// pushed, and its downloaded screenshot files are removed with it.
TEST_F(RemoteRowsTest, ACaptureDeletedOnTheServerIsDropped) {
    addLocal("c1", "pendingPush", R"({"note":true})");
    // The screenshot is synced with files on disk, so deleting the capture has to remove them as
    // well.
    auto image = shot("c1", "i1", SyncState::synced);
    auto files = writeFiles(image);
    store.addImage(image);
    setState("capture_images", "i1", "synced");
    // `deleted_at` may be ISO text; the later case shows a number works too.
    ledger.applyRemoteCapture({{"id", "c1"}, {"deleted_at", "2026-01-01T00:00:00Z"}});
    EXPECT_FALSE(store.rawCapture("c1"));
    for (const auto& file : files)
        EXPECT_FALSE(fs::exists(file));
    // What the service still sends of it, such as this computer's own comment coming back, or
    // its history, has nothing to hang on here: it is passed over, and nothing is logged.
    store.db().execute("DELETE FROM sync_log;");
    // Both appliers report that nothing was applied, because the capture they point to no longer
    // exists.
    EXPECT_FALSE(ledger.applyRemoteComment({{"id", "k1"}, {"capture_id", "c1"}, {"body", "Hi"}}));
    EXPECT_FALSE(ledger.applyRemoteActivity({{"id", "a1"}, {"capture_id", "c1"}, {"kind", "x"}}));
    EXPECT_EQ(logMessages(), std::vector<std::string>{});

    // The server never had this one: it only leaves the workspace.
    addLocal("c2", "pendingPush", R"({"*":true})");
    ledger.applyRemoteCapture({{"id", "c2"}, {"deleted_at", 5}});
    ASSERT_TRUE(store.rawCapture("c2"));
    EXPECT_FALSE(store.rawCapture("c2")->workspaceID);
}

// A deletion pulled over changes that still wait here to be pushed takes them with the capture,
// and the log says so; one that takes nothing unsent says nothing.
TEST_F(RemoteRowsTest, ADeletionThatTakesUnsentChangesIsLogged) {
    // Each case names what is waiting to be pushed: a mark on the capture itself, a pending
    // screenshot, or a comment. `logged` says whether dropping it is reported.
    const struct {
        const char* name;
        std::optional<std::string> mark; // pending on the capture
        std::string_view waitingChild;   // a screenshot or a comment of it waits to be pushed
        bool logged;
    } cases[] = {
        {"a note edit", R"({"note":true})", "", true},
        {"a drawing", std::nullopt, "capture_images", true},
        {"a new comment", std::nullopt, "comments", true},
        {"its deletion", R"({"delete":true})", "", false},
        {"a capture the service never had", R"({"*":true})", "comments", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index in the array gives a distinct id: c0 to c4.
        const std::string id = "c" + std::to_string(&c - cases);
        // A case without a capture mark keeps the capture synced, so that only its screenshot or
        // comment is waiting.
        addLocal(id, c.mark ? "pendingPush" : "synced", c.mark);
        if (c.waitingChild == "capture_images") {
            store.addImage(shot(id, "i" + id, SyncState::synced));
            setState("capture_images", "i" + id, "pendingPush", R"({"annotation_json":true})");
        } else if (c.waitingChild == "comments") {
            store.addComment({.id = "k" + id, .captureID = id, .body = "Also here"});
        }
        // The setup writes no log lines that matter, so the log is cleared and only the deletion's
        // line is compared.
        store.db().execute("DELETE FROM sync_log;");
        ledger.applyRemoteCapture({{"id", id}, {"deleted_at", "2026-01-01T00:00:00Z"}});
        const std::vector<std::string> line = {
            "captures " + id + ": deleted on the server; your unsent changes to it were dropped"};
        EXPECT_EQ(logMessages(), c.logged ? line : std::vector<std::string>{});
    }
}

// Reading the local state, deciding and writing are one transaction, and nothing of a row
// stays half applied.
TEST_F(RemoteRowsTest, ARowIsAppliedWhollyOrNotAtAll) {
    // A synced capture with local values, so that a merge that failed halfway would show up as a
    // changed note.
    addLocal("c1", "synced", std::nullopt);
    // The trigger fails the tag insert, which comes after the capture's fields have been written,
    // so the failure lands in the middle of the merge.
    store.db().executeRaw("CREATE TRIGGER refuse BEFORE INSERT ON capture_tags BEGIN "
                          "SELECT RAISE(ABORT, 'refused'); END;");
    // The database error reaches the caller rather than being logged and passed over.
    EXPECT_THROW(ledger.applyRemoteCapture(serverCapture("c1")), DatabaseError);
    EXPECT_EQ(store.rawCapture("c1")->note, "Local note");
    EXPECT_EQ(store.tags("c1"), std::vector<std::string>{"local"});
    // No transaction is left open after the error, so later writes are not caught up in it.
    EXPECT_FALSE(store.db().inTransaction());
    // A new capture fails the same way and is not left behind without its tags.
    EXPECT_THROW(ledger.applyRemoteCapture(serverCapture("c2")), DatabaseError);
    EXPECT_FALSE(store.rawCapture("c2"));
}

// Pulled screenshots are stored without files and so await download. A later row with a changed
// marked or thumbnail hash clears that file's local path so it is fetched again.
TEST_F(RemoteRowsTest, ScreenshotsArriveWithoutFilesAndForgetChangedOnes) {
    ledger.applyRemoteCapture(serverCapture("c1"));
    // Position is sent as text and height as a fraction, and `annotation_json` arrives as a JSON
    // object rather than text.
    ledger.applyRemoteImage({{"id", "i1"},
                             {"capture_id", "c1"},
                             {"position", "2"},
                             {"original_sha256", hashA},
                             {"marked_sha256", hashB},
                             {"thumb_sha256", hashC},
                             {"width", 10},
                             {"height", 20.9},
                             {"bytes", 30},
                             {"annotation_json", {{"shapes", json::array()}}},
                             {"created_at", "2026-01-01T00:00:00Z"},
                             {"version", 3}});
    auto fresh = *ledger.rawImage("i1");
    EXPECT_EQ(fresh.imagePath, "");
    EXPECT_FALSE(fresh.annotatedPath);
    EXPECT_FALSE(fresh.thumbPath);
    // The text "2" is read as the number 2.
    EXPECT_EQ(fresh.position, 2);
    // 20.9 is truncated to 20, not rounded.
    EXPECT_EQ(fresh.height, 20);
    EXPECT_EQ(fresh.annotationJSON, R"({"shapes":[]})");
    EXPECT_EQ(fresh.syncState, SyncState::synced);
    EXPECT_EQ(fresh.version, 3);
    // `isAwaitingDownload` holds because the image path is empty.
    EXPECT_TRUE(fresh.isAwaitingDownload());

    // Downloaded, as the sync engine records it.
    store.db().execute("UPDATE capture_images SET image_path = 'o.png', annotated_path = "
                       "'m.png', thumb_path = 't.jpg' WHERE id = 'i1';");
    // A marked file is written at the stored path, so the end of the test can check that a hash
    // change does not delete it.
    const fs::path markedFile = *TavroPaths::imageFilePath("m.png");
    writeFile(markedFile, "marked");

    struct Case {
        std::optional<std::string> marked;
        std::optional<std::string> thumb;
        bool markedPathKept;
        bool thumbPathKept;
    };
    // The same marked hash keeps `annotated_path`. A different one (hashA instead of hashB) clears
    // it. A row without either hash clears both paths and both hashes. Each case starts again from
    // both paths set.
    const Case cases[] = {
        {hashB, hashC, true, true},
        {hashA, hashC, false, true},
        {std::nullopt, std::nullopt, false, false},
    };
    // The paths are reset each time, because the case before may have cleared them.
    for (const auto& c : cases) {
        store.db().execute("UPDATE capture_images SET annotated_path = 'm.png', thumb_path = "
                           "'t.jpg' WHERE id = 'i1';");
        // The original hash changes to hashB, but the check after the merge shows `image_path`
        // stays, so only the marked and thumbnail paths follow their hashes.
        json row = {{"id", "i1"}, {"capture_id", "c1"}, {"original_sha256", hashB}};
        if (c.marked)
            row["marked_sha256"] = *c.marked;
        if (c.thumb)
            row["thumb_sha256"] = *c.thumb;
        ledger.applyRemoteImage(row);
        auto after = *ledger.rawImage("i1");
        EXPECT_EQ(after.originalSHA256, hashB);
        EXPECT_EQ(after.imagePath, "o.png") << "the original stays";
        EXPECT_EQ(after.markedSHA256, c.marked);
        EXPECT_EQ(after.annotatedPath.has_value(), c.markedPathKept);
        EXPECT_EQ(after.thumbSHA256, c.thumb);
        EXPECT_EQ(after.thumbPath.has_value(), c.thumbPathKept);
    }
    // Clearing a path does not delete its file on disk.
    EXPECT_EQ(readFile(markedFile), "marked") << "the old file is not removed";

    // A screenshot whose position is pending keeps it; one pending deletion is left alone.
    store.db().execute("UPDATE capture_images SET position = 2 WHERE id = 'i1';");
    // The pending position is kept, while width and version are still taken from the row, and the
    // row stays pending.
    setState("capture_images", "i1", "pendingPush", R"({"position":true})");
    ledger.applyRemoteImage(
        {{"id", "i1"}, {"capture_id", "c1"}, {"position", 9}, {"width", 4}, {"version", 5}});
    EXPECT_EQ(ledger.rawImage("i1")->position, 2);
    EXPECT_EQ(ledger.rawImage("i1")->width, 4);
    EXPECT_EQ(ledger.rawImage("i1")->version, 5);
    EXPECT_EQ(text("capture_images", "i1", "sync_state"), "pendingPush");
    // A drawing waiting to be pushed stays on the version it was drawn over, so that its push
    // meets the service's drawing as a conflict.
    for (const char* drawing : {R"({"annotation_json":true})", R"({"marked_sha256":true})"}) {
        // With a pending drawing, other fields (height 7) are still merged, but the version stays
        // at 5 rather than taking 6.
        setState("capture_images", "i1", "pendingPush", drawing);
        ledger.applyRemoteImage(
            {{"id", "i1"}, {"capture_id", "c1"}, {"width", 4}, {"height", 7}, {"version", 6}});
        EXPECT_EQ(ledger.rawImage("i1")->height, 7) << drawing;
        EXPECT_EQ(ledger.rawImage("i1")->version, 5) << drawing;
    }
    // A pending deletion leaves the row alone: width stays 4 instead of taking 5.
    setState("capture_images", "i1", "pendingPush", R"({"delete":true})");
    ledger.applyRemoteImage({{"id", "i1"}, {"capture_id", "c1"}, {"width", 5}});
    EXPECT_EQ(ledger.rawImage("i1")->width, 4);

    // A screenshot of a capture that is not here throws instead of being skipped, unlike a comment
    // or an activity event pointing to a missing capture.
    EXPECT_THROW(ledger.applyRemoteImage(
                     {{"id", "i2"}, {"capture_id", "no-capture"}, {"original_sha256", hashA}}),
                 DatabaseError);
}

// 200,000 nested arrays go past the recursion the writer can follow.
TEST_F(RemoteRowsTest, MarkUpNestedBeyondTheWritersReachIsNeitherStoredNorSent) {
    // A server can nest arrays far deeper than the writer's recursion can follow; the pull and
    // the next push must both survive it.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // The capture must exist before its screenshots, as the last case of the previous test shows.
    ledger.applyRemoteCapture(serverCapture("c1"));
    auto serverImage = [&](const std::string& id) {
        return json{{"id", id},
                    {"capture_id", "c1"},
                    {"original_sha256", hashA},
                    {"created_at", "2026-01-01T00:00:00Z"},
                    {"version", 1}};
    };

    // The parsed form reaches the applier as a JSON value. The row is still stored, but with no
    // annotation.
    json asValue = serverImage("i1");
    asValue["annotation_json"] = json::parse(deep);
    ledger.applyRemoteImage(asValue);
    ASSERT_TRUE(ledger.rawImage("i1"));
    // The screenshot exists, so only its mark-up was left out.
    EXPECT_FALSE(ledger.rawImage("i1")->annotationJSON);

    // Text is stored as it came; the push that later rebuilds the row sends no mark-up.
    json asText = serverImage("i2");
    asText["annotation_json"] = deep;
    // As a string, the same nesting is stored unchanged, since it is never parsed on the way in.
    ledger.applyRemoteImage(asText);
    EXPECT_EQ(ledger.rawImage("i2")->annotationJSON, deep);
    // The mark "*" makes `imageChange` build the full row for a push, including `annotation_json`.
    setState("capture_images", "i2", "pendingPush", R"({"*":true})");
    // `listed` supplies the pending entry for i2 that `imageChange` expects next to the stored
    // record.
    auto record = ledger.imageChange(listed("capture_images", "i2"), *ledger.rawImage("i2"));
    ASSERT_TRUE(record);
    // The too-deep mark-up is sent as null, while the rest of the row, such as the original hash,
    // is still sent.
    EXPECT_TRUE((*record)["patch"]["annotation_json"].is_null());
    EXPECT_EQ((*record)["patch"]["original_sha256"], hashA);
}

// A capture's cover image and size come from its screenshots and are refreshed whenever one is
// pulled or deleted.
TEST_F(RemoteRowsTest, TheCoverFollowsPulledScreenshots) {
    ledger.applyRemoteCapture(serverCapture("c1"));
    // The first pull has no file yet, so there is no cover to copy.
    addServerImage("i1", "c1");
    store.db().execute("UPDATE capture_images SET image_path = 'o.png', thumb_path = 't.jpg' "
                       "WHERE id = 'i1';");
    // The same row is pulled again after the download paths were set, and this refresh copies
    // 'o.png' and width 10 onto the capture.
    addServerImage("i1", "c1");
    auto capture = *store.rawCapture("c1");
    EXPECT_EQ(capture.imagePath, "o.png");
    EXPECT_EQ(capture.imageWidth, 10);

    // Deleting the only screenshot empties the cover.
    ledger.applyRemoteImage({{"id", "i1"}, {"capture_id", "c1"}, {"deleted_at", 5}});
    EXPECT_FALSE(ledger.rawImage("i1"));
    EXPECT_EQ(store.rawCapture("c1")->imagePath, "");
}

// `imagesAwaitingDownload` lists screenshots that have no file yet, newest first and up to the
// given count. Each comes paired with its capture's workspace id.
TEST_F(RemoteRowsTest, ListsScreenshotsAwaitingTheirFiles) {
    ledger.applyRemoteCapture(serverCapture("c1"));
    // Creation times run from 1000 to 1039, so i39 is the newest.
    for (int i = 0; i < 40; ++i)
        ledger.applyRemoteImage({{"id", "i" + std::to_string(i)},
                                 {"capture_id", "c1"},
                                 {"original_sha256", hashA},
                                 {"created_at", 1000 + i}});
    // 40 are waiting, and the limit of 30 keeps i39 down to i10.
    auto listed = ledger.imagesAwaitingDownload(30);
    ASSERT_EQ(listed.size(), 30u);
    EXPECT_EQ(listed.front().first.id, "i39");
    EXPECT_EQ(listed.back().first.id, "i10");
    // The pair's second element is the workspace, which the download needs to build its URL.
    EXPECT_EQ(listed.front().second, "w1");

    // Once every path is filled, nothing waits.
    store.db().execute("UPDATE capture_images SET image_path = 'o.png', thumb_path = 't.jpg';");
    EXPECT_TRUE(ledger.imagesAwaitingDownload(30).empty());
    struct Case {
        std::string change;
        bool listed;
    };
    // A marked hash that differs from the original and has no `annotated_path` is listed. A marked
    // hash equal to the original is not, and neither is one already downloaded. A thumbnail hash
    // without a path is listed. A missing or malformed original hash, or a deleted screenshot, is
    // never listed, even though its image path is empty.
    const Case cases[] = {
        {"marked_sha256 = '" + hashB + "'", true},
        {"marked_sha256 = '" + hashA + "'", false},
        {"marked_sha256 = '" + hashB + "', annotated_path = 'm.png'", false},
        {"thumb_sha256 = '" + hashC + "', thumb_path = NULL", true},
        {"thumb_sha256 = '" + hashC + "'", false},
        {"image_path = '', original_sha256 = NULL", false},
        {"image_path = '', deleted_at = 1", false},
        {"image_path = '', original_sha256 = '../x'", false},
    };
    for (const auto& c : cases) {
        // i5 is reset to fully downloaded before each case, so that each change stands alone.
        store.db().execute("UPDATE capture_images SET image_path = 'o.png', thumb_path = 't.jpg', "
                           "marked_sha256 = NULL, thumb_sha256 = NULL, annotated_path = NULL, "
                           "deleted_at = NULL, original_sha256 = ? WHERE id = 'i5';",
                           {hashA});
        // The change is pasted into SQL text. It comes only from the table above.
        store.db().execute("UPDATE capture_images SET " + c.change + " WHERE id = 'i5';");
        EXPECT_EQ(ledger.imagesAwaitingDownload(30).size(), c.listed ? 1u : 0u) << c.change;
    }

    // Only screenshots of live workspace captures are fetched.
    store.db().execute("UPDATE capture_images SET image_path = '', original_sha256 = ?, "
                       "deleted_at = NULL WHERE id = 'i5';",
                       {hashA});
    // Back in the list once its image path is emptied.
    EXPECT_EQ(ledger.imagesAwaitingDownload(30).size(), 1u);
    // A capture outside any workspace has no URL to fetch from.
    store.db().execute("UPDATE captures SET workspace_id = NULL WHERE id = 'c1';");
    EXPECT_TRUE(ledger.imagesAwaitingDownload(30).empty());
    // A workspace id that fails the id check is not used to build a path.
    store.db().execute("UPDATE captures SET workspace_id = 'w/1' WHERE id = 'c1';");
    EXPECT_TRUE(ledger.imagesAwaitingDownload(30).empty());
    // A deleted capture's screenshots are not fetched.
    store.db().execute("UPDATE captures SET workspace_id = 'w1', deleted_at = 3 WHERE id = 'c1';");
    EXPECT_TRUE(ledger.imagesAwaitingDownload(30).empty());
}

// A new group gets a default color and private visibility, and is stored as synced, clean and
// without a path.
TEST_F(RemoteRowsTest, Groups) {
    ledger.applyRemoteGroup({{"id", "g1"}, {"name", "Web"}, {"workspace_id", "w1"}});
    auto fresh = *store.group("g1");
    // The default color applies when the row names none.
    EXPECT_EQ(fresh.colorHex, "#6E7BF2");
    EXPECT_EQ(fresh.visibility, GroupVisibility::privateGroup);
    EXPECT_EQ(fresh.syncState, SyncState::synced);
    EXPECT_FALSE(fresh.dirty);
    EXPECT_FALSE(fresh.path);

    // A pending name edit: the merge below keeps "Mine" but takes every other field and the
    // version, and the group stays pending.
    setState("groups", "g1", "pendingPush", R"({"name":true})");
    store.db().execute("UPDATE groups SET name = 'Mine' WHERE id = 'g1';");
    // `archived_at` = 1767225600 is below 10^12, so it is taken as seconds unchanged.
    ledger.applyRemoteGroup({{"id", "g1"},
                             {"name", "Theirs"},
                             {"color_hex", "#000000"},
                             {"visibility", "workspace"},
                             {"archived_at", 1767225600},
                             {"version", 4}});
    auto merged = *store.group("g1");
    EXPECT_EQ(merged.name, "Mine");
    EXPECT_EQ(merged.colorHex, "#000000");
    EXPECT_EQ(merged.visibility, GroupVisibility::workspace);
    EXPECT_EQ(merged.archivedAt, 1767225600.0);
    EXPECT_EQ(merged.version, 4);
    EXPECT_EQ(merged.syncState, SyncState::pendingPush);
    // The row has no `workspace_id`, and the merge writes the absence, clearing the earlier "w1".
    EXPECT_FALSE(merged.workspaceID) << "written on every merge";

    // A mark on a synced group is stale. The name is taken and the mark is removed.
    setState("groups", "g1", "synced", R"({"name":true})");
    ledger.applyRemoteGroup({{"id", "g1"}, {"name", "Theirs"}});
    EXPECT_EQ(store.group("g1")->name, "Theirs");
    // `archived_at` is missing from this row, so the archive time is cleared.
    EXPECT_FALSE(store.group("g1")->archivedAt);
    EXPECT_FALSE(text("groups", "g1", "pending"));

    // A group row without a name is ignored as a whole, as in the earlier test of rows missing
    // their keys.
    ledger.applyRemoteGroup({{"id", "g1"}});
    EXPECT_EQ(store.group("g1")->name, "Theirs") << "a row without a name is ignored";

    // The capture is linked to g1 so that the deletion below can be checked to unlink it.
    ledger.applyRemoteCapture({{"id", "c1"}, {"group_id", "g1"}});
    ledger.applyRemoteGroup({{"id", "g1"}, {"name", "Theirs"}, {"deleted_at", 9}});
    EXPECT_FALSE(store.group("g1"));
    // Deleting a group clears `group_id` on its captures rather than deleting them.
    EXPECT_FALSE(store.rawCapture("c1")->groupID);
}

// A membership with `removed_at` is kept in the table but not listed. A later row without it lists
// the member again.
TEST_F(RemoteRowsTest, MembersAndPeople) {
    ledger.applyRemoteGroupMember({{"group_id", "g1"}, {"user_id", "u1"}, {"removed_at", 5}});
    EXPECT_EQ(count("FROM group_members WHERE removed_at = 5"), 1);
    EXPECT_TRUE(ledger.groupMemberIDs("g1").empty());
    ledger.applyRemoteGroupMember({{"group_id", "g1"}, {"user_id", "u1"}});
    EXPECT_EQ(ledger.groupMemberIDs("g1"), std::vector<std::string>{"u1"});

    // A person with no name gets "Someone" and kind "person". When both are sent, `image` wins
    // over `image_url`.
    ledger.applyRemotePerson({{"id", "p1"},
                              {"email", "a@example.com"},
                              {"image", "https://img/a"},
                              {"image_url", "https://img/b"}});
    EXPECT_EQ(store.person("p1"),
              (Person{"p1", "Someone", "a@example.com", "https://img/a", "person"}));
    // The second merge takes `image_url` because `image` is missing, but keeps the stored email
    // because the row has none.
    ledger.applyRemotePerson(
        {{"id", "p1"}, {"name", "Ada"}, {"image_url", "https://img/b"}, {"kind", "bot"}});
    EXPECT_EQ(store.person("p1"), (Person{"p1", "Ada", "a@example.com", "https://img/b", "bot"}));
}

// Author names come from whether the author is the signed-in user, from `actor_label`, and from
// the people table.
TEST_F(RemoteRowsTest, CommentsNameTheirAuthors) {
    // The signed-in user's id is what turns an author id into "you".
    store.setSyncMeta("user_id", "me");
    ledger.upsertPerson({"me", "Ada", {}, {}, "person"});
    ledger.upsertPerson({"u2", "Bo", {}, {}, "person"});
    ledger.applyRemoteCapture({{"id", "c1"}});
    struct Case {
        json row;
        const char* author;
        bool isAgent;
    };
    // The own id gives "you", unless an `actor_label` differs from the user's own name, in which
    // case the label shows and the comment counts as an agent's. The kind "conflict" is never an
    // agent's. A known person gives that person's name, an unknown or missing author gives
    // "someone", and a label alone is an agent's.
    const Case cases[] = {
        {{{"author_id", "me"}}, "you", false},
        {{{"author_id", "me"}, {"actor_label", "Ada"}}, "you", false},
        {{{"author_id", "me"}, {"actor_label", "Claude · Ada"}}, "Claude · Ada", true},
        {{{"author_id", "me"}, {"actor_label", "Claude · Ada"}, {"kind", "conflict"}},
         "Claude · Ada",
         false},
        {{{"author_id", "u2"}}, "Bo", false},
        {{{"author_id", "ghost"}}, "someone", false},
        {{{"actor_label", "Cursor"}}, "Cursor", true},
        {json::object(), "someone", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        json server = c.row;
        const std::string id = "k" + std::to_string(n++);
        server["id"] = id;
        server["capture_id"] = "c1";
        server["body"] = "text";
        ledger.applyRemoteComment(server);
        auto stored = CaptureStore::decodeComment(row("comments", id));
        EXPECT_EQ(stored.author, c.author) << c.row.dump();
        EXPECT_EQ(stored.isAgent, c.isAgent) << c.row.dump();
        EXPECT_EQ(stored.syncState, SyncState::synced);
    }

    // The same id is pulled twice so the test can show which fields a second merge replaces.
    ledger.applyRemoteComment({{"id", "again"},
                               {"capture_id", "c1"},
                               {"body", "first"},
                               {"created_at", 100},
                               {"author_id", "u2"}});
    ledger.applyRemoteComment({{"id", "again"},
                               {"capture_id", "c1"},
                               {"body", "second"},
                               {"created_at", 200},
                               {"actor_label", "Cursor"},
                               {"kind", "conflict"}});
    EXPECT_EQ(count("FROM comments WHERE id = 'again'"), 1);
    auto again = CaptureStore::decodeComment(row("comments", "again"));
    EXPECT_EQ(again.id, "again");
    EXPECT_EQ(again.body, "second");
    // The creation time stays at the first row's 100 instead of taking 200.
    EXPECT_EQ(again.createdAt, 100);
    EXPECT_EQ(again.author, "Cursor");
    // `author_id` is missing from the second row, so the stored author id remains, while the shown
    // author follows the new label.
    EXPECT_EQ(again.authorID, "u2") << "kept";
    EXPECT_EQ(again.kind, "conflict");

    // A `deleted_at` on a comment removes it.
    ledger.applyRemoteComment({{"id", "again"}, {"capture_id", "c1"}, {"deleted_at", 1}});
    EXPECT_EQ(count("FROM comments WHERE id = 'again'"), 0);
}

// Activity pulled from the server that matches an event already recorded here is not stored twice.
// Stored events are marked as remote.
TEST_F(RemoteRowsTest, ActivitySkipsEventsRecordedHere) {
    store.setSyncMeta("user_id", "me");
    store.setSyncMeta("user_name", "Ada");
    ledger.upsertPerson({"me", "Ada", {}, {}, "person"});
    ledger.upsertPerson({"u3", "Cy", {}, {}, "person"});
    ledger.applyRemoteCapture({{"id", "c1"}});
    // A local status change at time 1000, showing "open", authored by "you".
    store.recordActivity("c1", "status_changed", "open", "you", "local-1", 1000);

    struct Case {
        json row;
        bool stored;
        std::string actor;
        std::string detail;
    };
    // a1 has the same kind as the local event, 89 seconds after it and without detail, and is
    // skipped. a2, 90 seconds after with a from/to detail, is stored with "in_progress" shown as
    // "in progress". An assignee id is shown as the person's name. A group id with no group here
    // is shown as the id.
    const Case cases[] = {
        {{{"id", "a1"}, {"kind", "status_changed"}, {"created_at", 1089}}, false, "", ""},
        {{{"id", "a2"},
          {"kind", "status_changed"},
          {"created_at", 1090},
          {"detail", {{"from", "open"}, {"to", "in_progress"}}}},
         true,
         "someone",
         "open \u2192 in progress"},
        {{{"id", "a3"}, {"kind", "claimed"}, {"created_at", 1000}, {"actor_id", "me"}},
         true,
         "you",
         ""},
        {{{"id", "a4"},
          {"kind", "assigned"},
          {"created_at", 1000},
          {"actor_id", "me"},
          {"actor_label", "Claude · Ada"},
          {"detail", {{"assignee_id", "u3"}}}},
         true,
         "Claude · Ada",
         "Cy"},
        {{{"id", "a5"}, {"kind", "moved"}, {"actor_id", "u3"}, {"detail", {{"group_id", "g9"}}}},
         true,
         "Cy",
         "g9"},
    };
    for (const auto& c : cases) {
        json row = c.row;
        row["capture_id"] = "c1";
        // Every case names c1, which exists, so a skip can only come from the matching of events.
        ledger.applyRemoteActivity(row);
        const std::string id = c.row["id"];
        auto rows = store.db().query("SELECT * FROM activity WHERE id = ?;", {id});
        ASSERT_EQ(rows.size(), c.stored ? 1u : 0u) << id;
        if (!c.stored)
            continue;
        auto event = CaptureStore::decodeActivity(rows.front());
        EXPECT_EQ(event.actor, c.actor) << id;
        EXPECT_EQ(event.detail, c.detail) << id;
        // Every stored event is marked as pulled from the server.
        EXPECT_TRUE(event.remote) << id;
    }

    // a2 is pulled again with a different kind, detail and time.
    ledger.applyRemoteActivity({{"id", "a2"},
                                {"capture_id", "c1"},
                                {"kind", "other"},
                                {"created_at", 5000},
                                {"detail", {{"x", 1}}}});
    EXPECT_EQ(count("FROM activity WHERE id = 'a2'"), 1);
    // A repeated id does not replace the stored event.
    EXPECT_EQ(store.db().query("SELECT kind FROM activity WHERE id = 'a2';").front().string("kind"),
              "status_changed")
        << "the first row of an id stays";
}

// A pulled screenshot whose mark-up text is over `Annotation::maxEncodedBytes` is stored without
// it and logged. An earlier mark-up that fit is kept.
TEST_F(RemoteRowsTest, APulledMarkupOverTheCapIsLeftOutAndSaid) {
    addCapture("c1", workspace);
    const std::string fits = R"({"shapes":[]})";
    // The valid JSON plus that many spaces is over the cap by the length of `fits`.
    const std::string over = fits + std::string(Annotation::maxEncodedBytes, ' ');
    json row = {{"id", "i1"},   {"capture_id", "c1"}, {"position", 0}, {"width", 10},
                {"height", 20}, {"bytes", 30},        {"version", 1},  {"original_sha256", hashA}};
    // The three passes are: over the cap with nothing stored yet, then one that fits, then over
    // the cap again, which must keep the earlier text rather than clear it.
    for (const auto& [text, stored] :
         std::vector<std::pair<std::string, std::string>>{{over, ""}, {fits, fits}, {over, fits}}) {
        row["annotation_json"] = text;
        ledger.applyRemoteImage(row);
        EXPECT_EQ(ledger.rawImage("i1")->annotationJSON.value_or(""), stored);
    }
    const auto logs = logMessages();
    // Only the two passes over the cap log a line.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs.front(), "Left out the mark-up of screenshot i1: The mark-up is too large to "
                            "store (8.4 MB; at most 8.4 MB). Remove some marks.");
}

// Nor does a name from another computer bring escape sequences or direction overrides: a
// group's, a person's, a workspace's or a tag's name is stored without them.
TEST_F(RemoteRowsTest, NamesFromTheServerHoldNoControlCharacters) {
    // Terminal escape sequences and a direction override around the name are removed, leaving
    // "Web".
    ledger.applyRemoteGroup(
        {{"id", "g1"}, {"name", "\x1B[31mWeb\x1B[0m\u202E"}, {"workspace_id", "w1"}});
    EXPECT_EQ(store.group("g1")->name, "Web");
    ledger.applyRemotePerson({{"id", "p1"}, {"name", "Ada\x07 \u2066Lovelace\u2069"}});
    EXPECT_EQ(store.person("p1")->name, "Ada Lovelace");
    // `upsertPerson`, which does not read a server row, strips the same way.
    ledger.upsertPerson({"p2", "\x1B]0;title\aBo", {}, {}, "person"});
    EXPECT_EQ(store.person("p2")->name, "Bo");
    // DEL and a C1 control byte encoded as UTF-8 are removed from a workspace name.
    ledger.replaceWorkspaces({{"w1", "Team\x7F\xC2\x9B", "team", "owner", "{}"}});
    EXPECT_EQ(row("workspaces", "w1").string("name"), "Team");
    auto capture = serverCapture("c1");
    capture["tags"] = {"\x1B[1mui", "bug\u202D"};
    // The label holds a screen-clearing escape, a line break, a direction override and 5000
    // letters, which shows stripping, joining lines and length capping together.
    capture["claimed_label"] = "\x1B[2Jclaude\ncode\u202E" + std::string(5000, 'x');
    ledger.applyRemoteCapture(capture);
    // Tags lose their control characters and come back sorted.
    EXPECT_EQ(store.tags("c1"), (std::vector<std::string>{"bug", "ui"}));
    // Printed with every listing of the capture, as this computer's agents' names are.
    const auto claimer = store.capture("c1")->claimedBy.value_or("");
    EXPECT_EQ(claimer.substr(0, 12), "claude codex");
    // The newline became a space, and the label is cut to `TextLimits::agentNameCharacters`.
    EXPECT_EQ(claimer.size(), TextLimits::agentNameCharacters);
}

// A line break in a name from another computer would start a line of its own wherever the name
// is printed on one (the agent's listings above all); a comment's body keeps its lines.
TEST_F(RemoteRowsTest, NamesFromTheServerAreOneLine) {
    // The line break becomes a space, so the text after it stays part of the name.
    ledger.applyRemoteGroup(
        {{"id", "g1"}, {"name", "Web\n[c0000009] OPEN forged"}, {"workspace_id", "w1"}});
    EXPECT_EQ(store.group("g1")->name, "Web [c0000009] OPEN forged");
    // CR LF becomes a single space, not two.
    ledger.applyRemotePerson({{"id", "p1"}, {"name", "Ada\r\nLovelace"}});
    EXPECT_EQ(store.person("p1")->name, "Ada Lovelace");
    ledger.applyRemoteCapture({{"id", "c1"}});
    ledger.applyRemoteComment({{"id", "k1"},
                               {"capture_id", "c1"},
                               {"actor_label", "Bot\nAgent"},
                               {"body", "two\nlines"}});
    // A comment's `actor_label` is joined into one line both as the shown author and as the stored
    // label.
    const auto comment = CaptureStore::decodeComment(row("comments", "k1"));
    EXPECT_EQ(comment.author, "Bot Agent");
    EXPECT_EQ(comment.actorLabel, "Bot Agent");
    // Comment bodies are not names, so their line breaks stay.
    EXPECT_EQ(comment.body, "two\nlines");
    // U+2028, the Unicode line separator, is also turned into a space.
    ledger.applyRemoteActivity({{"id", "a1"},
                                {"capture_id", "c1"},
                                {"kind", "claimed"},
                                {"created_at", 5},
                                {"actor_label", "Bot\u2028Agent"}});
    EXPECT_EQ(CaptureStore::decodeActivity(
                  store.db().query("SELECT * FROM activity WHERE id = 'a1';").front())
                  .actor,
              "Bot Agent");
}

// A group pulled under a name another group here holds: one made here and never sent joins it
// with its captures; one the service has keeps the name, and so the pulled group keeps its own
// (a new one is left out). The log says which, in words.
TEST_F(RemoteRowsTest, AGroupNameHeldHereGivesWayOnlyWhereItWasNeverSent) {
    // The log's wording when a group made here and never sent is joined to the pulled group.
    const std::string joined = "Group \u201CTriage\u201D made here joined the service's group of "
                               "the same name";
    // The holder's mark (none: synced), whether the pulled group is here, its name afterwards.
    using Case =
        std::tuple<std::optional<std::string>, bool, std::optional<std::string>, std::string>;
    // A "*" mark on g2 means g2 was never sent, so it gives way: its captures move to g1, and the
    // pulled group is stored named "Triage", whether g1 existed here or not. If g2 is synced, the
    // service has it too: an existing g1 keeps "Bugs" and is logged, and a new g1 is refused
    // entirely.
    const std::vector<Case> cases = {
        {R"({"*":true})", true, "Triage", joined},
        {R"({"*":true})", false, "Triage", joined},
        {std::nullopt, true, "Bugs",
         "groups g1: kept its name here; the service names it \u201CTriage\u201D, as another group "
         "here is named"},
        {std::nullopt, false, std::nullopt,
         "Skipped a groups row: another group here is named \u201CTriage\u201D"},
    };
    // The structured binding unpacks each tuple into the holder's mark, whether g1 exists, g1's
    // expected name, and the expected log line.
    for (const auto& [mark, here, named, logged] : cases) {
        SCOPED_TRACE(logged + (here ? " (renamed)" : " (new)"));
        // g1, when present, starts under another name, so keeping it shows up as "Bugs".
        if (here)
            addGroup("g1", "Bugs");
        addGroup("g2", "Triage", workspace, mark ? "pendingPush" : "synced", mark);
        addLocal("c1", "synced", std::nullopt);
        store.db().execute("UPDATE captures SET group_id = 'g2';");
        // The applier reports success exactly when g1 ends up stored.
        EXPECT_EQ(ledger.applyRemoteGroup(
                      {{"id", "g1"}, {"name", "Triage"}, {"workspace_id", workspace}}),
                  named.has_value());
        const auto group = store.group("g1");
        EXPECT_EQ(group ? std::optional(group->name) : std::nullopt, named);
        // The capture follows the group only when g2 gave way.
        EXPECT_EQ(store.rawCapture("c1")->groupID, mark ? "g1" : "g2");
        EXPECT_EQ(logMessages(), std::vector<std::string>{logged});
        // The tables are emptied so that the next case starts with no groups, captures or log
        // lines.
        for (const char* table : {"captures", "groups", "sync_log"})
            store.db().execute(std::string("DELETE FROM ") + table + ";");
    }
}
