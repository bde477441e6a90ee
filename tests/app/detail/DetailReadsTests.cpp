/*
 * Tests how the detail pane reads a capture's screenshots, comments and history away from the UI
 * thread, through its three DetailFeed objects and Library::readDetail. OpenThread stores two
 * captures and gives the first a screenshot plus five comments and status changes, written through
 * a second store's connection. It then opens a CaptureDetailView on that first capture. The tests
 * sum readsAsked across the feeds to see whether a change set off another read, and they compare
 * widget pointers to see that cards and history rows are reused. They also cover a table that
 * can't be read, screenshot files that arrive late, and readDetail dropping an answer whose
 * context object is gone.
 */
#include "compose/CaptureImageView.h"
#include "compose/Filmstrip.h"
#include "detail/CaptureDetailView.h"
#include "detail/CommentCard.h"
#include "detail/CommentSection.h"
#include "detail/DetailFeed.h"
#include "detail/HistorySection.h"
#include "detail/ScreenshotArea.h"
#include "files/ScreenshotFiles.h"
#include "ledger/SyncLedger.h"
#include "model/Paths.h"
#include "model/Uuid.h"
#include "ui/WrappingLabel.h"
#include "values/QtImage.h"
#include "values/Utf8.h"

#include "LibraryFixture.h"
#include "RecordingActions.h"
#include "WriteAnswer.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tavro;
using tavro::test::LibraryFixture;

namespace {

// Every call makes a fresh id and the current time, so comments with equal bodies are still
// separate rows.
Comment commentOn(const std::string& captureID, const std::string& body) {
    return Comment{.id = makeUUID(),
                   .captureID = captureID,
                   .author = "claude",
                   .isAgent = true,
                   .body = body,
                   .createdAt = now(),
                   .kind = "comment"};
}

// A capture with a thread and a history, another beside it, and the pane open on the first.
// Other programs write through a connection of their own.
struct OpenThread {
    // agent is a second CaptureStore on the library's own database file. Its comments and statuses
    // reach the board through the reloadAndWait below, before the pane is built.
    OpenThread()
        : agent(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>()) {
        const Capture open = LibraryFixture::makeCapture("the open one");
        const Capture other = LibraryFixture::makeCapture("another one");
        EXPECT_TRUE(test::awaitWrite(f.library->add(open, {}, {})));
        EXPECT_TRUE(test::awaitWrite(f.library->add(other, {}, {})));
        EXPECT_TRUE(test::addScreenshot(*f.library, LibraryFixture::makeImage(40, 30), open.id,
                                        CaptureMode::region));
        // Five comments, each followed by a status change that alternates between in progress
        // (even i) and open (odd i), so the history holds several events by the same author.
        for (int i = 0; i < 5; ++i) {
            agent.addComment(commentOn(open.id, "comment " + std::to_string(i)));
            agent.setStatus(open.id, i % 2 ? CaptureStatus::open : CaptureStatus::inProgress,
                            "claude");
        }
        openID = open.id;
        otherID = other.id;
        f.reloadAndWait();
        // The pane is created last, on an already published capture; the first test shows nothing
        // appears until the fixture settles.
        pane = std::make_unique<CaptureDetailView>(*f.library, actions, openID, [] {});
    }

    // What the pane reads with: the screenshots, the comments and the history.
    std::vector<DetailFeed*> feeds() const {
        // Order matters only for readability; readsAsked sums over all three feeds, so any single
        // reread raises the total.
        return {&pane->imagesFeed(), &pane->comments()->feed(), &pane->history()->feed()};
    }
    int readsAsked() const {
        int total = 0;
        for (const DetailFeed* feed : feeds())
            total += feed->readsAsked();
        return total;
    }
    void noticeAndSettle() {
        f.library->checkForChanges();
        f.settle();
    }

    LibraryFixture f;
    CaptureStore agent;
    test::RecordingActions actions;
    std::string openID;
    std::string otherID;
    std::unique_ptr<CaptureDetailView> pane;
};

// Collects card bodies in the order the section shows the cards.
std::vector<std::string> bodies(const std::vector<CommentCard*>& cards) {
    std::vector<std::string> out;
    for (const CommentCard* card : cards)
        out.push_back(card->comment().body);
    return out;
}

// Before settling, all three parts are empty. After it, the five comments appear in the order
// written and the title counts them. There is one history line per stored activity event, and the
// first line names the actor. The one screenshot belongs to the open capture.
TEST(DetailReadsTest, ThePaneShowsTheCapturesScreenshotsCommentsAndHistoryOnceTheReadsAnswer) {
    OpenThread t;
    // The reads run on the detail reader's thread: nothing is shown before they answer.
    EXPECT_TRUE(t.pane->comments()->cards().empty());
    EXPECT_TRUE(t.pane->history()->lines().isEmpty());
    EXPECT_TRUE(t.pane->state().images().empty());
    t.f.settle();

    EXPECT_EQ(bodies(t.pane->comments()->cards()),
              (std::vector<std::string>{"comment 0", "comment 1", "comment 2", "comment 3",
                                        "comment 4"}));
    EXPECT_EQ(t.pane->comments()->title(), QStringLiteral("COMMENTS (5)"));
    const auto events = t.f.store().activity(t.openID);
    ASSERT_EQ(t.pane->history()->lines().size(), static_cast<int>(events.size()));
    EXPECT_TRUE(t.pane->history()->lines().front().startsWith(QStringLiteral("claude ")));
    EXPECT_FALSE(t.pane->history()->isHidden());
    ASSERT_EQ(t.pane->state().images().size(), 1u);
    EXPECT_EQ(t.pane->state().images()[0].captureID, t.openID);
}

// The cases run in order on one pane, so state carries over: by the last case the open capture has
// six comments and one more history row. Writes to the other capture, and a reload that brings
// nothing new, cause no read at all.
TEST(DetailReadsTest, OnlyAChangeToTheOpenCaptureIsReadAgainAndRowsAreKeptAcrossReads) {
    OpenThread t;
    t.f.settle();
    struct Case {
        const char* name;
        std::function<void(OpenThread&)> write;
        bool readAgain;
        std::size_t cardsAdded;
        std::size_t rowsAdded;
    };
    const std::vector<Case> cases{
        {"a comment on another capture",
         [](OpenThread& t) { t.agent.addComment(commentOn(t.otherID, "elsewhere")); }, false, 0, 0},
        {"another capture's status",
         [](OpenThread& t) { t.agent.setStatus(t.otherID, CaptureStatus::resolved, "claude"); },
         false, 0, 0},
        {"a reload with nothing new", [](OpenThread& t) { t.f.library->reload(); }, false, 0, 0},
        {"a comment on the open capture",
         [](OpenThread& t) { t.agent.addComment(commentOn(t.openID, "new here")); }, true, 1, 0},
        {"the open capture's status",
         [](OpenThread& t) { t.agent.setStatus(t.openID, CaptureStatus::resolved, "claude"); },
         true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pointers are copied before the write so the comparison after it can tell reused widgets
        // from rebuilt ones.
        const std::vector<CommentCard*> cards = t.pane->comments()->cards();
        const std::vector<QWidget*> rows = t.pane->history()->rows();
        const int reads = t.readsAsked();
        c.write(t);
        t.noticeAndSettle();

        EXPECT_EQ(t.readsAsked() > reads, c.readAgain);
        const std::vector<CommentCard*> cardsAfter = t.pane->comments()->cards();
        ASSERT_EQ(cardsAfter.size(), cards.size() + c.cardsAdded);
        // The same card objects, in their places; new comments come last.
        EXPECT_TRUE(std::equal(cards.begin(), cards.end(), cardsAfter.begin()));
        const std::vector<QWidget*> rowsAfter = t.pane->history()->rows();
        ASSERT_EQ(rowsAfter.size(), rows.size() + c.rowsAdded);
        // New events come first, above the same row objects.
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), rowsAfter.begin() + c.rowsAdded));
    }
    // The last card is still the comment from the fourth case, since the fifth case added no
    // comment.
    EXPECT_EQ(t.pane->comments()->cards().back()->comment().body, "new here");
    EXPECT_EQ(t.pane->comments()->title(), QStringLiteral("COMMENTS (6)"));
}

// A table the pane reads that can't be read is said under its own section, which keeps what it
// showed, while the other reads on; once it can be read again the words go by themselves.
TEST(DetailReadsTest, APartThatCannotBeReadIsSaidInItsSectionUntilItReadsAgain) {
    // For each table in turn, renaming it through the agent's connection breaks only the feed that
    // reads it. The broken section shows the message built from the table name, while the other
    // section's line stays hidden. Cards and history lines already shown stay in place. Renaming
    // the table back clears the message within ten seconds without another readAgain call.
    OpenThread t;
    t.f.settle();
    // A hidden failure line reads as an empty string, so "no failure" compares equal to "".
    const auto failureOf = [](QWidget* section) {
        const auto* line = section->findChild<WrappingLabel*>(QStringLiteral("readFailure"));
        return line->isHidden() ? std::string() : line->text().toStdString();
    };
    QWidget* comments = t.pane->comments();
    QWidget* history = t.pane->history();
    for (const auto& [table, broken, beside, words] :
         {std::tuple{"comments", comments, history, "The comments"},
          {"activity", history, comments, "The history"}}) {
        t.agent.db().executeRaw("ALTER TABLE " + std::string(table) + " RENAME TO kept_aside;");
        // Every feed is asked to read again, the working one included, to show that its read
        // succeeding leaves its section without a message.
        for (DetailFeed* feed : t.feeds())
            feed->readAgain();
        ASSERT_TRUE(QTest::qWaitFor([&, at = broken] { return !failureOf(at).empty(); }));
        EXPECT_EQ(failureOf(broken), std::string(words) +
                                         " can't be read. Something went wrong in the library: "
                                         "no such table: " +
                                         table + ". Tavro tries again by itself.");
        EXPECT_EQ(failureOf(beside), "");
        EXPECT_EQ(t.pane->comments()->cards().size(), 5u);
        EXPECT_FALSE(t.pane->history()->lines().isEmpty());
        t.agent.db().executeRaw("ALTER TABLE kept_aside RENAME TO " + std::string(table) + ";");
        EXPECT_TRUE(QTest::qWaitFor([&, at = broken] { return failureOf(at).empty(); }, 10'000));
    }
}

// A screenshot pulled before its files (one kept apart by a sync conflict on another computer)
// shows as missing. Its files arrive without moving anything the board publishes of the capture,
// and the open pane shows each one as it comes.
TEST(DetailReadsTest, AScreenshotsFilesShowInTheOpenPaneAsTheyArrive) {
    OpenThread t;
    t.f.settle();
    SyncLedger ledger(t.agent);
    const std::string id = makeUUID();
    // The second image row arrives through the ledger with position 1 and no file paths, so the
    // pane lists two images but has no file for the new one.
    ledger.applyRemoteImage({{"id", id},
                             {"capture_id", t.openID},
                             {"position", 1},
                             {"width", 40},
                             {"height", 30},
                             {"original_sha256", std::string(64, 'a')},
                             {"marked_sha256", std::string(64, 'b')},
                             {"version", 1}});
    t.noticeAndSettle();
    ASSERT_EQ(t.pane->state().images().size(), 2u);
    // Selecting the second tile makes the image view show that screenshot, and with no file its
    // path is empty.
    t.pane->filmstrip()->tiles()[1]->click();
    EXPECT_TRUE(t.pane->screenshots()->imageView()->path().isEmpty()) << "no file to show yet";
    // Each call writes a 40 by 30 image under the given name. For the marked copy only its
    // imagePath is used.
    const auto write = [](const std::string& name) {
        return ScreenshotFiles::writeOriginal(*QtImage::copyFrom(LibraryFixture::makeImage(40, 30)),
                                              name, now());
    };
    const ScreenshotFiles::Original original = write(id);
    const std::string marked = write(id + "-marked").imagePath;
    // The original, then the marked copy, each stored as the sync engine stores a download.
    for (const std::optional<std::string>& markedPath : {std::optional<std::string>(), {marked}}) {
        ledger.setImagePaths(id, original.imagePath, markedPath, original.thumbPath);
        // refreshCover is called on the agent's store after setting paths, before the library is
        // told to check for changes.
        t.agent.refreshCover(t.openID);
        t.noticeAndSettle();
        // Expected file: the marked copy when one is given, otherwise the original, resolved
        // through imageFilePath.
        const std::string shown = markedPath.value_or(original.imagePath);
        EXPECT_EQ(t.pane->screenshots()->imageView()->path(),
                  toQString(TavroPaths::imageFilePath(shown)->string()));
    }
}

// The parts mask limits what readDetail fetches. Comments alone give five comments but no images
// or activity, and a capture that does not exist gives an empty answer with no error. Each case
// also sends a request whose context object is destroyed before the reader answers; its callback
// must never run.
TEST(DetailReadsTest, ReadsOnlyWhatIsAskedAndNeverAnswersAContextThatIsGone) {
    OpenThread t;
    t.f.settle();
    // DetailParts is built from one part and then or-ed with the others to ask for all three.
    const DetailParts everything =
        DetailParts(DetailPart::images) | DetailPart::comments | DetailPart::activity;
    struct Case {
        const char* name;
        std::string captureID;
        DetailParts parts;
        std::size_t images, comments;
        bool activity;
    };
    const std::vector<Case> cases{
        {"everything", t.openID, everything, 1, 5, true},
        {"comments alone", t.openID, DetailPart::comments, 0, 5, false},
        {"another capture's screenshots", t.otherID, DetailPart::images, 0, 0, false},
        {"a capture that is not there", "no-such-capture", everything, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pane asking first went away before the reader answered it.
        auto gone = std::make_unique<QObject>();
        bool goneAnswered = false;
        t.f.library->readDetail(t.openID, c.parts, gone.get(),
                                [&](const CaptureDetail&) { goneAnswered = true; });
        // The context goes before settle() runs the reader's answer, so only the check that the
        // context still exists keeps the callback from firing.
        gone.reset();
        QObject shown;
        std::optional<CaptureDetail> answer;
        t.f.library->readDetail(c.captureID, c.parts, &shown,
                                [&](CaptureDetail detail) { answer = std::move(detail); });
        t.f.settle();
        EXPECT_FALSE(goneAnswered);
        ASSERT_TRUE(answer);
        // The answer echoes the id it was asked for, even for a capture that is not there.
        EXPECT_EQ(answer->captureID, c.captureID);
        EXPECT_FALSE(answer->error);
        EXPECT_EQ(answer->images.size(), c.images);
        EXPECT_EQ(answer->comments.size(), c.comments);
        EXPECT_EQ(!answer->activity.empty(), c.activity);
    }
}

} // namespace
