/*
 * Exercises the Library facade against a real store in a temporary library, through the
 * LibraryFixture. Tests write either through the facade, whose writes return results awaited with
 * test::awaitWrite, or through the test's own store or a second CaptureStore standing for another
 * program. They then settle or reload, and compare what the facade publishes with what the store
 * itself answers. Other programs' writes reach the facade in three ways here: a relayed notifier,
 * checkForChanges, or the poll alone. The writer tests check that queued writes answer in order on
 * the GUI thread, wait out another program's write lock without blocking that thread, and are
 * still made when the facade is destroyed.
 */
#include "LibraryFixture.h"

#include "board/CaptureFilterEngine.h"
#include "board/SidebarRows.h"
#include "model/Paths.h"
#include "model/TextLimits.h"
#include "model/Uuid.h"
#include "values/Utf8.h"

#include "ProcessRunner.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "TempLibrary.h"
#include "ledger/SyncLedger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using namespace tavro;
using tavro::test::filesUnder;
using tavro::test::LibraryFixture;

namespace {

// What a view sees; compared whole to show that a failed write changed none of it.
struct Published {
    // Seven published values, each read from a live facade; a failed write must leave every one of
    // them as it was.
    std::vector<Capture> captures;
    std::vector<CaptureGroup> groups;
    std::map<CaptureStatus, std::int64_t> counts;
    std::unordered_map<std::string, std::vector<std::string>> tags;
    std::unordered_map<std::string, std::int64_t> comments;
    std::vector<std::string> allTags;
    std::unordered_map<std::string, std::int64_t> images;
    // The defaulted comparison goes member by member, so a change in any one of the seven values
    // makes a before/after pair unequal.
    bool operator==(const Published&) const = default;
};

// Comment and image counts exist only on the state snapshot, so they are read through state(); the
// rest come from the facade's own accessors.
Published published(const Library& library) {
    return {library.captures(),
            library.groups(),
            library.counts(),
            library.tagsByCapture(),
            library.state()->commentCounts(),
            library.allTags(),
            library.state()->imageCounts()};
}

} // namespace

// With no user_id in the sync meta there is no current user, and counts holds no entries at all
// rather than zeroes.
TEST(LibraryTest, AnEmptyLibraryPublishesNothing) {
    LibraryFixture f;
    const Library& library = *f.library;
    EXPECT_TRUE(library.captures().empty());
    EXPECT_TRUE(library.groups().empty());
    EXPECT_TRUE(library.counts().empty());
    EXPECT_TRUE(library.tagsByCapture().empty());
    // The open count is zero when there are no captures at all.
    EXPECT_EQ(library.openCount(), 0);
    EXPECT_EQ(library.assignedToMeCount(), 0);
    EXPECT_FALSE(library.currentUserID());
    EXPECT_FALSE(library.loadError());
}

// Each of the four status values gets exactly 300 of the 1200 captures, so every count below
// follows from i modulo a small number.
TEST(LibraryTest, PublishesEveryLiveCaptureNewestFirstWithTheStoresCounts) {
    LibraryFixture f;
    CaptureGroup group;
    group.id = "g1";
    group.name = "Checkout flow";
    group.colorHex = "#6E7BF2";
    // One transaction through the test's own connection, so the facade knows nothing of these rows
    // until reloadAndWait.
    f.store().db().transaction([&] {
        f.store().upsertGroup(group);
        f.store().setSyncMeta("user_id", "me");
        for (int i = 0; i < 1200; ++i) {
            const auto priority = i % 10 == 0 ? CapturePriority::high : CapturePriority::normal;
            // createdAt 1000 + i makes n1199 the newest and n0 the oldest, which the order checks
            // below rely on.
            Capture capture = LibraryFixture::makeCapture("n" + std::to_string(i), priority,
                                                          CaptureMode::region, 1000.0 + i);
            capture.status = CaptureStatus(i % 4);
            // Indices 0, 3, … 1197 fall in the group: 400 captures, of which the sidebar counts
            // only those in active statuses.
            if (i % 3 == 0)
                capture.groupID = group.id;
            // Every fifth capture, 240 in all, is assigned to the signed-in user "me".
            if (i % 5 == 0)
                capture.assigneeID = "me";
            f.store().insert(capture);
        }
    });
    // The captures went in through the store, not the facade, so a reload is asked for outright.
    f.reloadAndWait();
    const auto& captures = f.library->captures();
    ASSERT_EQ(captures.size(), 1200u);
    EXPECT_EQ(captures[0].note, "n1199");
    EXPECT_EQ(captures[1199].note, "n0");
    for (size_t i = 1; i < captures.size(); ++i)
        EXPECT_GT(captures[i - 1].createdAt, captures[i].createdAt);
    // Only "n0" has an "n" directly followed by "0", so exactly one hit; the padded upper-case
    // query still finds it, so the search drops the spaces and ignores case.
    const auto found = CaptureFilterEngine::apply(captures, LibraryFilter::everything(), " N0 ",
                                                  SortOrder::newest, f.library->currentUserID());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(captures[found[0]].note, "n0");

    EXPECT_EQ(f.library->counts(), f.store().countsByStatus());
    // Status value 0 holds 300 captures; the check names it open.
    EXPECT_EQ(f.library->counts().at(CaptureStatus::open), 300);
    // 600 is twice one status's 300, so the open count takes in a second status as well as open.
    EXPECT_EQ(f.library->openCount(), 600);
    CaptureQuery mine;
    mine.assigneeID = "me";
    mine.statuses = std::vector<CaptureStatus>(activeStatuses.begin(), activeStatuses.end());
    // The limit is above 1200 so that it can never cut the count being compared.
    mine.limit = 5000;
    EXPECT_EQ(f.library->assignedToMeCount(), std::int64_t(f.store().captures(mine).size()));
    CaptureQuery grouped;
    grouped.groupID = group.id;
    grouped.statuses = mine.statuses;
    grouped.limit = 5000;
    // Built from the facade's published values only, with no store read.
    const SidebarRows rows = sidebarRows(SidebarSource::of(*f.library));
    ASSERT_EQ(rows.groups.size(), 1u);
    EXPECT_EQ(rows.groups[0].count, std::int64_t(f.store().captures(grouped).size()));
    // The last library row counts every capture, whatever its status.
    EXPECT_EQ(rows.library.back().count, 1200);
}

// Tags " bug " and "UI" come back trimmed, lower-cased and sorted; the untagged capture gets no
// entry, even an empty one.
TEST(LibraryTest, OnlyTaggedCapturesHaveTagEntries) {
    LibraryFixture f;
    const Capture tagged = LibraryFixture::makeCapture("tagged");
    const Capture plain = LibraryFixture::makeCapture("plain");
    ASSERT_TRUE(test::awaitWrite(f.library->add(tagged, {"UI", " bug "}, {})));
    ASSERT_TRUE(test::awaitWrite(f.library->add(plain, {}, {})));
    f.settle();
    EXPECT_EQ(f.library->tagsByCapture().size(), 1u);
    EXPECT_EQ(f.library->tagsByCapture().at(tagged.id), (std::vector<std::string>{"bug", "ui"}));
    EXPECT_EQ(f.library->allTags().size(), 2u);
}

// Four writes that the store must refuse, then one it accepts, to show the spies do count.
TEST(LibraryTest, AFailedWriteTellsItsCallerWhyAndChangesNothingElse) {
    LibraryFixture f;
    const Capture capture = LibraryFixture::makeCapture("first");
    ASSERT_TRUE(test::awaitWrite(f.library->add(capture, {"a"}, {})));
    f.settle();
    const Published before = published(*f.library);
    // The spies are made after settle, so they count only what the cases and the final status
    // change cause.
    QSignalSpy reloads(f.library.get(), &Library::reloaded);
    QSignalSpy told(f.account.get(), &Account::localChangeNoted);

    struct Case {
        const char* name;
        std::function<WriteResult<>()> write;
    };
    const std::vector<Case> cases{
        {"the same id twice",
         [&] {
             // The capture's id is already stored, so this second add of it has to fail.
             return test::awaitWrite(f.library->add(capture, {}, {}));
         }},
        {"tags of no capture",
         [&] {
             return test::awaitWrite(f.library->setTags({"x"}, "no-such-capture"));
         }},
        {"a comment on no capture",
         [&] {
             return test::awaitWrite(f.library->addComment("hello", "no-such-capture"));
         }},
        {"a screenshot of no capture",
         [&] {
             return test::addScreenshot(*f.library, LibraryFixture::makeImage(8, 8),
                                        "no-such-capture", CaptureMode::region);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WriteResult<> result = c.write();
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.error().empty());
        // Loading went well: a write's failure is its caller's to show.
        EXPECT_FALSE(f.library->loadError());
        // A failed write leaves no reload queued behind it.
        EXPECT_FALSE(f.library->reloadPending());
        // The whole published picture is compared, not just the capture list.
        EXPECT_EQ(published(*f.library), before);
    }
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(told.count(), 0);

    // The one write that succeeds brings exactly one reload and one notice to the account, so the
    // zero counts above are not for want of wiring.
    const WriteResult<> resolved =
        test::awaitWrite(f.library->setStatus(CaptureStatus::resolved, capture.id));
    EXPECT_TRUE(resolved);
    EXPECT_TRUE(resolved.error().empty());
    f.settle();
    EXPECT_FALSE(f.library->loadError());
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(told.count(), 1);
}

// A group's default visibility is private; asking again for the name in another case returns the
// group already listed instead of making a second.
TEST(LibraryTest, ANewGroupIsPublishedAndANameInUseGivesTheListedGroup) {
    LibraryFixture f;
    const auto created =
        test::awaitWrite(f.library->createGroup("Checkout", "#6E7BF2", "/src/shop"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, "Checkout");
    EXPECT_EQ(created->path, "/src/shop");
    EXPECT_EQ(created->visibility, GroupVisibility::privateGroup);
    f.settle();
    ASSERT_EQ(f.library->groups().size(), 1u);
    EXPECT_EQ(f.library->groups().front().id, created->id);
    EXPECT_EQ(f.library->groups().front().colorHex, "#6E7BF2");

    // "checkout" differs from "Checkout" only by case, yet the same id comes back.
    const auto again = test::awaitWrite(f.library->createGroup("checkout", "#000000"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, created->id);
    f.settle();
    EXPECT_EQ(f.library->groups().size(), 1u);
}

// A detail read takes a mask of parts; each image read back by id equals the one listed in the
// detail.
TEST(LibraryTest, ReadsTheScreenshotsCommentsAndHistoryOfOneCapture) {
    LibraryFixture f;
    const Capture capture = LibraryFixture::makeCapture("read me");
    ASSERT_TRUE(test::awaitWrite(f.library->add(capture, {}, {})));
    ASSERT_TRUE(test::addScreenshot(*f.library, LibraryFixture::makeImage(30, 20), capture.id,
                                    CaptureMode::region));
    ASSERT_TRUE(test::awaitWrite(f.library->addComment("looks off", capture.id)));

    const CaptureDetail detail = f.readDetail(
        capture.id, DetailParts(DetailPart::images) | DetailPart::comments | DetailPart::activity);
    ASSERT_FALSE(detail.error);
    const auto& images = detail.images;
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(f.readImage(images[0].id), images[0]);
    // An unknown image id reads as an empty result rather than an error.
    EXPECT_FALSE(f.readImage("no-such-image"));
    ASSERT_EQ(detail.comments.size(), 1u);
    EXPECT_EQ(detail.comments[0].body, "looks off");
    EXPECT_FALSE(detail.activity.empty());
    // An unknown capture yields no images.
    EXPECT_TRUE(f.readDetail("no-such-capture", DetailPart::images).images.empty());
}

// The screenshot names another capture, so the whole add fails and the capture row is not kept
// either.
TEST(LibraryTest, AFailedAddLeavesNoHalfSavedCapture) {
    LibraryFixture f;
    Capture capture = LibraryFixture::makeCapture("with a bad screenshot");
    CaptureImage image;
    image.id = "img";
    image.captureID = "another-capture";
    image.imagePath = "2024/01/img.png";
    EXPECT_FALSE(test::awaitWrite(f.library->add(capture, {"tag"}, {image})));
    // Checked in the store itself, not only in what the facade publishes.
    EXPECT_FALSE(f.store().capture(capture.id));
    image.captureID = capture.id;
    // The same id adds cleanly afterwards, which also shows the failed attempt left no row behind.
    EXPECT_TRUE(test::awaitWrite(f.library->add(capture, {"tag"}, {image})));
    f.settle();
    ASSERT_EQ(f.library->captures().size(), 1u);
    // The published capture takes its image path from the screenshot it was added with.
    EXPECT_EQ(f.library->captures()[0].imagePath, "2024/01/img.png");
}

// The view's copy predates the agent's claim; its update must carry only the note and priority it
// changed.
TEST(LibraryTest, UpdateWritesOnlyWhatTheViewChanged) {
    LibraryFixture f;
    const Capture capture = LibraryFixture::makeCapture("before");
    ASSERT_TRUE(test::awaitWrite(f.library->add(capture, {}, {})));
    f.settle();
    // whole() turns the published item back into a full Capture to edit.
    Capture edited = f.library->captures().at(0).whole();

    // An agent claims the capture after the view took its copy.
    CaptureStore agent(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>());
    // The claim moves the status to inProgress and sets claimedBy, as the checks below show.
    ASSERT_TRUE(agent.claim(capture.id, "claude"));

    edited.note = "after";
    edited.priority = CapturePriority::high;
    EXPECT_TRUE(test::awaitWrite(f.library->update(edited)));
    f.settle();
    const auto stored = f.store().capture(capture.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->note, "after");
    EXPECT_EQ(stored->priority, CapturePriority::high);
    // Status and claimant are the agent's, though the stale copy still held the old ones.
    EXPECT_EQ(stored->status, CaptureStatus::inProgress);
    EXPECT_EQ(stored->claimedBy, "claude");
    EXPECT_EQ(f.library->captures().at(0).claimedBy, "claude");
}

// The user's change to a note is made on the note as stored when it is written, so that an
// agent's change elsewhere in it stays. Where both changed the same characters, the user's text
// stands, the agent's is kept in as many comments as it needs, each naming it and within a
// comment's length, and the log says so, naming the capture.
TEST(LibraryTest, AChangedNoteKeepsAnotherProgramsChangeElsewhereAndLogsAClash) {
    // Each case sets the note three ways: before is the pane's baseline, typed is the user's text,
    // agent is what another program stored meanwhile; stored is the merged result and logged, when
    // set, a piece the log must hold.
    struct Case {
        const char* name;
        std::string before; // as the pane loaded it
        std::string typed;  // as the user left it
        std::string agent;  // as an agent stored it meanwhile
        std::string stored;
        const char* logged = nullptr;
    };
    // 99,998 characters, so "n" plus this is 99,999; with the agent's "PRE " added the merge is
    // refused as too long, the user's text stands whole and the clash is logged.
    const std::string most(99'998, 'u');
    // For example "side by side": before "a b", the user changes b, the agent a, so both land as
    // "A B"; in "one word changed by both" both touched "ab", the user's "aB" stands and the log
    // quotes the agent's change as “ab” → “Ab”.
    const std::vector<Case> cases{
        {"the agent at the front, the user at the start", "note", "U0 note", "PRE0 note",
         "U0 PRE0 note"},
        {"the agent at the end, the user at the start", "note", "U0 note", "note END",
         "U0 note END"},
        {"the agent at the start, the user at the end", "note", "note U1", "PRE0 note",
         "PRE0 note U1"},
        {"side by side", "a b", "a B", "A b", "A B"},
        {"one word changed by both", "ab", "aB", "Ab", "aB",
         "\u201Cab\u201D \u2192 \u201CAb\u201D"},
        {"the same change on both sides", "note", "note!", "note!", "note!"},
        {"the note as the pane loaded it", "note", "U0 note", "note", "U0 note"},
        {"the same word", "one two", "one 2", "one deux", "one 2",
         "\u201Ctwo\u201D \u2192 \u201Cdeux\u201D"},
        {"the line the user edits taken out", "keep\nthis line", "keep\nthis longer line", "keep",
         "keep\nthis longer line", "\u201C this line\u201D \u2192 \u201C\u201D"},
        {"a word typed beside the same word", "aa b", "aa aa b", "x aa b", "x aa aa b"},
        {"other bytes of one character", "\u00E9", "\u0129", "\u00E4", "\u0129",
         "\u201C\u00E9\u201D \u2192 \u201C\u00E4\u201D"},
        {"the agent at two places, the user between", "first second", "first U1 second",
         "PRE first second POST", "PRE first U1 second POST"},
        {"a word and the word after it", "one three", "one two three", "one 3", "one two 3"},
        {"emoji at three places", "\u65E5 \u8A9E", "\u65E5 \U0001F41B \u8A9E",
         "\U0001F600\u65E5 \u8A9E\U0001F600", "\U0001F600\u65E5 \U0001F41B \u8A9E\U0001F600"},
        {"a chain of clashes, and a change apart", "a b-c d", "a B-C d", "a X d!", "a B-C d!",
         "\u201Cb-c\u201D \u2192 \u201CX\u201D"},
        {"too long together", "n", "n" + most, "PRE n", "n" + most, "too long together"},
        {"longer than a comment", "one two", "one 2",
         "one " + std::string(TextLimits::commentCharacters, 'w'), "one 2", "\u201Ctwo\u201D"},
    };
    // One fixture and one agent store serve all the cases, each case on a capture of its own.
    LibraryFixture f;
    CaptureStore agent(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Capture capture = LibraryFixture::makeCapture(c.before);
        ASSERT_TRUE(test::awaitWrite(f.library->add(capture, {}, {})));
        Capture other = *agent.capture(capture.id);
        // The baseline is the note as the pane loaded it, the common ancestor for the merge.
        const auto baseline = std::make_shared<NoteBaseline>(c.before, now());
        other.note = c.agent;
        agent.update(other);
        // The activity names "claude", and every comment kept for a clash must carry that name as
        // its author.
        agent.recordActivity(capture.id, "updated", "note", "claude", makeUUID(), now());
        // The clash report goes to stderr, so it is captured just around the write.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(test::awaitWrite(f.library->changeNote(baseline, c.typed, capture.id)));
        const std::string log = testing::internal::GetCapturedStderr();
        // Compared with == so a failure prints at most 40 bytes of a note that can run to 99,999.
        EXPECT_TRUE(f.store().capture(capture.id)->note == c.stored) << c.stored.substr(0, 40);
        const std::vector<Comment> kept = f.store().comments(capture.id);
        // One comment per clash plus one more for each full comment length of the agent's note: in
        // "longer than a comment" the note is commentCharacters + 4 bytes, so two comments;
        // shorter notes give one.
        EXPECT_EQ(kept.size(), c.logged ? 1 + c.agent.size() / TextLimits::commentCharacters : 0);
        for (const Comment& comment : kept) {
            EXPECT_EQ(comment.author + " " + comment.kind, "claude conflict") << comment.body;
            // Each kept comment stays within a comment's length, however long the agent's note.
            EXPECT_FALSE(TextLimits::exceeds(comment.body, TextLimits::commentCharacters));
        }
        const std::string told =
            "[tavro] the note of capture " + capture.shortID() + " was changed by another program";
        // The capture's short id is named in the log exactly when a clash was expected.
        EXPECT_EQ(log.find(told) != std::string::npos, c.logged != nullptr) << log;
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
    }
}

// A screenshot turns a text capture into its own mode but leaves a region capture as region.
TEST(LibraryTest, AScreenshotGivesANoteItsModeAndLeavesOtherModes) {
    LibraryFixture f;
    const Capture note =
        LibraryFixture::makeCapture("note", CapturePriority::normal, CaptureMode::text);
    const Capture region = LibraryFixture::makeCapture("region");
    ASSERT_TRUE(test::awaitWrite(f.library->add(note, {}, {})));
    ASSERT_TRUE(test::awaitWrite(f.library->add(region, {}, {})));

    EXPECT_TRUE(test::addScreenshot(*f.library, LibraryFixture::makeImage(30, 20), note.id,
                                    CaptureMode::fullscreen));
    EXPECT_TRUE(test::addScreenshot(*f.library, LibraryFixture::makeImage(30, 20), region.id,
                                    CaptureMode::fullscreen));
    EXPECT_EQ(f.store().capture(note.id)->captureMode, CaptureMode::fullscreen);
    EXPECT_EQ(f.store().capture(region.id)->captureMode, CaptureMode::region);
    const auto images = f.store().images(note.id);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 30);
    // The files and image counts are checked only once the facade has settled.
    f.settle();
    EXPECT_TRUE(fs::exists(TavroPaths::capturesRoot() / images[0].imagePath));
    // The thumbnail path is optional; this screenshot must have one.
    EXPECT_TRUE(fs::exists(TavroPaths::thumbsRoot() / *images[0].thumbPath));
    EXPECT_EQ(f.library->state()->imageCounts().at(note.id), 1);
}

// The row fails for an unknown capture, and neither a capture image nor a thumbnail is left on
// disk.
TEST(LibraryTest, AScreenshotWhoseRowCannotBeWrittenLeavesNoFiles) {
    LibraryFixture f;
    const auto added = test::addScreenshot(*f.library, LibraryFixture::makeImage(30, 20),
                                           "no-such-capture", CaptureMode::region);
    EXPECT_FALSE(added);
    EXPECT_FALSE(added.error().empty());
    EXPECT_EQ(filesUnder(TavroPaths::capturesRoot()), 0u);
    EXPECT_EQ(filesUnder(TavroPaths::thumbsRoot()), 0u);
}

// The first screenshot is the cover; after the delete, only it and its thumbnail leave the cache
// while the second image stays.
TEST(LibraryTest, DeletingACaptureEvictsOnlyItsCoverFromTheCache) {
    LibraryFixture f;
    const Capture capture = LibraryFixture::makeCapture("doomed");
    ASSERT_TRUE(test::awaitWrite(f.library->add(capture, {}, {})));
    ASSERT_TRUE(test::addScreenshot(*f.library, LibraryFixture::makeImage(30, 20), capture.id,
                                    CaptureMode::region));
    ASSERT_TRUE(test::addScreenshot(*f.library, LibraryFixture::makeImage(40, 20), capture.id,
                                    CaptureMode::region));
    const auto images = f.store().images(capture.id);
    ASSERT_EQ(images.size(), 2u);
    // Builds the same path strings the cache was loaded with, since cached() is asked by those
    // strings.
    auto path = [](const fs::path& root, const std::string& relative) {
        return toQString((root / relative).string());
    };
    const QString cover = path(TavroPaths::capturesRoot(), images[0].imagePath);
    const QString coverThumb = path(TavroPaths::thumbsRoot(), *images[0].thumbPath);
    const QString second = path(TavroPaths::capturesRoot(), images[1].imagePath);
    // Each file is loaded into the cache first, so an eviction can be seen.
    for (const QString& file : {cover, coverThumb, second}) {
        bool done = false;
        f.thumbnails.load(file, nullptr, [&](const QImage&) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    }
    EXPECT_TRUE(test::awaitWrite(f.library->deleteCapture(capture.id)));
    f.settle();
    EXPECT_FALSE(f.library->loadError());
    EXPECT_FALSE(f.thumbnails.cached(cover));
    EXPECT_FALSE(f.thumbnails.cached(coverThumb));
    EXPECT_TRUE(f.thumbnails.cached(second));
    EXPECT_TRUE(f.library->captures().empty());
}

// The write itself succeeds and answers false for an image the store does not have, setting no
// load error.
TEST(LibraryTest, DeletingAScreenshotTheStoreNoLongerHasAnswersFalseQuietly) {
    LibraryFixture f;
    CaptureImage gone;
    gone.id = "gone";
    const auto deleted = test::awaitWrite(f.library->deleteImage(gone));
    ASSERT_TRUE(deleted);
    EXPECT_FALSE(*deleted);
    EXPECT_FALSE(f.library->loadError());
}

// With no signed-in user only an unauthored capture is mine; once u1 signs in, u1's and unauthored
// ones are, and u2's is not.
TEST(LibraryTest, MineMeansAuthoredByTheSignedInUserOrByNobody) {
    LibraryFixture f;
    Capture anonymous = LibraryFixture::makeCapture("a");
    Capture authored = LibraryFixture::makeCapture("b");
    authored.authorID = "u1";
    EXPECT_TRUE(f.library->isMine(anonymous));
    EXPECT_FALSE(f.library->isMine(authored));
    f.store().setSyncMeta("user_id", "u1");
    // The user id is read only on reload, so isMine sees it only after this.
    f.reloadAndWait();
    EXPECT_EQ(f.library->currentUserID(), "u1");
    EXPECT_TRUE(f.library->isMine(anonymous));
    EXPECT_TRUE(f.library->isMine(authored));
    authored.authorID = "u2";
    EXPECT_FALSE(f.library->isMine(authored));
}

// With no session bus address and no runtime dir, no notification can travel, so only the poll can
// find the probe's write.
TEST(LibraryTest, PicksUpAnotherProgramsWriteAtTheNextPollWithoutABus) {
    test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    test::ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    LibraryFixture f(makeStoreChangeListener());
    const Capture capture = LibraryFixture::makeCapture("shared");
    ASSERT_TRUE(test::awaitWrite(f.library->add(capture, {}, {})));
    f.settle();

    // A separate process claims and resolves the capture through its own connection.
    const auto result =
        test::ProcessRunner::run({TAVRO_STORE_PROBE, "claim-resolve",
                                  TavroPaths::databasePath().string(), capture.id, "1", "agent"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // 3 s poll, with a little room for a loaded machine.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return f.library->captures().at(0).status == CaptureStatus::resolved; }, 3500));
    EXPECT_EQ(f.library->counts().at(CaptureStatus::resolved), 1);
    // Once no capture is open the open entry is gone from counts, not kept at zero.
    EXPECT_FALSE(f.library->counts().contains(CaptureStatus::open));
}

// The bot is listed after both people though its name sorts before zoe's; Ada comes before zoe.
TEST(LibraryTest, PeopleAndWorkspacesComeFromTheStore) {
    LibraryFixture f;
    // Each SyncLedger is a temporary over the test's own store; the facade sees these rows only
    // after reloadAndWait.
    SyncLedger(f.store()).upsertPerson({.id = "bot", .name = "Build Bot", .kind = "bot"});
    SyncLedger(f.store()).upsertPerson({.id = "u2", .name = "zoe", .kind = "person"});
    SyncLedger(f.store()).upsertPerson({.id = "u1", .name = "Ada", .kind = "person"});
    SyncLedger(f.store()).replaceWorkspaces(
        {{.id = "w1", .name = "Team", .slug = "team", .role = "owner"}});
    f.reloadAndWait();

    std::vector<std::string> names;
    for (const auto& person : f.library->people())
        names.push_back(person.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Ada", "zoe", "Build Bot"}));
    ASSERT_EQ(f.library->workspaces().size(), 1u);
    EXPECT_EQ(f.library->workspaces().front().name, "Team");

    EXPECT_EQ(f.library->person("u1")->name, "Ada");
    // No id and an unknown id both find nobody.
    EXPECT_FALSE(f.library->person(std::nullopt));
    EXPECT_FALSE(f.library->person("nobody"));
    // Someone the store learnt of after the last reload is found once the board is read again:
    // the GUI thread never asks the store itself.
    SyncLedger(f.store()).upsertPerson({.id = "u3", .name = "Late", .kind = "person"});
    f.reloadAndWait();
    EXPECT_EQ(f.library->person("u3")->name, "Late");
}

namespace {

// Another program's store whose every notification reaches the facade's listener at once, as
// the session bus would deliver it.
class RelayedNotifier final : public StoreChangeNotifier {
public:
    // Holds a reference to the listener the facade owns; the agent store using it is made after
    // the fixture, so it is destroyed first.
    explicit RelayedNotifier(StoreChangeListener& listener)
        : listener_(listener) {}
    // Emits at once, on the writing thread, for each of the agent's commits, as a bus would
    // deliver them one by one.
    void post() override { emit listener_.changed(); }

private:
    StoreChangeListener& listener_;
};

} // namespace

// Fifty notifications arrive in a burst, yet the facade reloads only once and signals only the two
// values that moved.
TEST(LibraryTest, ABurstOfFiftyWritesByAnotherProgramReloadsOnce) {
    auto listener = std::make_unique<StoreChangeListener>();
    // Kept as a reference before the listener is moved into the fixture, so the relay can reach
    // it.
    StoreChangeListener& heard = *listener;
    LibraryFixture f(std::move(listener));
    const Capture capture = LibraryFixture::makeCapture("busy");
    ASSERT_TRUE(test::awaitWrite(f.library->add(capture, {}, {})));
    f.settle();

    CaptureStore agent(TavroPaths::databasePath(), std::make_shared<RelayedNotifier>(heard));
    QSignalSpy reloads(f.library.get(), &Library::reloaded);
    QSignalSpy changes(f.library.get(), &Library::changed);
    for (int i = 0; i < 50; ++i) {
        Comment comment;
        comment.id = "agent-" + std::to_string(i);
        comment.captureID = capture.id;
        comment.author = "agent";
        comment.isAgent = true;
        comment.body = "step " + std::to_string(i);
        // now() + i gives each comment a distinct, rising time.
        comment.createdAt = now() + i;
        comment.kind = "comment";
        agent.addComment(comment);
    }
    f.settle();
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(f.library->state()->commentCounts().at(capture.id), 50);
    // One signal for each value that moved, none for the rest.
    std::set<Library::Property> signalled;
    for (const auto& arguments : changes)
        signalled.insert(arguments[0].value<Library::Property>());
    // Adding comments moves the capture list and the comment counts, and nothing else is
    // signalled.
    EXPECT_EQ(signalled, (std::set<Library::Property>{Library::Property::captures,
                                                      Library::Property::commentCounts}));
    EXPECT_EQ(changes.count(), 2);
}

// checkForChanges compares a stamp first; while it has not moved, five checks make no reload and
// no change signal.
TEST(LibraryTest, ARequestThatFindsTheStampUnmovedReadsNothingElse) {
    LibraryFixture f;
    ASSERT_TRUE(test::awaitWrite(f.library->add(LibraryFixture::makeCapture("still"), {}, {})));
    f.settle();
    QSignalSpy reloads(f.library.get(), &Library::reloaded);
    QSignalSpy changes(f.library.get(), &Library::changed);
    for (int i = 0; i < 5; ++i) {
        f.library->checkForChanges();
        f.settle();
    }
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(changes.count(), 0);

    // Asked for outright, the board is read even so, and nothing in it differs.
    f.reloadAndWait();
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(changes.count(), 0);
}

// Another program's store with a null notifier, so each change is found only by an explicit check,
// one reload per step: three in all.
TEST(LibraryTest, AGroupCreatedByAnotherProgramAppearsInTheApp) {
    LibraryFixture f;
    ASSERT_TRUE(test::awaitWrite(f.library->add(LibraryFixture::makeCapture("first"), {}, {})));
    f.settle();
    // No notification reaches the app: only the poll's check can find these writes.
    CaptureStore other(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>());
    QSignalSpy reloads(f.library.get(), &Library::reloaded);

    CaptureGroup group;
    group.id = "g-other";
    group.name = "Checkout";
    group.colorHex = "#FF0000";
    group.createdAt = group.updatedAt = now();
    other.upsertGroup(group);
    f.library->checkForChanges();
    f.settle();
    ASSERT_EQ(f.library->groups().size(), 1u);
    EXPECT_EQ(f.library->groups()[0].name, "Checkout");

    // A rename keeps every count and time the board had.
    other.db().execute("UPDATE groups SET name = 'Payments' WHERE id = 'g-other';");
    f.library->checkForChanges();
    f.settle();
    EXPECT_EQ(f.library->groups().at(0).name, "Payments");

    SyncLedger(other).upsertPerson({.id = "u9", .name = "Grace", .kind = "person"});
    SyncLedger(other).replaceWorkspaces(
        {{.id = "w9", .name = "Ops", .slug = "ops", .role = "owner"}});
    f.library->checkForChanges();
    f.settle();
    // One person and one workspace, both written through the other program's ledger.
    EXPECT_EQ(f.library->people().size(), 1u);
    EXPECT_EQ(f.library->workspaces().at(0).name, "Ops");
    EXPECT_EQ(reloads.count(), 3);
}

// Six writes queued at once, each depending on the one before; they answer in order, on the
// facade's thread, and the stray comment's failure does not stop the delete after it.
TEST(LibraryWriterTest, WritesAnswerOnTheGuiThreadInTheOrderTheyWereMade) {
    LibraryFixture f;
    const Capture capture = LibraryFixture::makeCapture("ordered");
    std::vector<std::string> answered;
    std::vector<bool> onGuiThread;
    // Gives each write a callback that notes its name, whether it failed, and whether it ran on
    // the facade's thread.
    auto record = [&](const char* name) {
        return [&, name](const auto& result) {
            answered.push_back(std::string(name) + (result.ok() ? "" : " failed"));
            onGuiThread.push_back(QThread::currentThread() == f.library->thread());
        };
    };
    QObject context;
    // Each write depends on the one before it: out of order, some would fail.
    f.library->add(capture, {}, {}).then(&context, record("add"));
    f.library->setTags({"ui"}, capture.id).then(&context, record("tags"));
    f.library->addComment("first", capture.id).then(&context, record("comment"));
    f.library->setStatus(CaptureStatus::resolved, capture.id).then(&context, record("status"));
    f.library->addComment("second", "no-such-capture").then(&context, record("stray comment"));
    f.library->deleteCapture(capture.id).then(&context, record("delete"));
    EXPECT_TRUE(answered.empty()) << "a write answered before the event loop ran";
    // All six are queued before any has run, since no event has been processed yet.
    EXPECT_EQ(f.library->writesPending(), 6);
    f.settle();
    EXPECT_EQ(answered, (std::vector<std::string>{"add", "tags", "comment", "status",
                                                  "stray comment failed", "delete"}));
    EXPECT_EQ(onGuiThread, std::vector<bool>(6, true));
    EXPECT_TRUE(f.library->captures().empty());
    // The store still has the first comment after the capture's delete; the stray one was never
    // written.
    EXPECT_EQ(f.store().comments(capture.id).size(), 1u);
}

// The other program holds the write lock; the add waits on the writer while the GUI thread keeps
// turning, then commits once the lock is released.
TEST(LibraryWriterTest,
     AWriteWhileAnotherProgramHoldsTheLockLeavesTheGuiThreadFreeAndCommitsLater) {
    LibraryFixture f;
    CaptureStore other(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>());
    other.db().executeRaw("BEGIN IMMEDIATE TRANSACTION;");
    const Capture capture = LibraryFixture::makeCapture("waits its turn");
    std::optional<WriteResult<>> answer;
    QObject context;
    f.library->add(capture, {"ui"}, {}).then(&context, [&](const WriteResult<>& result) {
        answer.emplace(result);
    });

    // The GUI thread keeps turning while the writer waits on the lock.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    // Ten 10 ms ticks show the event loop ran for at least 100 ms with the write still blocked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 10; }, 4000));
    EXPECT_FALSE(answer);
    // The blocked add is still counted as pending.
    EXPECT_EQ(f.library->writesPending(), 1);

    other.db().executeRaw("COMMIT;");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_TRUE(*answer) << answer->error();
    f.settle();
    ASSERT_EQ(f.library->captures().size(), 1u);
    EXPECT_EQ(f.library->captures()[0].id, capture.id);
    EXPECT_EQ(f.library->tagsByCapture().at(capture.id), std::vector<std::string>{"ui"});
}

// Another program keeps the library's write lock for longer than one busy wait (5 s): the
// pane's status change and the note box's save queued behind it both wait their turn and land.
TEST(LibraryWriterTest, EveryWriteWaitsOutALockHeldPastOneBusyWait) {
    // The commit comes at 5.6 s, past one busy wait; both queued writes must still succeed rather
    // than time out.
    LibraryFixture f;
    const Capture shown = LibraryFixture::makeCapture("in the pane");
    const Capture typed = LibraryFixture::makeCapture("typed in the note box");
    f.store().insert(shown);
    CaptureStore other(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>());
    other.db().executeRaw("BEGIN IMMEDIATE TRANSACTION;");
    QElapsedTimer held;
    held.start();
    // How long the other program holds the lock is the case itself, not a wait for it.
    QTimer::singleShot(5600, Qt::PreciseTimer, [&] { other.db().executeRaw("COMMIT;"); });
    std::optional<WriteResult<>> status, saved;
    QObject context;
    f.library->setStatus(CaptureStatus::resolved, shown.id)
        .then(&context, [&](const WriteResult<>& result) { status.emplace(result); });
    f.library->add(typed, {"ui"}, {}).then(&context, [&](const WriteResult<>& result) {
        saved.emplace(result);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return status && saved; }, 30000));
    // Answers came only after the other program committed, a little under its 5.6 s hold.
    EXPECT_GE(held.elapsed(), 5500);
    EXPECT_TRUE(*status) << status->error();
    EXPECT_TRUE(*saved) << saved->error();
    f.settle();
    EXPECT_EQ(f.store().capture(shown.id)->status, CaptureStatus::resolved);
    EXPECT_TRUE(f.store().capture(typed.id));
}

// Destroying the facade with two writes still queued makes both before it is gone.
TEST(LibraryWriterTest, WritesStillQueuedWhenTheFacadeGoesAreMade) {
    LibraryFixture f;
    const Capture capture = LibraryFixture::makeCapture("made on the way out");
    // Results are ignored; only the store's rows afterwards show the writes were made.
    f.library->add(capture, {}, {}).ignoreResult();
    f.library->addComment("last words", capture.id).ignoreResult();
    f.library.reset();
    EXPECT_TRUE(f.store().capture(capture.id));
    EXPECT_EQ(f.store().comments(capture.id).size(), 1u);
}

// Twelve writes, run in order and each depending on earlier ones, are each announced once by the
// time they answer, and not again by the reload that follows.
TEST(LibraryTest, EachCommittedWriteIsAnnouncedOnce) {
    LibraryFixture f;
    const Capture capture = LibraryFixture::makeCapture("announced");
    std::optional<CaptureGroup> group;
    // Reads the first stored screenshot, so the mark-up and its delete need "add a screenshot" to
    // have run first.
    auto image = [&] {
        return f.store().images(capture.id).front();
    };
    auto ok = [](const auto& result) {
        return bool(result);
    };
    struct Case {
        const char* name;
        std::function<bool()> write;
    };
    const std::vector<Case> cases{
        {"add",
         [&] {
             return ok(test::awaitWrite(f.library->add(capture, {"a"}, {})));
         }},
        {"add a screenshot",
         [&] {
             return ok(test::addScreenshot(*f.library, LibraryFixture::makeImage(8, 8), capture.id,
                                           CaptureMode::region));
         }},
        {"mark up",
         [&] {
             return ok(test::awaitWrite(f.library->saveAnnotation(Annotation{}, image())));
         }},
        {"delete the screenshot",
         [&] {
             return ok(test::awaitWrite(f.library->deleteImage(image())));
         }},
        {"status",
         [&] {
             return ok(test::awaitWrite(f.library->setStatus(CaptureStatus::resolved, capture.id)));
         }},
        {"assign",
         [&] {
             // Assigning to no one is still a committed write and is announced.
             return ok(test::awaitWrite(f.library->assign(std::nullopt, capture.id)));
         }},
        {"edit",
         [&] {
             Capture edited = capture;
             edited.note = "edited";
             return ok(test::awaitWrite(f.library->update(edited)));
         }},
        {"tags",
         [&] {
             return ok(test::awaitWrite(f.library->setTags({"b"}, capture.id)));
         }},
        {"comment",
         [&] {
             return ok(test::awaitWrite(f.library->addComment("hi", capture.id)));
         }},
        {"new group",
         [&] {
             auto created = test::awaitWrite(f.library->createGroup("Announced", "#6E7BF2"));
             // Kept for the group delete that follows; that case dereferences it.
             if (created)
                 group = created.value();
             return ok(created);
         }},
        {"delete the group",
         [&] {
             return ok(test::awaitWrite(f.library->deleteGroup(group->id)));
         }},
        {"delete",
         [&] {
             return ok(test::awaitWrite(f.library->deleteCapture(capture.id)));
         }},
    };
    QSignalSpy announced(f.library.get(), &Library::localChangeCommitted);
    QSignalSpy noted(f.account.get(), &Account::localChangeNoted);
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT stops at the first failure, since later cases rely on earlier ones.
        ASSERT_TRUE(c.write());
        ++expected;
        // Announced by the time it answers, and not again by the reload that follows.
        EXPECT_EQ(announced.count(), expected);
        f.settle();
        EXPECT_EQ(announced.count(), expected);
        // The account's notices are counted the same way as the facade's announcements.
        EXPECT_EQ(noted.count(), expected) << "the account hears each one";
    }
}
