#include "FlowFakes.h"
#include "FlowWorld.h"
#include "LibraryFixture.h"
#include "RecordingActions.h"
#include "WriteSeams.h"

#include "capture/CaptureController.h"
#include "desktop/PermissionsService.h"
#include "files/ScreenshotFiles.h"
#include "library/LibraryOpening.h"
#include "library/UnsavedCaptures.h"
#include "model/Paths.h"
#include "store/LibrarySweep.h"
#include "values/Preferences.h"
#include "values/Utf8.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "TempLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;
using namespace tavro;
using namespace tavro::test;

namespace {

class FlowTest : public ::testing::Test, public FlowWorld {};

} // namespace

TEST(FlowGuardsTest, RefuseANewFlowAndSaySoOnlyForScreenRecording) {
    struct Case {
        const char* name;
        std::function<void(FlowWorld&)> arrange;
        FlowRequest request;
        bool starts;
        int askedForScreenRecording;
    };
    const std::vector<Case> cases{
        {"idle", [](FlowWorld&) {}, FlowRequest::region(), true, 0},
        {"busy", [](FlowWorld& w) { w.flow.request(FlowRequest::region()); },
         FlowRequest::addScreenshotTo("c1"), false, 0},
        {"note box open", [](FlowWorld& w) { w.compose.open = true; }, FlowRequest::region(), false,
         0},
        {"note box open, stored capture", [](FlowWorld& w) { w.compose.open = true; },
         FlowRequest::addScreenshotTo("c1"), true, 0},
        {"editor open", [](FlowWorld& w) { w.editor.open = true; },
         FlowRequest::addScreenshotTo("c1"), false, 0},
        {"no screen recording", [](FlowWorld& w) { w.probe.screenRecording = false; },
         FlowRequest::region(), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld w;
        c.arrange(w);
        const int before = w.overlay.presentations;
        EXPECT_EQ(w.flow.request(c.request), c.starts);
        EXPECT_EQ(w.overlay.presentations - before, c.starts ? 1 : 0);
        EXPECT_EQ(w.needsScreenRecording, c.askedForScreenRecording);
    }
}

TEST_F(FlowTest, ARegionBecomesOnePendingScreenshotAndThenOneStoredCapture) {
    preferences.setFlag(PreferenceKey::playCaptureSound, true);
    ASSERT_TRUE(flow.request(FlowRequest::region()));
    EXPECT_TRUE(flow.isCapturing());
    overlay.finish(QRectF(100, 100, 300, 200));
    EXPECT_EQ(timer.nextDelay(), CaptureController::regionDelayMs);
    timer.runAll();
    EXPECT_FALSE(flow.isCapturing());
    ASSERT_TRUE(compose.open);
    ASSERT_EQ(compose.shown.images.size(), 1u);
    EXPECT_EQ(compose.shown.context.appName, "Editor 1");
    EXPECT_EQ(compose.shown.context.displayName, "screen-1");
    EXPECT_EQ(compose.shown.context.displayScale, 2);
    EXPECT_EQ(desktop.sounds, 1);
    settleFiles();
    EXPECT_EQ(filesUnder(TavroPaths::capturesRoot()), 1u);
    EXPECT_EQ(filesUnder(UnsavedCaptures::folder()), 1u); // room for the app's end

    compose.save("Button misaligned", {"ui"});
    f.settle();
    timer.runAll();
    f.settle();
    settleFiles();
    EXPECT_EQ(filesUnder(UnsavedCaptures::folder()), 0u);
    ASSERT_EQ(f.library->captures().size(), 1u);
    const Capture stored = f.library->captures()[0].whole();
    EXPECT_EQ(stored.id, compose.shown.id);
    EXPECT_EQ(stored.captureMode, CaptureMode::region);
    EXPECT_EQ(stored.imageWidth, 300);
    EXPECT_EQ(stored.imagePath, compose.shown.images[0].written.relativePath);
    EXPECT_EQ(f.library->tagsByCapture().at(stored.id), std::vector<std::string>{"ui"});
    EXPECT_FALSE(flow.flowActive());
    ASSERT_EQ(desktop.activations.size(), 2u); // at the end, and once the windows are back
    EXPECT_EQ(desktop.activations[0], *desktop.front);
}

TEST_F(FlowTest, ASecondRegionPressBeforeADragFilesANoteWithTheFirstContext) {
    ASSERT_TRUE(flow.request(FlowRequest::region()));
    flow.request(FlowRequest::region()); // again, before a drag
    EXPECT_FALSE(overlay.showing);
    EXPECT_FALSE(flow.isCapturing());
    ASSERT_TRUE(compose.open);
    EXPECT_EQ(compose.shown.mode, CaptureMode::text);
    EXPECT_TRUE(compose.shown.images.empty());
    EXPECT_EQ(compose.shown.context.appName, "Editor 1");
    EXPECT_EQ(context.snapshots, 1);
}

TEST_F(FlowTest, ASecondPressWhileAddingToTheNoteBoxBringsItBackWithItsDraft) {
    captureRegion();
    ComposeDraft draft;
    draft.note = "half written";
    compose.addScreenshot(draft);
    EXPECT_TRUE(overlay.showing);
    flow.request(FlowRequest::region()); // again, before a drag
    ASSERT_TRUE(compose.open);
    EXPECT_EQ(compose.shown.draft.note, "half written");
    EXPECT_EQ(compose.shown.images.size(), 1u);
}

TEST_F(FlowTest, AnotherScreenshotFreezesTheScreenOnlyOnceTheClosedNoteBoxHasGone) {
    captureRegion();
    // The real box is a frameless window that hides itself before it calls back.
    QWidget box(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    box.setWindowTitle(QStringLiteral("Tavro Note"));
    box.show();
    box.hide();
    const int frozen = overlay.freezes;
    const int shown = overlay.presentations;
    desktop.waitedFor.clear();
    compose.addScreenshot(ComposeDraft{});
    // Input is taken at once; the frame waits for the box to be gone from the screen.
    EXPECT_EQ(overlay.presentations, shown + 1);
    EXPECT_EQ(overlay.freezes, frozen);
    ASSERT_EQ(desktop.waitedFor.size(), 1u);
    EXPECT_EQ(desktop.waitedFor[0], std::vector<std::uint32_t>{std::uint32_t(box.winId())});
    EXPECT_EQ(timer.nextDelay(), CaptureController::screenSettleMs);
    timer.runAll();
    EXPECT_EQ(overlay.freezes, frozen + 1);

    // A wait that ends after its presentation was cancelled and another begun freezes nothing.
    overlay.finish(std::nullopt);
    ASSERT_TRUE(compose.open);
    compose.addScreenshot(ComposeDraft{});
    overlay.finish(std::nullopt);
    compose.addScreenshot(ComposeDraft{});
    ASSERT_EQ(timer.queue.size(), 2u);
    timer.queue.front().action();
    timer.queue.pop_front();
    EXPECT_EQ(overlay.freezes, frozen + 1);
    timer.runAll();
    EXPECT_EQ(overlay.freezes, frozen + 2);
}

TEST_F(FlowTest, TwoFullScreenPressesInTheWindowWriteNothingAndOpenANote) {
    ASSERT_TRUE(flow.request(FlowRequest::fullScreen(true)));
    timer.queue.front().action(); // the grab
    timer.queue.pop_front();
    EXPECT_EQ(flow.state(), FlowState::awaitingSecondPress);
    EXPECT_TRUE(flow.request(FlowRequest::fullScreen(true))); // the second press
    EXPECT_EQ(flow.state(), FlowState::secondPressHeard);
    timer.runAll();
    EXPECT_EQ(flow.state(), FlowState::composing);
    ASSERT_TRUE(compose.open);
    EXPECT_EQ(compose.shown.mode, CaptureMode::text);
    EXPECT_EQ(filesUnder(TavroPaths::capturesRoot()), 0u);
    EXPECT_FALSE(flow.isCapturing());
}

TEST_F(FlowTest, AddingToAStoredCaptureKeepsTheOpenNoteBoxsFlow) {
    const Capture stored = LibraryFixture::makeCapture("on the board");
    ASSERT_TRUE(test::awaitWrite(f.library->add(stored, {}, {})));
    captureRegion();
    const PendingCapture pending = *flow.pending();

    ASSERT_TRUE(flow.request(FlowRequest::addScreenshotTo(stored.id)));
    overlay.finish(QRectF(0, 0, 50, 40));
    timer.runAll();
    f.settle();
    EXPECT_EQ(f.store().images(stored.id).size(), 1u);
    EXPECT_TRUE(flow.flowActive());
    EXPECT_EQ(flow.pending(), pending);
    EXPECT_TRUE(desktop.activations.empty());

    compose.save("the new one");
    f.settle();
    EXPECT_TRUE(f.store().capture(pending.id));
    EXPECT_EQ(f.store().images(pending.id).size(), 1u);
}

TEST_F(FlowTest, AFailedExtraScreenshotBringsTheNoteBoxBackUnchanged) {
    captureRegion();
    const PendingCapture pending = *flow.pending();
    compose.addScreenshot(pending.draft);
    grabber.nullImage = true;
    overlay.finish(QRectF(0, 0, 50, 40));
    timer.runAll();
    ASSERT_EQ(desktop.captureFailures.size(), 1u);
    EXPECT_EQ(desktop.captureFailures[0], "Couldn't save the screenshot: PNG encoding failed");
    ASSERT_TRUE(compose.open);
    EXPECT_EQ(compose.shown, pending);
    EXPECT_TRUE(flow.flowActive());
    EXPECT_FALSE(flow.isCapturing());
}

TEST_F(FlowTest, AnEditorThatEndsWithoutSavingBringsTheNoteBoxBack) {
    captureRegion();
    ComposeDraft draft;
    draft.note = "typed before marking up";
    compose.annotate(0, draft);
    ASSERT_TRUE(editor.open);
    EXPECT_EQ(editor.shown.imagePath, compose.shown.images[0].written.relativePath);
    editor.cancel();
    ASSERT_TRUE(compose.open);
    EXPECT_EQ(compose.shown.draft.note, "typed before marking up");
}

TEST_F(FlowTest, ARefusedExtraScreenshotBringsTheNoteBoxBack) {
    captureRegion();
    probe.screenRecording = false;
    ComposeDraft draft;
    draft.note = "keep me";
    compose.addScreenshot(draft);
    EXPECT_EQ(needsScreenRecording, 1);
    EXPECT_FALSE(overlay.showing);
    ASSERT_TRUE(compose.open);
    EXPECT_EQ(compose.shown.draft.note, "keep me");
}

TEST_F(FlowTest, AFailedSaveKeepsTheFilesAndTheNoteBox) {
    captureRegion();
    Capture clash = LibraryFixture::makeCapture("already there");
    clash.id = flow.pending()->id;
    f.store().insert(clash);

    compose.save("my note", {"ui"});
    f.settle();
    ASSERT_EQ(desktop.saveFailures.size(), 1u);
    EXPECT_FALSE(desktop.saveFailures[0].empty());
    ASSERT_TRUE(compose.open);
    EXPECT_EQ(compose.shown.draft.note, "my note");
    EXPECT_EQ(compose.shown.draft.tagText, "ui");
    // Saved with no group: the box comes back with no group, not the default one.
    EXPECT_EQ(compose.shown.draft.groupID, std::nullopt);
    EXPECT_TRUE(compose.shown.draft.groupChosen);
    EXPECT_EQ(filesUnder(TavroPaths::capturesRoot()), 1u);
    EXPECT_TRUE(flow.flowActive());
}

// A note or a region asked for while the last capture is being stored, its files still being
// written or the library's answer awaited, waits for that answer: a stored capture keeps its files
// and the new box opens then; a refused one comes back in its note box with what was typed, and
// the new capture waits for it to be saved or discarded.
TEST(FlowSaveTest, ARequestWhileACaptureIsStoredRunsOnceTheLibraryHasAnswered) {
    struct Case {
        const char* name;
        bool refused;
        FlowRequest request;
        // What the user does with the box that came back.
        enum class Then { nothing, discard, save } then = Then::nothing;
        bool writing = false; // its files are still being written as it is saved
    };
    const std::vector<Case> cases{
        {"stored, then a note", false, FlowRequest::note()},
        {"stored, then a region", false, FlowRequest::region()},
        {"stored once written, then a region", false, FlowRequest::region(), {}, true},
        {"refused, then a note", true, FlowRequest::note()},
        {"refused, then a region, the box discarded", true, FlowRequest::region(),
         Case::Then::discard},
        {"refused, then a note, the box saved once put right", true, FlowRequest::note(),
         Case::Then::save},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld w;
        c.writing ? w.captureLargeRegion() : w.captureRegion();
        const std::string first = w.flow.pending()->id;
        if (c.refused) {
            Capture clash = LibraryFixture::makeCapture("already there");
            clash.id = first;
            w.f.store().insert(clash);
        }
        w.compose.save("first note", {"ui"});
        ASSERT_EQ(w.flow.state(), c.writing ? FlowState::composing : FlowState::saving);
        const int boxes = w.compose.presentations;
        const int overlays = w.overlay.presentations;
        EXPECT_TRUE(w.flow.request(c.request));
        EXPECT_EQ(w.compose.presentations, boxes) << "nothing opens before the answer";
        EXPECT_EQ(w.flow.pending()->id, first);
        w.settleFiles();
        w.f.settle();
        w.timer.runAll();
        if (c.refused) {
            ASSERT_EQ(w.desktop.saveFailures.size(), 1u);
            ASSERT_TRUE(w.compose.open);
            EXPECT_EQ(w.compose.shown.id, first);
            EXPECT_EQ(w.compose.shown.draft.note, "first note");
            EXPECT_EQ(filesUnder(TavroPaths::capturesRoot()), 1u);
            EXPECT_EQ(w.overlay.presentations, overlays);
            EXPECT_EQ(w.compose.presentations, boxes + 1)
                << "the held note opens no box of its own";
            if (c.then == Case::Then::discard) {
                w.compose.discard();
                w.timer.runAll();
                EXPECT_EQ(w.overlay.presentations, overlays + 1);
            }
            if (c.then != Case::Then::save)
                continue;
            w.f.store().db().executeRaw("DELETE FROM captures WHERE id = '" + first + "';");
            w.compose.save("first note", {"ui"});
            w.f.settle();
            w.timer.runAll();
        }
        const auto stored = w.f.store().capture(first);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->note, "first note");
        ASSERT_TRUE(stored->imageFilePath());
        EXPECT_TRUE(fs::exists(*stored->imageFilePath()));
        if (c.request.kind == FlowRequest::Kind::note) {
            ASSERT_TRUE(w.compose.open);
            EXPECT_NE(w.compose.shown.id, first);
            EXPECT_EQ(w.compose.shown.mode, CaptureMode::text);
        } else {
            EXPECT_EQ(w.overlay.presentations, overlays + 1);
        }
    }
}

// A save that finds the library held by another program says at once that it waits, and the
// word goes as the save ends: stored once the lock is let go, or with the alert once the wait runs
// out. A save that finds the library free says nothing of waiting.
TEST(FlowSaveTest, ASaveThatWaitsForAnotherProgramsLockSaysSoAtOnce) {
    enum class Lock { free, letGo, heldOn };
    const std::vector<std::pair<const char*, Lock>> cases{
        {"the library free", Lock::free},
        {"held, then let go", Lock::letGo},
        {"held past the wait", Lock::heldOn},
    };
    for (const auto& [name, lock] : cases) {
        SCOPED_TRACE(name);
        FlowWorld w;
        w.captureRegion();
        const std::string id = w.flow.pending()->id;
        CaptureStore other(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>());
        WriteSeams::setWriteLockWait(
            *w.f.library, std::chrono::milliseconds(lock == Lock::heldOn ? 1500 : 30000));
        if (lock != Lock::free)
            other.db().executeRaw("BEGIN IMMEDIATE TRANSACTION;");
        w.desktop.whileAlertIsUp = [&] {
            EXPECT_FALSE(w.desktop.saveWaiting);
            EXPECT_EQ(w.desktop.saveWaitings, 1);
        };
        w.compose.save("Total overlaps the button");
        if (lock == Lock::letGo) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.desktop.saveWaiting; }, 10000));
            EXPECT_EQ(w.flow.state(), FlowState::saving);
            other.db().executeRaw("ROLLBACK;");
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.flow.state() != FlowState::saving; }, 30000));
        EXPECT_FALSE(w.desktop.saveWaiting);
        EXPECT_EQ(w.desktop.saveWaitings, lock == Lock::free ? 0 : 1);
        EXPECT_EQ(w.f.store().rawCapture(id).has_value(), lock != Lock::heldOn);
        EXPECT_EQ(w.desktop.saveFailures.size(), lock == Lock::heldOn ? 1u : 0u);
        if (lock == Lock::heldOn)
            other.db().executeRaw("ROLLBACK;");
    }
}

TEST_F(FlowTest, DiscardRemovesEveryFileItWrote) {
    captureRegion();
    compose.addScreenshot({});
    overlay.finish(QRectF(0, 0, 60, 40));
    timer.runAll();
    ASSERT_EQ(compose.shown.images.size(), 2u);
    settleFiles();
    EXPECT_EQ(filesUnder(TavroPaths::capturesRoot()), 2u);
    EXPECT_EQ(filesUnder(TavroPaths::thumbsRoot()), 2u);
    compose.discard();
    EXPECT_EQ(filesUnder(TavroPaths::capturesRoot()), 0u);
    EXPECT_EQ(filesUnder(TavroPaths::thumbsRoot()), 0u);
    EXPECT_EQ(filesUnder(UnsavedCaptures::folder()), 0u);
    EXPECT_FALSE(flow.flowActive());
    EXPECT_TRUE(f.library->captures().empty());
}

// The app starts on a note asked for from the command line before its board is read: the note
// box waits for the first board, whose groups it offers.
TEST(FlowStartTest, ANoteAskedForAtStartUpOpensWithTheBoardsGroups) {
    FlowWorld w;
    CaptureGroup group;
    group.id = "g1";
    group.name = "Checkout";
    group.colorHex = "#6E7BF2";
    w.f.store().upsertGroup(group);
    Library starting(TavroPaths::databasePath(), w.f.thumbnails,
                     std::make_unique<StoreChangeListener>());
    CaptureController flow(
        starting, w.preferences, w.permissions, w.actions,
        {w.overlay, w.compose, w.editor, w.grabber, w.context, w.desktop, w.timer});
    ASSERT_FALSE(starting.firstReadEnded());
    ASSERT_TRUE(flow.request(FlowRequest::note()));
    EXPECT_FALSE(w.compose.open);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.compose.open; }, 10000));
    EXPECT_EQ(w.compose.presentations, 1);
    ASSERT_EQ(w.compose.groups.size(), 1u);
    EXPECT_EQ(w.compose.groups[0].name, "Checkout");
    EXPECT_EQ(w.compose.shown.mode, CaptureMode::text);
}

TEST_F(FlowTest, AScreenshotGivesANoteOnlyCaptureItsModeAndDisplay) {
    ASSERT_TRUE(flow.request(FlowRequest::note()));
    compose.addScreenshot({});
    overlay.requestFullScreen(QPointF(5, 5));
    timer.runAll();
    ASSERT_TRUE(compose.open);
    EXPECT_EQ(compose.shown.mode, CaptureMode::fullscreen);
    EXPECT_EQ(compose.shown.context.displayName, "screen-1");
    EXPECT_EQ(compose.shown.context.appName, "Editor 1");
}

TEST_F(FlowTest, SavingWithTheDashboardPreferenceGivesNoFocusBackAndShowsTheBoard) {
    preferences.setFlag(PreferenceKey::openDashboardAfterSave, true);
    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Tavro Settings"));
    settings.show();
    captureRegion();
    EXPECT_FALSE(settings.isVisible());
    compose.save("note");
    f.settle();
    timer.runAll();
    EXPECT_TRUE(desktop.activations.empty());
    // What was hidden for the capture is back, not left hidden behind the board.
    EXPECT_TRUE(settings.isVisible());
    EXPECT_FALSE(flow.flowActive());
    ASSERT_TRUE(actions.waitForCalls(1));
    ASSERT_EQ(actions.calls.size(), 1u);
    EXPECT_EQ(actions.names(), std::vector<std::string>{"dashboard"});
}

TEST_F(FlowTest, StartingWhileTavroIsInFrontHidesItsWindowsAndActivatesNothing) {
    desktop.front = ForegroundWindow{7, QCoreApplication::applicationPid()};
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tavro"));
    window.show();
    captureRegion();
    // The screenshot is of what lies behind the app's own window, as with any other.
    EXPECT_FALSE(window.isVisible());
    compose.discard();
    timer.runAll();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(desktop.activations.empty());

    desktop.front = ForegroundWindow{9, 99};
    const int shown = overlay.presentations;
    const int frozen = overlay.freezes;
    desktop.waitedFor.clear();
    ASSERT_TRUE(flow.request(FlowRequest::region()));
    EXPECT_FALSE(window.isVisible());
    // The overlay takes input at once, but freezes the screen only once the hidden board is gone.
    EXPECT_EQ(overlay.presentations, shown + 1);
    EXPECT_EQ(overlay.freezes, frozen);
    ASSERT_EQ(desktop.waitedFor.size(), 1u);
    EXPECT_EQ(desktop.waitedFor[0], std::vector<std::uint32_t>{std::uint32_t(window.winId())});
    EXPECT_EQ(timer.nextDelay(), CaptureController::screenSettleMs);
    timer.runAll();
    EXPECT_EQ(overlay.freezes, frozen + 1);
    overlay.finish(QRectF(100, 100, 300, 200));
    timer.runAll();
    ASSERT_TRUE(compose.open);
    compose.discard();
    EXPECT_FALSE(window.isVisible()); // back only after the short delay
    timer.runAll();
    EXPECT_TRUE(window.isVisible());
}

TEST_F(FlowTest, MarksThatCannotBeWrittenKeepTheEditorOpenWithTheReason) {
    captureRegion();
    // With its files written, which the note box opened before.
    const PendingImage shot = flow.pending()->images.at(0);
    const Annotation box{
        {{"b", AnnotationTool::rectangle, "#FF3B30", 0.01, {{0.1, 0.1}, {0.6, 0.7}}}}};
    compose.annotate(0, {});
    ASSERT_TRUE(editor.open);
    const int presentations = compose.presentations;
    // The original went from under the editor: nothing can be drawn on it.
    std::filesystem::remove(TavroPaths::capturesRoot() / shot.written.relativePath);
    editor.save(box);
    settleFiles(); // the marks are drawn in the background
    EXPECT_TRUE(editor.open);
    EXPECT_FALSE(editor.failure.empty());
    EXPECT_FALSE(compose.open);
    EXPECT_EQ(compose.presentations, presentations);
    EXPECT_EQ(flow.state(), FlowState::annotating);
    EXPECT_EQ(flow.pending()->images.at(0), shot);
}

TEST_F(FlowTest, MarksOnAPendingScreenshotAreDrawnAndClearingThemBringsTheOriginalBack) {
    captureRegion();
    const PendingImage before = flow.pending()->images.at(0);
    const auto captures = TavroPaths::capturesRoot();
    const Annotation box{
        {{"b", AnnotationTool::rectangle, "#FF3B30", 0.01, {{0.1, 0.1}, {0.6, 0.7}}}}};

    compose.annotate(0, {});
    ASSERT_TRUE(editor.open);
    editor.open = false;
    editor.save(box);
    ASSERT_TRUE(QTest::qWaitFor([&] { return compose.open; }));
    const PendingImage marked = compose.shown.images.at(0);
    EXPECT_EQ(marked.annotation, box);
    ASSERT_TRUE(marked.annotatedPath);
    EXPECT_TRUE(std::filesystem::exists(captures / *marked.annotatedPath));
    EXPECT_EQ(marked.written.byteCount,
              std::int64_t(std::filesystem::file_size(captures / *marked.annotatedPath)));
    ASSERT_TRUE(marked.written.thumbRelativePath);
    const QImage markedThumb(
        toQString((TavroPaths::thumbsRoot() / *marked.written.thumbRelativePath).string()));
    const QColor mark =
        markedThumb.pixelColor(markedThumb.width() / 10 + 1, markedThumb.height() / 10 + 1);

    compose.annotate(0, {});
    editor.open = false;
    editor.save(Annotation{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return compose.open; }));
    const PendingImage cleared = compose.shown.images.at(0);
    EXPECT_TRUE(cleared.annotation.isEmpty());
    EXPECT_EQ(cleared.annotatedPath, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(captures / *marked.annotatedPath));
    EXPECT_EQ(cleared.written.byteCount, before.written.byteCount);
    // The thumbnail shows the unmarked screenshot again.
    ASSERT_TRUE(cleared.written.thumbRelativePath);
    const QImage thumb(
        toQString((TavroPaths::thumbsRoot() / *cleared.written.thumbRelativePath).string()));
    const QImage original(toQString((captures / before.written.relativePath).string()));
    ASSERT_FALSE(thumb.isNull());
    const QColor shown = thumb.pixelColor(thumb.width() / 10 + 1, thumb.height() / 10 + 1);
    const QColor unmarked =
        original.pixelColor(original.width() / 10 + 1, original.height() / 10 + 1);
    EXPECT_LE(std::abs(shown.red() - unmarked.red()) + std::abs(shown.green() - unmarked.green()) +
                  std::abs(shown.blue() - unmarked.blue()),
              12); // JPEG is lossy
    EXPECT_GT(std::abs(mark.red() - unmarked.red()) + std::abs(mark.green() - unmarked.green()) +
                  std::abs(mark.blue() - unmarked.blue()),
              100);
}

TEST(FlowFocusTest, CancellingTheOverlayGivesTheKeyboardBackToTheWindowThatHadIt) {
    const auto own = std::int64_t(QCoreApplication::applicationPid());
    struct Case {
        const char* name;
        std::function<void(FlowWorld&)> begin;
        std::vector<ForegroundWindow> focusReturns;
        std::vector<ForegroundWindow> activations;
        // Done once the overlay is cancelled, before the delayed second try runs.
        std::function<void(FlowWorld&)> then = nullptr;
    };
    const std::vector<Case> cases{
        {"a window of this app in front",
         [own](FlowWorld& w) {
             w.desktop.front = ForegroundWindow{7, own};
             ASSERT_TRUE(w.flow.request(FlowRequest::region()));
         },
         {ForegroundWindow{7, own}},
         {}},
        {"another app in front",
         [](FlowWorld& w) {
             w.desktop.front = ForegroundWindow{9, 99};
             ASSERT_TRUE(w.flow.request(FlowRequest::region()));
         },
         {},
         // Once at once, and again when the hidden windows are back.
         {ForegroundWindow{9, 99}, ForegroundWindow{9, 99}}},
        {"a screenshot for a stored capture asked for from the board, the note box open",
         [own](FlowWorld& w) {
             w.desktop.front = ForegroundWindow{7, own};
             w.captureRegion();
             w.desktop.front = ForegroundWindow{11, own};
             ASSERT_TRUE(w.flow.request(FlowRequest::addScreenshotTo("c1")));
         },
         {ForegroundWindow{11, own}},
         {}},
        {"another app in front, and a new flow begun before the second try",
         [](FlowWorld& w) {
             w.desktop.front = ForegroundWindow{9, 99};
             ASSERT_TRUE(w.flow.request(FlowRequest::region()));
         },
         {},
         // The second try would take the focus from the new flow's overlay or note box.
         {ForegroundWindow{9, 99}},
         [](FlowWorld& w) {
             ASSERT_TRUE(w.flow.request(FlowRequest::region()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld w;
        c.begin(w);
        w.timer.runAll();
        ASSERT_TRUE(w.overlay.showing);
        w.overlay.finish(std::nullopt); // Escape, or a click without a drag
        if (c.then)
            c.then(w);
        w.timer.runAll();
        EXPECT_EQ(w.desktop.focusReturns, c.focusReturns);
        EXPECT_EQ(w.desktop.activations, c.activations);
    }
}

TEST_F(FlowTest, AScreenshotThatCannotJoinItsStoredCaptureIsReportedAndLeavesNoFiles) {
    ASSERT_TRUE(flow.request(FlowRequest::addScreenshotTo("no-such-capture")));
    timer.runAll();
    overlay.finish(QRectF(0, 0, 60, 40));
    timer.runAll();
    f.settle();
    ASSERT_EQ(desktop.captureFailures.size(), 1u);
    EXPECT_FALSE(desktop.captureFailures[0].empty());
    EXPECT_EQ(flow.state(), FlowState::idle);
    EXPECT_EQ(filesUnder(TavroPaths::capturesRoot()), 0u);
    EXPECT_EQ(filesUnder(TavroPaths::thumbsRoot()), 0u);
}

TEST(FlowFilesTest, TheNoteBoxOpensBeforeItsFilesAreWrittenAndTheFlowWaitsForThemOrRemovesThem) {
    struct Case {
        const char* name;
        std::function<void(FlowWorld&)> act;
        bool stored;
    };
    const std::vector<Case> cases{
        {"discarded while writing", [](FlowWorld& w) { w.compose.discard(); }, false},
        {"saved while writing", [](FlowWorld& w) { w.compose.save("at once"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld w;
        w.captureLargeRegion();
        c.act(w);
        w.flow.files().waitForJobs();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.flow.files().busy(); }));
        w.f.settle();
        if (!c.stored) {
            EXPECT_EQ(filesUnder(TavroPaths::capturesRoot()), 0u);
            EXPECT_EQ(filesUnder(TavroPaths::thumbsRoot()), 0u);
            EXPECT_TRUE(w.f.library->captures().empty());
            continue;
        }
        ASSERT_EQ(w.f.library->captures().size(), 1u);
        const auto rows = w.f.store().images(w.f.library->captures()[0].id);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_TRUE(rows[0].thumbPath);
        EXPECT_TRUE(fs::exists(TavroPaths::thumbsRoot() / *rows[0].thumbPath));
        EXPECT_EQ(rows[0].bytes,
                  std::int64_t(fs::file_size(TavroPaths::capturesRoot() / rows[0].imagePath)));
        EXPECT_FALSE(w.flow.flowActive());
    }
}

TEST(FlowFilesTest, AFrozenOverlayIsCroppedAtOnceAndALiveOneIsGrabbedAfterTheWait) {
    for (const bool frozen : {true, false}) {
        SCOPED_TRACE(frozen ? "frozen" : "live");
        FlowWorld w;
        if (frozen) {
            ScreenShot screen;
            screen.image = QImage(800, 600, QImage::Format_RGB32);
            screen.image.fill(Qt::darkBlue);
            screen.displayName = "frozen-screen";
            screen.scale = 1;
            w.overlay.frozen = screen;
        }
        ASSERT_TRUE(w.flow.request(FlowRequest::region()));
        w.timer.runAll();
        w.overlay.finish(QRectF(10, 20, 300, 200));
        EXPECT_EQ(w.compose.open, frozen);
        EXPECT_EQ(w.timer.nextDelay(),
                  frozen ? std::nullopt : std::optional<int>(CaptureController::regionDelayMs));
        w.timer.runAll();
        ASSERT_TRUE(w.compose.open);
        EXPECT_EQ(w.grabber.regions.size(), frozen ? 0u : 1u);
        ASSERT_EQ(w.compose.shown.images.size(), 1u);
        EXPECT_EQ(w.compose.shown.images[0].image.size(), QSize(300, 200));
        EXPECT_EQ(w.compose.shown.context.displayName, frozen ? "frozen-screen" : "screen-1");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.flow.files().busy(); }));
    }
}

// The app ends while a capture is under way: what the note box holds, or held when it closed for
// another screenshot or the mark-up, is stored as saving would store it, its files written first;
// a note-only box with nothing typed stores nothing, and a save already on its way is not doubled.
TEST(FlowEndTest, TheCaptureUnderWayIsStoredAsTypedWhenTheAppEnds) {
    struct Case {
        const char* name;
        std::function<void(FlowWorld&)> act;
        std::optional<std::string> note; // none: nothing stored
        std::vector<std::string> tags;
        std::size_t screenshots;
    };
    ComposeDraft typed;
    typed.note = "  Total overlaps the button  ";
    typed.priority = CapturePriority::high;
    typed.tagText = "UI, checkout";
    const std::vector<Case> cases{
        {"box open",
         [&](FlowWorld& w) {
             w.captureRegion();
             w.compose.typed = typed;
         },
         "Total overlaps the button",
         {"checkout", "ui"},
         1},
        {"box open while its file is written",
         [&](FlowWorld& w) {
             w.captureLargeRegion();
             w.compose.typed = typed;
         },
         "Total overlaps the button",
         {"checkout", "ui"},
         1},
        {"saved while its file is written",
         [](FlowWorld& w) {
             w.captureLargeRegion();
             w.compose.save("saved as it ended", {"late"});
         },
         "saved as it ended",
         {"late"},
         1},
        {"selecting another screenshot",
         [&](FlowWorld& w) {
             w.captureRegion();
             w.compose.addScreenshot(typed);
         },
         "Total overlaps the button",
         {"checkout", "ui"},
         1},
        {"in the mark-up editor",
         [&](FlowWorld& w) {
             w.captureRegion();
             w.compose.annotate(0, typed);
             ASSERT_TRUE(QTest::qWaitFor([&] { return w.editor.open; }));
         },
         "Total overlaps the button",
         {"checkout", "ui"},
         1},
        {"note only, typed",
         [](FlowWorld& w) {
             ASSERT_TRUE(w.flow.request(FlowRequest::note()));
             w.compose.typed.note = "Crash on start";
         },
         "Crash on start",
         {},
         0},
        {"note only, nothing typed",
         [](FlowWorld& w) {
             ASSERT_TRUE(w.flow.request(FlowRequest::note()));
             w.compose.typed.note = " \n ";
         },
         std::nullopt,
         {},
         0},
        {"a save on its way",
         [](FlowWorld& w) {
             w.captureRegion();
             w.compose.save("once", {});
         },
         "once",
         {},
         1},
        {"no capture", [](FlowWorld&) {}, std::nullopt, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld w;
        c.act(w);
        w.flow.keepForEnd();
        w.flow.keepForEnd();
        // What keepForEnd asked for is queued on the writer: it lands without the GUI thread.
        w.f.settle();
        // Kept until stored, and no longer.
        EXPECT_EQ(filesUnder(UnsavedCaptures::folder()), 0u);
        CaptureQuery everything;
        everything.limit = -1;
        const auto stored = w.f.store().captures(everything);
        if (!c.note) {
            EXPECT_TRUE(stored.empty());
            EXPECT_EQ(filesUnder(TavroPaths::capturesRoot()), 0u);
            continue;
        }
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].note, *c.note);
        EXPECT_EQ(w.f.store().tags(stored[0].id), c.tags);
        const auto rows = w.f.store().images(stored[0].id);
        ASSERT_EQ(rows.size(), c.screenshots);
        for (const CaptureImage& row : rows) {
            EXPECT_TRUE(fs::exists(TavroPaths::capturesRoot() / row.imagePath));
            EXPECT_EQ(row.bytes,
                      std::int64_t(fs::file_size(TavroPaths::capturesRoot() / row.imagePath)));
        }
        if (std::string(c.name) == "box open") {
            EXPECT_EQ(stored[0].priority, CapturePriority::high);
        }
    }
}

namespace {

// Stands in for a disk that refuses every original with `error`, as writing one throws it.
std::function<void()> refuseOriginals(FlowWorld& w, std::function<void()> refusal) {
    WriteSeams::setOriginalWriter(w.flow.files(),
                                  [refusal](auto&&...) -> ScreenshotFiles::Original {
                                      refusal();
                                      return {};
                                  });
    return [&w] {
        WriteSeams::setOriginalWriter(w.flow.files(), ScreenshotFiles::writeEncodedOriginal);
    };
}

} // namespace

// The library's folder refuses the screenshot's file: the grab stays in the note box, saving says
// in words what stood in the way and what to do while the system's words go to the log, and once
// that is put right, saving again stores the capture with its screenshot.
TEST(FlowFilesTest, AScreenshotTheLibraryRefusesStaysInTheNoteBoxAndIsStoredOncePutRight) {
    using Refuse = std::function<std::function<void()>(FlowWorld&, const TempFolder&)>;
    struct Case {
        const char* name;
        Refuse refuse; // answers what puts it right
        std::function<std::string()> shown;
        std::string logged;
    };
    const auto thrown = [](int error) {
        return [error](FlowWorld& w, const TempFolder&) {
            fs::create_directories(monthFolder());
            return refuseOriginals(w, [error] {
                throw ScreenshotFiles::WriteError(
                    "Could not write a.png: " +
                        std::error_code(error, std::generic_category()).message(),
                    error);
            });
        };
    };
    const std::vector<Case> cases{
        {"this month's folder is a link",
         [](FlowWorld&, const TempFolder& elsewhere) { return linkMonthFolder(elsewhere); },
         [] {
             return "Couldn't save the screenshot: " + monthFolder().string() +
                    " is a link to another place, and Tavro does not write through links in its "
                    "library. Put a plain folder in its place, then save again.";
         },
         "symbolic link"},
        {"the disk is full", thrown(ENOSPC),
         [] {
             return std::string("Couldn't save the screenshot: the disk is full. Free some space, "
                                "then save again.");
         },
         "No space left on device"},
        {"the folder may not be written", thrown(EACCES),
         [] {
             return "Couldn't save the screenshot: Tavro may not write into " +
                    monthFolder().string() +
                    ". Check that the folder is yours and writable, then save again.";
         },
         "Permission denied"},
        {"the disk can only be read",
         [](FlowWorld& w, const TempFolder&) {
             return refuseOriginals(w, [] {
                 throw fs::filesystem_error("cannot create folder", monthFolder(),
                                            std::error_code(EROFS, std::generic_category()));
             });
         },
         [] {
             return "Couldn't save the screenshot: the disk that holds " +
                    TavroPaths::libraryRoot().string() +
                    " can only be read. Make it writable, then save again.";
         },
         "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld w;
        TempFolder elsewhere;
        const auto putRight = c.refuse(w, elsewhere);
        testing::internal::CaptureStderr();
        w.captureRegion();
        ASSERT_EQ(w.compose.shown.images.size(), 1u);
        w.compose.save("Total overlaps the button", {"ui"});
        w.settleFiles(); // written again on saving, and refused again
        w.f.settle();
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(w.desktop.saveFailures.size(), 1u);
        EXPECT_EQ(w.desktop.saveFailures[0], c.shown());
        EXPECT_THAT(log, testing::HasSubstr(c.logged));
        // The box is back with what was typed and the screenshot.
        ASSERT_TRUE(w.compose.open);
        EXPECT_EQ(w.compose.shown.draft.note, "Total overlaps the button");
        ASSERT_EQ(w.compose.shown.images.size(), 1u);
        EXPECT_EQ(w.compose.shown.images[0].image.size(), QSize(300, 200));
        EXPECT_FALSE(w.f.store().rawCapture(w.compose.shown.id));

        putRight();
        w.compose.save("Total overlaps the button", {"ui"});
        w.settleFiles();
        w.f.settle();
        EXPECT_EQ(w.desktop.saveFailures.size(), 1u);
        EXPECT_FALSE(w.flow.flowActive());
        const auto rows = w.f.store().images(w.compose.shown.id);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].width, 300);
        EXPECT_EQ(rows[0].bytes,
                  std::int64_t(fs::file_size(TavroPaths::capturesRoot() / rows[0].imagePath)));
        EXPECT_EQ(w.f.store().tags(w.compose.shown.id), std::vector<std::string>{"ui"});
    }
}

// The app ends while another program holds the library's write lock past the write wait, or
// while the captures folder refuses the screenshot: what the box holds is kept in the library
// folder, and the log says so. The next start stores it, note, tags, group, priority and
// screenshots, exactly once; its files, old enough for the start-up sweep of files no row
// names, stay while the lock still keeps it out.
TEST(FlowEndTest, ACaptureThatCannotBeStoredAsTheAppEndsIsStoredOnceAtTheNextStart) {
    struct Case {
        const char* name;
        bool lockHeld;
        std::function<void(FlowWorld&)> act;
        std::size_t screenshots;
    };
    ComposeDraft typed;
    typed.note = "Total overlaps the button";
    typed.priority = CapturePriority::high;
    typed.groupID = "g1";
    typed.groupChosen = true;
    typed.tagText = "ui, checkout";
    const std::vector<Case> cases{
        {"box open, two screenshots", true,
         [&](FlowWorld& w) {
             w.captureRegion();
             w.compose.addScreenshot({});
             w.overlay.finish(QRectF(0, 0, 60, 40));
             w.timer.runAll();
             w.settleFiles();
             w.compose.typed = typed;
         },
         2},
        {"a save on its way", true,
         [&](FlowWorld& w) {
             w.captureRegion();
             w.compose.open = false;
             w.compose.callbacks.onSave(typed.note, typed.priority, typed.groupID,
                                        {"checkout", "ui"});
         },
         1},
        {"note only", true,
         [&](FlowWorld& w) {
             ASSERT_TRUE(w.flow.request(FlowRequest::note()));
             w.compose.typed = typed;
         },
         0},
        {"its screenshot refused by the captures folder", false,
         [&](FlowWorld& w) {
             w.captureRegion();
             w.compose.typed = typed;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld w;
        CaptureGroup group;
        group.id = "g1";
        group.name = "Checkout";
        group.colorHex = "#6E7BF2";
        w.f.store().upsertGroup(group);
        w.f.reloadAndWait();
        TempFolder elsewhere;
        std::function<void()> unlink;
        if (!c.lockHeld)
            unlink = linkMonthFolder(elsewhere);
        CaptureStore other(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>());
        WriteSeams::setWriteLockWait(*w.f.library, std::chrono::milliseconds(200));
        if (c.lockHeld)
            other.db().executeRaw("BEGIN IMMEDIATE TRANSACTION;");
        c.act(w);
        const std::string id = w.flow.pending()->id;

        testing::internal::CaptureStderr();
        w.flow.keepForEnd();
        // The app ends: the writer makes what is queued before it goes.
        w.f.account.reset();
        w.f.library.reset();
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
                    testing::HasSubstr("could not be stored as Tavro ended"));
        EXPECT_FALSE(w.f.store().rawCapture(id));
        // With the screenshot the captures folder refused beside it.
        EXPECT_EQ(filesUnder(UnsavedCaptures::folder()), c.lockHeld ? 1u : 2u);
        if (unlink)
            unlink();
        const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const fs::path& root : {TavroPaths::capturesRoot(), TavroPaths::thumbsRoot()})
            for (const auto& file : fs::recursive_directory_iterator(root))
                if (file.is_regular_file())
                    fs::last_write_time(file.path(), anHourAgo);

        // Started again, twice: the first time while the other program still holds the lock.
        for (int start = 0; start < 2; ++start) {
            auto library = openLibrary(w.f.thumbnails, std::make_unique<StoreChangeListener>());
            QThreadPool::globalInstance()->waitForDone(); // the sweep
            if (start == 0 && c.lockHeld) {
                EXPECT_EQ(filesUnder(TavroPaths::capturesRoot()), c.screenshots);
                other.db().executeRaw("ROLLBACK;");
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return library->writesPending() == 0; }, 30000));
        }
        CaptureQuery everything;
        everything.limit = -1;
        const auto stored = w.f.store().captures(everything);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].id, id);
        EXPECT_EQ(stored[0].note, "Total overlaps the button");
        EXPECT_EQ(stored[0].priority, CapturePriority::high);
        EXPECT_EQ(stored[0].groupID, "g1");
        EXPECT_EQ(w.f.store().tags(id), (std::vector<std::string>{"checkout", "ui"}));
        const auto rows = w.f.store().images(id);
        ASSERT_EQ(rows.size(), c.screenshots);
        for (const CaptureImage& row : rows)
            EXPECT_EQ(row.bytes,
                      std::int64_t(fs::file_size(TavroPaths::capturesRoot() / row.imagePath)));
        if (!rows.empty()) {
            EXPECT_EQ(stored[0].imagePath, rows[0].imagePath);
            EXPECT_EQ(stored[0].imageWidth, 300);
        }
        EXPECT_EQ(filesUnder(UnsavedCaptures::folder()), 0u);
    }
}

// An hour into the note box, another start's sweep lists the folders; before it decides, the
// capture is saved, or the app ends under another program's write lock (kept, or nowhere to).
TEST(FlowEndTest, ACaptureSavedOrKeptWhileAnotherStartSweepsKeepsItsFiles) {
    for (const int way : {0, 1, 2}) { // saved; kept at the end; not kept at the end
        SCOPED_TRACE(way);
        FlowWorld w;
        if (way == 2)
            writeFile(UnsavedCaptures::folder(), "");
        w.captureRegion();
        const std::string id = w.flow.pending()->id;
        writeFile(monthFolder() / "never-saved.png", "png");
        const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const fs::path& root : {TavroPaths::capturesRoot(), TavroPaths::thumbsRoot()})
            for (const auto& file : fs::recursive_directory_iterator(root))
                fs::last_write_time(file.path(), anHourAgo);
        CaptureStore sweeping(TavroPaths::databasePath(), nullptr);
        if (way > 0) // another program's lock
            w.f.store().db().executeRaw("BEGIN IMMEDIATE TRANSACTION;");
        std::promise<void> listed, decide;
        testing::internal::CaptureStderr();
        std::thread sweep([&, decided = decide.get_future()] {
            sweepLibrary(sweeping, [&] {
                listed.set_value();
                decided.wait();
            });
        });
        if (listed.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
            way == 0 ? w.compose.save("Total overlaps the button") : w.flow.keepForEnd();
            EXPECT_TRUE(QTest::qWaitFor([&] { return way > 0 || !w.flow.flowActive(); }));
            w.flow.files().waitForJobs(); // what the flow lets go of is let go
        }
        decide.set_value();
        sweep.join();
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
                    testing::HasSubstr("sweep removed 1 file(s)"));
        if (way > 0)
            w.f.store().db().executeRaw("ROLLBACK;");
        w.f.account.reset();
        w.f.library.reset(); // the app ends: its writer makes what it holds
        const auto rows = w.f.store().images(id);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(fs::exists(TavroPaths::capturesRoot() / rows[0].imagePath));
        EXPECT_TRUE(fs::exists(TavroPaths::thumbsRoot() / rows[0].thumbPath.value_or("-")));
    }
}

namespace {

// A library refusal of a screenshot for a capture on the board; answers what puts it right.
using LibraryRefusal = std::function<std::function<void()>(FlowWorld&, const TempFolder&)>;

// Stands in for a disk that refuses the originals the library writes, as writing one throws.
LibraryRefusal refusedByTheDisk(std::function<void()> refusal) {
    return [refusal](FlowWorld& w, const TempFolder&) {
        fs::create_directories(monthFolder());
        WriteSeams::setOriginalWriter(
            *w.f.library,
            [refusal](const Image&, std::string_view, Seconds) -> ScreenshotFiles::Original {
                refusal();
                return {};
            });
        return [&w] {
            WriteSeams::setOriginalWriter(*w.f.library, ScreenshotFiles::writeOriginal);
        };
    };
}

LibraryRefusal thrownByTheDisk(int error) {
    return refusedByTheDisk([error] {
        throw ScreenshotFiles::WriteError(
            "Could not write a.png: " + std::error_code(error, std::generic_category()).message(),
            error);
    });
}

// Another program holds the library's write lock past the write wait.
std::function<void()> holdWriteLock(FlowWorld& w) {
    auto other = std::make_shared<CaptureStore>(TavroPaths::databasePath(),
                                                std::make_shared<NullStoreChangeNotifier>());
    WriteSeams::setWriteLockWait(*w.f.library, std::chrono::milliseconds(200));
    other->db().executeRaw("BEGIN IMMEDIATE TRANSACTION;");
    return [other] {
        other->db().executeRaw("ROLLBACK;");
    };
}

struct RefusalCase {
    const char* name;
    LibraryRefusal refuse;
    std::function<std::string()> shown;
    std::string logged;
};

std::vector<RefusalCase> libraryRefusals() {
    return {
        {"this month's folder is a link",
         [](FlowWorld&, const TempFolder& elsewhere) { return linkMonthFolder(elsewhere); },
         [] {
             return monthFolder().string() +
                    " is a link to another place, and Tavro does not write through links in its "
                    "library. Put a plain folder in its place, then choose Try Again.";
         },
         "symbolic link"},
        {"the disk is full", thrownByTheDisk(ENOSPC),
         [] { return std::string("The disk is full. Free some space, then choose Try Again."); },
         "No space left on device"},
        {"the folder may not be written", thrownByTheDisk(EACCES),
         [] {
             return "Tavro may not write into " + monthFolder().string() +
                    ". Check that the folder is yours and writable, then choose Try Again.";
         },
         "Permission denied"},
        {"the disk can only be read", refusedByTheDisk([] {
             throw fs::filesystem_error("cannot create folder", monthFolder(),
                                        std::error_code(EROFS, std::generic_category()));
         }),
         [] {
             return "The disk that holds " + TavroPaths::libraryRoot().string() +
                    " can only be read. Make it writable, then choose Try Again.";
         },
         "Read-only file system"},
        {"another program holds the write lock",
         [](FlowWorld& w, const TempFolder&) { return holdWriteLock(w); },
         [] {
             return std::string(
                 "The library is busy: another program is writing to it. Try again in a moment.");
         },
         "database is locked"},
    };
}

// Adds a screenshot to the capture through the flow, as the detail pane's add tile asks.
void addScreenshotTo(FlowWorld& w, const std::string& captureID) {
    ASSERT_TRUE(w.flow.request(FlowRequest::addScreenshotTo(captureID)));
    w.timer.runAll();
    w.overlay.finish(QRectF(0, 0, 60, 40));
    w.timer.runAll();
    w.f.settle();
}

} // namespace

// The library refuses a screenshot for a capture on the board (its folders, its disk, another
// program's lock): the alert says in words what stood in the way and what to do, the OS or SQL
// words going to the log, and the grab is kept in the library folder meanwhile. Try Again, once
// that is put right, adds it; Later leaves it to the next start, which adds it once.
TEST(FlowFilesTest, AScreenshotTheLibraryRefusesForACaptureOnTheBoardIsKeptAndAddedOnce) {
    for (const RefusalCase& c : libraryRefusals())
        for (const bool tryAgain : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (tryAgain ? ", Try Again" : ", Later"));
            FlowWorld w;
            const Capture note = LibraryFixture::makeCapture(
                "filed as text", CapturePriority::normal, CaptureMode::text);
            ASSERT_TRUE(test::awaitWrite(w.f.library->add(note, {}, {})));
            TempFolder elsewhere;
            const auto putRight = c.refuse(w, elsewhere);
            std::size_t keptWhileAlertIsUp = 0;
            w.desktop.whileAlertIsUp = [&] {
                keptWhileAlertIsUp = filesUnder(UnsavedCaptures::folder());
                EXPECT_TRUE(w.f.store().images(note.id).empty());
                if (tryAgain)
                    putRight();
            };
            if (tryAgain)
                w.desktop.refusalChoices = {FlowDesktop::RefusalChoice::tryAgain};
            testing::internal::CaptureStderr();
            addScreenshotTo(w, note.id);
            const std::string log = testing::internal::GetCapturedStderr();

            ASSERT_EQ(w.desktop.addFailures.size(), 1u);
            EXPECT_EQ(w.desktop.addFailures[0].message, c.shown());
            EXPECT_TRUE(w.desktop.addFailures[0].kept);
            EXPECT_THAT(log, testing::HasSubstr(c.logged));
            EXPECT_EQ(keptWhileAlertIsUp, 2u); // the screenshot and what it is for
            EXPECT_EQ(filesUnder(elsewhere.path()), 0u);
            if (!tryAgain) {
                EXPECT_TRUE(w.f.store().images(note.id).empty());
                EXPECT_EQ(filesUnder(UnsavedCaptures::folder()), 2u);
                putRight();
                startAgainTwice(w);
            }
            const auto rows = w.f.store().images(note.id);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].width, 60);
            EXPECT_EQ(rows[0].bytes,
                      std::int64_t(fs::file_size(TavroPaths::capturesRoot() / rows[0].imagePath)));
            EXPECT_EQ(w.f.store().capture(note.id)->captureMode, CaptureMode::region);
            EXPECT_EQ(filesUnder(UnsavedCaptures::folder()), 0u);
        }
}

// What becomes of a refused screenshot for a capture on the board when the library folder cannot
// keep it either (a full disk refuses that too), when the app ends while its alert is up, and when
// its capture leaves the board before the next start: nothing is lost that the user was not told
// would be, and the log says what became of it.
TEST(FlowEndTest, ARefusedScreenshotForACaptureOnTheBoardIsLostOnlyWhenTheUserSaysSo) {
    using Choice = FlowDesktop::RefusalChoice;
    struct Case {
        const char* name;
        bool keptAtFirst; // the library folder could keep it when it was refused
        Choice choice;
        bool appEndsWhileAlertIsUp;
        bool captureDeleted; // before the next start
        std::size_t added;
        std::string logged;
    };
    const std::vector<Case> cases{
        {"the app ends while the alert is up", true, Choice::none, true, false, 1,
         "the next start adds it"},
        {"not kept, and the app ends while the alert is up", false, Choice::none, true, false, 1,
         "as Tavro ends, and the next start adds it"},
        {"not kept, and discarded", false, Choice::letGo, false, false, 0, "as the user chose"},
        {"left for later, and its capture deleted", true, Choice::later, false, true, 0,
         "is let go: its capture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld w;
        const Capture capture = LibraryFixture::makeCapture("on the board");
        ASSERT_TRUE(test::awaitWrite(w.f.library->add(capture, {}, {})));
        TempFolder elsewhere;
        const auto putRight = thrownByTheDisk(ENOSPC)(w, elsewhere);
        // A file where the folder for what is kept would go: nothing can be kept there.
        if (!c.keptAtFirst)
            writeFile(UnsavedCaptures::folder(), "");
        w.desktop.refusalChoices = {c.choice};
        w.desktop.whileAlertIsUp = [&] {
            if (!c.keptAtFirst)
                fs::remove(UnsavedCaptures::folder()); // space freed meanwhile
            if (c.appEndsWhileAlertIsUp)
                w.flow.keepForEnd();
        };
        testing::internal::CaptureStderr();
        addScreenshotTo(w, capture.id);
        ASSERT_EQ(w.desktop.addFailures.size(), 1u);
        EXPECT_EQ(w.desktop.addFailures[0].kept, c.keptAtFirst);
        if (c.captureDeleted) {
            ASSERT_TRUE(test::awaitWrite(w.f.library->deleteCapture(capture.id)));
        }
        putRight();
        startAgainTwice(w);
        EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(c.logged));
        EXPECT_EQ(w.f.store().images(capture.id).size(), c.added);
        EXPECT_EQ(filesUnder(UnsavedCaptures::folder()), 0u);
        EXPECT_EQ(filesUnder(TavroPaths::capturesRoot()), c.added);
    }
}

// The app ends while the alert of a capture the library refused is up: the capture is kept as the
// box held it, and stored at the next start once the other program has let go of the library;
// once the alert returns the flow takes no further step: no box comes back, and nothing opens.
TEST(FlowEndTest, ARefusedCaptureIsKeptWhenTheAppEndsWhileItsAlertIsUp) {
    struct Case {
        const char* name;
        LibraryRefusal refuse;
        bool beforeTheGrab; // the screenshot is refused as it is written, not only the capture
        size_t keptFiles;   // in unsaved/ as the app ends: the record, and a refused screenshot
    };
    const std::vector<Case> cases{
        {"another program holds the library",
         [](FlowWorld& w, const TempFolder&) { return holdWriteLock(w); }, false, 1},
        {"the captures folder refuses its screenshot",
         [](FlowWorld&, const TempFolder& elsewhere) { return linkMonthFolder(elsewhere); }, true,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld w;
        TempFolder elsewhere;
        std::function<void()> putRight;
        if (c.beforeTheGrab)
            putRight = c.refuse(w, elsewhere);
        w.captureRegion();
        const std::string id = w.flow.pending()->id;
        w.desktop.whileAlertIsUp = [&] {
            w.flow.keepForEnd();
            EXPECT_FALSE(w.flow.request(FlowRequest::region()));
        };
        if (!c.beforeTheGrab)
            putRight = c.refuse(w, elsewhere);
        const int overlays = w.overlay.presentations;
        w.compose.save("Total overlaps the button", {"ui"});
        w.settleFiles();
        w.f.settle();
        ASSERT_EQ(w.desktop.saveFailures.size(), 1u);
        EXPECT_FALSE(w.compose.open);
        EXPECT_EQ(w.overlay.presentations, overlays);
        // The app ends: the writer makes what is queued before it goes.
        w.f.account.reset();
        w.f.library.reset();
        EXPECT_EQ(filesUnder(UnsavedCaptures::folder()), c.keptFiles);
        putRight();
        startAgainTwice(w);
        const auto stored = w.f.store().rawCapture(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->note, "Total overlaps the button");
        EXPECT_EQ(w.f.store().tags(id), std::vector<std::string>{"ui"});
        EXPECT_EQ(w.f.store().images(id).size(), 1u);
        EXPECT_EQ(filesUnder(elsewhere.path()), 0u);
    }
}

// A request made while an alert of the flow is up leaves it to its answer, and runs once Later is
// chosen, once Try Again has added the screenshot or the alert a refused Try Again brings back is
// answered, or once the box a refused save brings back is discarded; never if the app ends first.
TEST(FlowSaveTest, ARequestWhileAnAlertIsUpRunsOnceItIsAnswered) {
    using Choice = FlowDesktop::RefusalChoice;
    struct Case {
        const char* name;
        std::deque<Choice> choices; // the pane's add of a screenshot; none: the box's save
        bool putRight, appEnds;     // while the first alert is up
        int overlays;
    };
    const std::vector<Case> cases{
        {"add, Later", {Choice::later}, false, false, 1},
        {"add, Try Again once put right", {Choice::tryAgain}, true, false, 1},
        {"add, Try Again refused again", {Choice::tryAgain, Choice::later}, false, false, 1},
        {"add, the app ends", {Choice::none}, false, true, 0},
        {"save, the box discarded", {}, false, false, 1},
        {"save, the app ends", {}, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld w;
        const Capture capture = LibraryFixture::makeCapture("on the board");
        ASSERT_TRUE(test::awaitWrite(w.f.library->add(capture, {}, {})));
        TempFolder elsewhere;
        auto putRight = linkMonthFolder(elsewhere);
        w.desktop.refusalChoices = c.choices;
        std::optional<int> overlays;
        w.desktop.whileAlertIsUp = [&] {
            overlays = overlays.value_or(w.overlay.presentations);
            EXPECT_TRUE(w.flow.request(FlowRequest::region()));
            EXPECT_EQ(w.overlay.presentations, *overlays) << "the alert stays up unanswered";
            if (c.putRight && putRight)
                std::exchange(putRight, nullptr)();
            if (c.appEnds)
                w.flow.keepForEnd();
        };
        if (c.choices.empty()) {
            w.captureRegion();
            w.compose.save("typed");
            ASSERT_TRUE(QTest::qWaitFor([&] { return overlays.has_value(); }));
            if (w.compose.open)
                w.compose.discard();
        } else {
            addScreenshotTo(w, capture.id);
        }
        w.timer.runAll();
        EXPECT_EQ(w.overlay.presentations - *overlays, c.overlays);
        EXPECT_EQ(w.desktop.addFailures.size(), c.choices.size());
        EXPECT_EQ(w.f.store().images(capture.id).size(), c.putRight ? 1u : 0u);
    }
}

// An hour into the note box, another program removes a screenshot's file, or puts another file
// in its place, marked or not; another start sweeps meanwhile. The sweep leaves what the box
// names, the save takes up a file put in place and writes a removed one again from memory,
// marks kept, and the log says which: no row names a file that is not there.
TEST(FlowEndTest, AFileRemovedOrReplacedUnderTheNoteBoxIsNoticedBySaveAndLeftBySweep) {
    // Marked; replaced, not removed; what the log says.
    for (const auto& [marked, replaced, logged] :
         {std::tuple(false, false, "was removed by another program"),
          std::tuple(false, true, "was replaced by another program"),
          std::tuple(true, false, "was removed by another program")}) {
        SCOPED_TRACE(std::to_string(marked) + std::to_string(replaced));
        FlowWorld w;
        w.captureRegion();
        if (marked) {
            w.compose.annotate(0, {});
            w.editor.save(Annotation{
                {{"b", AnnotationTool::rectangle, "#FF3B30", 0.01, {{0.1, 0.1}, {0.6, 0.7}}}}});
            w.settleFiles();
        }
        const PendingImage shot = w.flow.pending()->images.at(0);
        const std::string id = w.flow.pending()->id;
        const fs::path file =
            TavroPaths::capturesRoot() / (marked ? *shot.annotatedPath : shot.written.relativePath);
        fs::remove(file);
        if (replaced)
            writeFile(file, "another program's");
        const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const fs::path& root : {TavroPaths::capturesRoot(), TavroPaths::thumbsRoot()})
            for (const auto& each : fs::recursive_directory_iterator(root))
                fs::last_write_time(each.path(), anHourAgo);
        CaptureStore sweeping(TavroPaths::databasePath(), nullptr);
        testing::internal::CaptureStderr();
        sweepLibrary(sweeping);
        EXPECT_EQ(fs::exists(file), replaced);
        w.compose.save("Total overlaps the button");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.flow.flowActive(); }));
        EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(logged));
        const auto rows = w.f.store().images(id);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].annotatedPath.has_value(), marked);
        for (const fs::path& named : {"captures" / fs::path(rows[0].imagePath),
                                      "captures" / fs::path(rows[0].annotatedPath.value_or("")),
                                      "thumbs" / fs::path(rows[0].thumbPath.value_or("-"))})
            EXPECT_TRUE(fs::exists(TavroPaths::libraryRoot() / named)) << named;
    }
}
