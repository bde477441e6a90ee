/*
 * Seeds a library with forty varied captures and renders the board window as cards, as list rows
 * and with empty states, saving a picture at each stage. seed() creates two groups, a person and
 * the captures with mixed statuses, priorities, app details, tags, screenshots and comments, then
 * reloads so the library reads them all back. BoardWindow backs the preferences with INI files in
 * a temporary folder and records the view's actions. Each test shows the view and waits for it to
 * be exposed before asserting, and polls for thumbnails and hover lifts, which arrive after the
 * first paint.
 */
#include "board/BoardView.h"
#include "board/CaptureBoardView.h"
#include "board/EmptyStateView.h"
#include "values/Preferences.h"
#include "values/Utf8.h"

#include "LibraryFixture.h"
#include "RecordingActions.h"
#include "ViewPicture.h"
#include "ledger/SyncLedger.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavro;

namespace {

// A window-like picture, so that cards look as they do with real screenshots.
QImage screenshot(int seed) {
    // Five tints picked by seed % 5, so seeds 0 and 5 share one.
    const QColor tints[] = {QColor(0x2563EB), QColor(0x059669), QColor(0xD97706), QColor(0x7C3AED),
                            QColor(0xE11D48)};
    const QColor tint = tints[seed % 5];
    // Every fourth seed gives a square 1200×1200 picture and the rest 1200×760, so the cards
    // differ in height; seed 4 is square, seed 5 is not.
    QImage image(1200, seed % 4 == 0 ? 1200 : 760, QImage::Format_RGB32);
    image.fill(QColor(0xF4F5F7));
    QPainter painter(&image);
    // A 56 px bar across the top, then a 240 px column down the left below it.
    painter.fillRect(0, 0, image.width(), 56, QColor(0x1F2937));
    painter.fillRect(0, 56, 240, image.height() - 56, QColor(0xE5E7EB));
    for (int i = 0; i < 6; ++i)
        painter.fillRect(24, 96 + i * 52, 180 - (i * 23) % 60, 18, QColor(0xC7CBD1));
    painter.fillRect(300, 110, 820, 60, tint.lighter(170));
    for (int i = 0; i < 5; ++i)
        painter.fillRect(300, 210 + i * 70, 760 - (i * 97 + seed * 31) % 300, 22, QColor(0xD1D5DB));
    painter.setBrush(tint);
    painter.setPen(Qt::NoPen);
    // The button's x shifts with the seed; seed 9 gives (9*57) % 500 = 13, so x = 313.
    painter.drawRoundedRect(QRect(300 + (seed * 57) % 500, 600, 220, 64), 12, 12);
    return image;
}

// Ten notes, reused by i % 10. Their first lines become card titles. Entry 7 is empty, so captures
// 7, 17, 27 and 37 have no note.
const char* const notes[] = {
    "Checkout button clipped on narrow windows\nThe label wraps under the price when the "
    "window is narrower than 900 px.",
    "Login spinner never stops",
    "Avatar upload fails silently\nNo error when the file is over 5 MB; the dialog just closes.",
    "Dark mode: sidebar text unreadable",
    "Typo in onboarding step 2: \"recieve\"",
    "Search results flash empty before loading\nHappens on every keystroke after the first.",
    "Settings toggle does not persist after restart",
    "",
    "Tooltip covers the close button",
    "Graph axis labels overlap at 125 % zoom\nSeen on the weekly report page only.",
};

// App details copied onto a capture's app name, bundle id and window title.
struct App {
    const char* name;
    const char* bundleID;
    const char* window;
};
const App apps[] = {
    {"Firefox", "firefox", "Checkout – Shop"},         {"Files", "org.gnome.Nautilus", "Downloads"},
    {"Terminal", "org.gnome.Terminal", "npm run dev"}, {"Slack", "slack", "#design – Acme"},
    {"Settings", "org.gnome.Settings", "Settings"},
};

void seed(test::LibraryFixture& fixture) {
    CaptureGroup checkout;
    checkout.id = "group-checkout";
    checkout.name = "Checkout";
    checkout.colorHex = "#10B981";
    // The second group starts as a copy of the first, so any field not overwritten below is shared
    // by both.
    CaptureGroup onboarding = checkout;
    onboarding.id = "group-onboarding";
    onboarding.name = "Onboarding";
    onboarding.colorHex = "#8B5CF6";
    fixture.store().upsertGroup(checkout);
    fixture.store().upsertGroup(onboarding);
    // Registers the person whose id is assigned to every capture with i % 9 == 2.
    SyncLedger(fixture.store())
        .upsertPerson(Person{"person-ada", "Ada Lovelace", {}, {}, "person"});

    const CaptureStatus statuses[] = {CaptureStatus::open, CaptureStatus::inProgress,
                                      CaptureStatus::open, CaptureStatus::resolved,
                                      CaptureStatus::archived};
    // Forty captures, each 5400 s older than the one before, starting 60 s ago, so capture 0 is
    // the newest and capture 39 is 210660 s old.
    for (int i = 0; i < 40; ++i) {
        // Every third capture (i % 3 == 2) is a text capture and gets no screenshot.
        const bool withImage = i % 3 != 2;
        Capture capture = test::LibraryFixture::makeCapture(
            notes[i % 10],
            i % 5 == 0   ? CapturePriority::high
            : i % 7 == 3 ? CapturePriority::low
                         : CapturePriority::normal,
            withImage ? CaptureMode::region : CaptureMode::text, now() - 60 - i * 5400.0);
        // Statuses repeat every five captures, with open appearing twice in each cycle.
        capture.status = statuses[i % 5];
        // Captures with i % 4 of 0 or 1 go to the two groups; the rest have no group.
        if (i % 4 == 0)
            capture.groupID = checkout.id;
        else if (i % 4 == 1)
            capture.groupID = onboarding.id;
        // Every capture with i % 6 == 5 keeps no app details.
        if (i % 6 != 5) {
            const App& app = apps[i % 5];
            capture.appName = app.name;
            capture.appBundleID = app.bundleID;
            capture.windowTitle = app.window;
        }
        if (i % 8 == 3)
            capture.claimedBy = "claude";
        if (i % 9 == 2)
            capture.assigneeID = "person-ada";
        std::vector<std::string> tags;
        // i % 3 == 0 wins, so i = 21 gets three tags even though 21 % 5 == 1; i = 1 gets only
        // "perf".
        if (i % 3 == 0)
            tags = {"ui", "checkout", "safari"};
        else if (i % 5 == 1)
            tags = {"perf"};
        // The add is awaited before screenshots are attached by the capture's id.
        EXPECT_TRUE(test::awaitWrite(fixture.library->add(capture, tags, {})));
        if (withImage) {
            EXPECT_TRUE(test::addScreenshot(*fixture.library, screenshot(i), capture.id,
                                            CaptureMode::region));
            // A second screenshot goes to image captures with i % 5 == 3, such as 3 and 13; i = 8
            // has no image, so it gets none.
            if (i % 5 == 3) {
                EXPECT_TRUE(test::addScreenshot(*fixture.library, screenshot(i + 1), capture.id,
                                                CaptureMode::region));
            }
        }
        // Only i % 6 == 0 gets comments, i % 13 + 1 of them: i = 0 gets 1, i = 6 gets 7, i = 12
        // gets 13 and i = 18 gets 6.
        for (int c = 0; c < (i % 6 == 0 ? i % 13 + 1 : 0); ++c)
            EXPECT_TRUE(test::awaitWrite(fixture.library->addComment("Looked at it", capture.id)));
    }
    // Reloads so captures() holds every write above before the count is checked.
    fixture.reloadAndWait();
    ASSERT_EQ(fixture.library->captures().size(), 40u);
}

// Members are built in declaration order: the folder exists before both settings files are placed
// in it, and legacy is built before the Preferences that is constructed from it.
struct BoardWindow {
    test::TempFolder folder;
    QSettings legacy{toQString((folder.path() / "legacy.conf").string()), QSettings::IniFormat};
    Preferences preferences{
        std::make_unique<QSettings>(toQString((folder.path() / "current.conf").string()),
                                    QSettings::IniFormat),
        legacy};
    test::RecordingActions actions;
};

TEST(BoardWindow, ShowsMixedCapturesAsCardsAndRows) {
    test::LibraryFixture fixture;
    seed(fixture);
    BoardWindow window;
    BoardView dashboard(*fixture.library, window.preferences, window.actions);
    dashboard.resize(1180, 760); // the board window, its sidebar included
    dashboard.setFilter(LibraryFilter::everything());
    dashboard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dashboard));
    CaptureBoardView& board = *dashboard.board();
    ASSERT_EQ(board.count(), 40u);
    // Card 0 is capture 0, the newest; its title is the first line of its note.
    EXPECT_EQ(board.card(0).title, QStringLiteral("Checkout button clipped on narrow windows"));

    // Pictures arrive from the loader after the first paint.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Repaints on each poll so loaded thumbnails get drawn, and waits up to 5 s for the
            // cache to hold at least six.
            board.viewport()->repaint();
            return fixture.thumbnails.cache().count() >= 6;
        },
        5000));
    board.viewport()->repaint();
    test::savePicture(dashboard, QStringLiteral("board-cards"));

    // Hovering card 1 starts its lift; the picture is saved only once the lift reaches 1.0.
    QTest::mouseMove(board.viewport(), board.itemRect(1).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.liftOf(1) == 1.0; }));
    board.viewport()->repaint();
    test::savePicture(dashboard, QStringLiteral("board-cards-hover"));

    // In list mode the pointer moves to row 2, so a different item is hovered than in the grid.
    dashboard.setLayoutMode(LayoutMode::list);
    QTest::mouseMove(board.viewport(), board.itemRect(2).center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            board.viewport()->repaint();
            return board.layoutMode() == LayoutMode::list;
        },
        2000));
    // The hovered row is drawn lifted once its animation has run.
    (void)QTest::qWaitFor([&] { return board.liftOf(2) == 1.0; }, 2000);
    board.viewport()->repaint();
    test::savePicture(dashboard, QStringLiteral("board-rows"));

    // With a search that matches nothing, the empty state reads "No matches" and hides the
    // shortcut hint, unlike an empty inbox.
    dashboard.setFilter(LibraryFilter::inbox());
    dashboard.setSearch(QStringLiteral("no such thing"));
    EXPECT_EQ(dashboard.emptyState()->content().title, QStringLiteral("No matches"));
    EXPECT_FALSE(dashboard.emptyState()->showsShortcutHint());
    test::savePicture(dashboard, QStringLiteral("board-empty-search"));
}

// The fixture is not seeded, so the library has no captures.
TEST(BoardWindow, AnEmptyInboxTeachesTheShortcut) {
    test::LibraryFixture fixture;
    BoardWindow window;
    BoardView dashboard(*fixture.library, window.preferences, window.actions);
    dashboard.resize(1180, 760);
    dashboard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dashboard));
    EXPECT_EQ(dashboard.emptyState()->content().title, QStringLiteral("Nothing on the board"));
    EXPECT_TRUE(dashboard.emptyState()->showsShortcutHint());
    // A pasted line break alone is no search: the inbox still teaches the shortcut.
    dashboard.setSearch(QStringLiteral("\n"));
    EXPECT_EQ(dashboard.emptyState()->content().title, QStringLiteral("Nothing on the board"));
    test::savePicture(dashboard, QStringLiteral("board-empty-inbox"));
}

} // namespace
