/*
 * Drives the capture detail pane inside a real BoardView over a seeded library. Seeded stores
 * people, a group, a capture with two screenshots and a note-only capture, then reloads. Window
 * builds preferences in a temporary folder, builds the dashboard around that library, and shows
 * and activates it. Each test opens a capture by clicking its card or through openCapture, lets
 * the fixture settle so writes and republishing finish, and checks widgets, stored rows,
 * accessibility interfaces or saved pictures. Changes from outside go straight to the store,
 * followed by reloadAndWait or checkForChanges, or come from a separate probe process.
 */
#include "board/BoardView.h"
#include "board/CaptureBoardView.h"
#include "board/SidebarView.h"
#include "compose/CaptureImageView.h"
#include "compose/Filmstrip.h"
#include "detail/CaptureDetailView.h"
#include "detail/CommentCard.h"
#include "detail/CommentSection.h"
#include "detail/DetailHeaderBar.h"
#include "detail/NoteSection.h"
#include "detail/ScreenshotArea.h"
#include "detail/TagSection.h"
#include "detail/WorkflowSection.h"
#include "model/Annotation.h"
#include "model/Paths.h"
#include "ui/Theme.h"
#include "values/Preferences.h"
#include "values/Utf8.h"

#include "LibraryFixture.h"
#include "ProcessRunner.h"
#include "RecordingActions.h"
#include "ViewPicture.h"
#include "ledger/SyncLedger.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

using namespace tavro;
using tavro::test::LibraryFixture;

namespace {

// A page with a toolbar and a few blocks, so that the pane looks as it does with a real one.
QImage page(int width, int height, QColor tint) {
    // Example: a width of 2880 gives a unit of 72, so the dark bar is 144 pixels tall and the grey
    // column starts 288 pixels down.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0xF8FAFC));
    QPainter painter(&image);
    const int unit = width / 40;
    painter.fillRect(0, 0, width, unit * 2, QColor(0x1E293B));
    painter.fillRect(unit, unit * 4, width / 4, height - unit * 5, QColor(0xE2E8F0));
    // Five bars three units apart, each two units narrower than the one above.
    for (int i = 0; i < 5; ++i)
        painter.fillRect(width / 3, unit * (4 + 3 * i), width / 2 - i * unit * 2, unit,
                         QColor(0xCBD5E1));
    // The tint is the only colour that differs between the two screenshots, which makes it easy to
    // tell which one is shown.
    painter.setBrush(tint);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRect(width / 3, height * 2 / 3, width / 4, unit * 2), unit / 2,
                            unit / 2);
    return image;
}

struct Seeded {
    // The sync user and the two people are stored first so the capture's author id resolves to a
    // name in the workflow section.
    Seeded() {
        f.store().setSyncMeta("user_id", std::string("u-ada"));
        SyncLedger(f.store()).upsertPerson(Person{"u-ada", "Ada Lovelace", {}, {}, "person"});
        SyncLedger(f.store()).upsertPerson(Person{"u-grace", "Grace Hopper", {}, {}, "person"});
        // The group is created before the capture so its id can be set on the capture.
        group = *test::awaitWrite(f.library->createGroup("Checkout flow", "#6E7BF2"));

        Capture shot = LibraryFixture::makeCapture(
            "Checkout button overlaps the total\nOnly on narrow windows.", CapturePriority::high,
            CaptureMode::region, now() - 600);
        shot.appName = "Firefox";
        shot.appBundleID = "firefox";
        shot.windowTitle = "Checkout \u2014 Shop";
        shot.url = "https://shop.example/checkout";
        shot.displayName = "eDP-1";
        shot.displayScale = 2;
        shot.groupID = group.id;
        shot.authorID = "u-grace";
        shot.claimedBy = "claude";
        // Added with two tags. The write is awaited before screenshots are attached to the
        // capture's id.
        EXPECT_TRUE(test::awaitWrite(f.library->add(shot, {"layout", "mobile"}, {})));
        // The first screenshot, 2880x1800, is the cover. At display scale 2 it shows at 1440x900
        // in actual size, and it is what Copy puts on the clipboard.
        EXPECT_TRUE(test::addScreenshot(*f.library, page(2880, 1800, QColor(0x4F5BD5)), shot.id,
                                        CaptureMode::region));
        EXPECT_TRUE(test::addScreenshot(*f.library, page(1200, 800, QColor(0xE11D48)), shot.id,
                                        CaptureMode::region));
        screenshotID = shot.id;

        Capture text = LibraryFixture::makeCapture("Settings page typo", CapturePriority::normal,
                                                   CaptureMode::text, now() - 1200);
        EXPECT_TRUE(test::awaitWrite(f.library->add(text, {}, {})));
        noteOnlyID = text.id;
        // Reloading here lets the board publish both captures before any window is built.
        f.reloadAndWait();
    }

    // Looks the id up in what the library last published and throws rather than return nothing.
    const BoardCapture& published(const std::string& id) const {
        for (const BoardCapture& capture : f.library->captures())
            if (capture.id == id)
                return capture;
        throw std::runtime_error("not published");
    }

    LibraryFixture f;
    CaptureGroup group;
    std::string screenshotID;
    std::string noteOnlyID;
};

struct Window {
    // The members are built in declaration order, so the seeded library and the folder exist
    // before the settings files are opened. The dashboard, which takes references to the library,
    // the preferences and the actions, is built last and destroyed first.
    Window()
        : legacy(toQString((folder.path() / "legacy.conf").string()), QSettings::IniFormat)
        , preferences(
              std::make_unique<QSettings>(toQString((folder.path() / "current.conf").string()),
                                          QSettings::IniFormat),
              legacy)
        , dashboard(*seeded.f.library, preferences, actions) {
        dashboard.resize(1180, 760);
        // Everything is shown, so both seeded captures have cards for clickCard to find.
        dashboard.setFilter(LibraryFilter::everything());
        dashboard.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dashboard));
        // Escape reaches the pane's back button only in the active window.
        dashboard.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dashboard));
    }

    // Clicks the capture's card on the board.
    void clickCard(const std::string& id) {
        CaptureBoardView& board = *dashboard.board();
        // Scans the board's entries and clicks the centre of the matching item in viewport
        // coordinates. A missing card only records a failure, and the test goes on.
        for (std::size_t i = 0; i < board.count(); ++i)
            if (board.entry(i).capture->id == id) {
                QTest::mouseClick(board.viewport(), Qt::LeftButton, Qt::NoModifier,
                                  board.itemRect(i).center());
                return;
            }
        ADD_FAILURE() << "no card for " << id;
    }

    // The open pane, once it has read what it shows.
    CaptureDetailView& pane() {
        // Settling first means the pane has finished reading its capture before the caller looks
        // at it.
        EXPECT_NE(dashboard.detail(), nullptr);
        seeded.f.settle();
        return *dashboard.detail();
    }

    // Lets the pane's pictures arrive, then saves it.
    void picture(const QString& name) {
        // There is no image to wait for when the pane shows the deleted notice or has no
        // screenshot. Otherwise the view that is on screen, actual size or fitted, is chosen.
        if (CaptureDetailView* pane = dashboard.detail();
            pane && !pane->showsDeletedNotice() && !pane->screenshots()->showsNoScreenshot()) {
            const CaptureImageView* image = pane->screenshots()->showsActualSize()
                                                ? pane->screenshots()->actualSizeImageView()
                                                : pane->screenshots()->imageView();
            // Waits up to 5000 ms for the image to replace its placeholder, so the picture shows
            // the screenshot.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return image->shown() != CaptureImageView::Shown::placeholder; }, 5000));
        }
        test::savePicture(dashboard, name);
    }

    // Stores the agent's comment number `i` on the capture with screenshots, as another program
    // would.
    void agentComment(int i, std::string body) {
        Comment added;
        added.id = "agent-" + std::to_string(i);
        added.captureID = seeded.screenshotID;
        added.author = "claude";
        added.isAgent = true;
        added.kind = "comment";
        added.body = std::move(body);
        // Each comment is one unit later than the one before, so the cards keep the order of `i`.
        // It is written only to the store, so the pane sees it after a reload or checkForChanges.
        added.createdAt = now() - 600 + i;
        seeded.f.store().addComment(added);
    }

    // Returns every call recorded so far, so `count` is a running total across the test, not the
    // number of new posts.
    std::vector<std::pair<std::string, std::string>> waitForPosts(std::size_t count) {
        EXPECT_TRUE(actions.waitForCalls(count));
        return actions.calls;
    }

    Seeded seeded;
    test::TempFolder folder;
    QSettings legacy;
    Preferences preferences;
    test::RecordingActions actions;
    BoardView dashboard;
};

// Opens the screenshot capture by its card, checks the header, the filmstrip and the workflow
// section, then goes back with Escape and, for the note-only capture, with the back button.
TEST(CaptureDetailPaneTest, ACardClickOpensThePaneAndEscapeGoesBack) {
    Window w;
    w.clickCard(w.seeded.screenshotID);
    ASSERT_NE(w.dashboard.detail(), nullptr);
    CaptureDetailView& pane = w.pane();
    EXPECT_EQ(pane.captureID(), w.seeded.screenshotID);
    EXPECT_TRUE(pane.isVisible());
    // While the pane is open, it takes the board's place.
    EXPECT_FALSE(w.dashboard.board()->isVisible());
    const DetailHeaderContent& header = pane.header()->content();
    // The header title is the note's first line only; the second line of the seeded note is left
    // out.
    EXPECT_EQ(header.title, "Checkout button overlaps the total");
    EXPECT_EQ(header.appName, "Firefox");
    EXPECT_EQ(header.windowTitle, "Checkout \u2014 Shop");
    EXPECT_TRUE(pane.header()->revealButton()->isVisible());
    EXPECT_EQ(pane.header()->revealButton()->accessibleName(), QStringLiteral("Show in Folder"));
    EXPECT_EQ(pane.state().images().size(), 2u);
    // The strip holds one tile per image plus one more at the end, the tile that asks to add a
    // screenshot.
    EXPECT_EQ(pane.filmstrip()->tiles().size(), 3u);
    EXPECT_FALSE(pane.screenshots()->showsNoScreenshot());
    EXPECT_EQ(pane.screenshots()->markupButton()->text(), QStringLiteral("Mark up"));
    const WorkflowContent& workflow = pane.workflow()->content();
    EXPECT_TRUE(workflow.showsAssignee);
    ASSERT_TRUE(workflow.filedBy);
    EXPECT_EQ(workflow.filedBy->name, "Grace Hopper");
    EXPECT_EQ(workflow.claim, "Claimed by claude");
    EXPECT_EQ(workflow.groupLabel, "Checkout flow");
    w.picture(QStringLiteral("detail-pane"));

    // The shortcut clicks the back button as a press would, a moment later.
    QTest::keyClick(&pane, Qt::Key_Escape);
    // Escape acts a moment later, so the test waits for it. The back button at the end closes the
    // pane at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.dashboard.detail() == nullptr; }, 2000));
    EXPECT_TRUE(w.dashboard.board()->isVisible());

    // The back button does the same.
    w.clickCard(w.seeded.noteOnlyID);
    ASSERT_NE(w.dashboard.detail(), nullptr);
    QTest::mouseClick(w.pane().header()->backButton(), Qt::LeftButton);
    EXPECT_EQ(w.dashboard.detail(), nullptr);
}

// Clicking the Resolved chip must store the status and a history entry. It must set no write
// failure, and the chips must mark the new status once the board is published again.
TEST(CaptureDetailPaneTest, ChangingTheStatusToResolvedWritesTheRowAndItsHistory) {
    Window w;
    w.dashboard.openCapture(w.seeded.screenshotID);
    CaptureDetailView& pane = w.pane();
    QAbstractButton* resolved = pane.workflow()->statusChip(CaptureStatus::resolved);
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->text(), QStringLiteral("Resolved"));
    QTest::mouseClick(resolved, Qt::LeftButton);
    // The click only hands the write to the library; settling lets it reach the store before it is
    // read.
    w.seeded.f.settle();

    const auto stored = w.seeded.f.store().capture(w.seeded.screenshotID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, CaptureStatus::resolved);
    const auto history = w.seeded.f.store().activity(w.seeded.screenshotID);
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().kind, "status_changed");
    // The history detail names the old and new status labels joined by an arrow.
    EXPECT_EQ(history.back().detail, "Open \u2192 Resolved");
    EXPECT_EQ(history.back().actor, "you");
    EXPECT_TRUE(pane.writeFailure().isEmpty());

    // The chips follow once the board is published again.
    w.seeded.f.settle();
    // Statuses are indexed in enum order, and index 2 is the Resolved chip.
    EXPECT_TRUE(pane.workflow()->content().statuses[2].current);

    // Priority and group go through the capture's own row.
    QTest::mouseClick(pane.workflow()->priorityChip(CapturePriority::low), Qt::LeftButton);
    // The first settle lets the write land. The second, below, lets the republished board refresh
    // the chips, where priorities[0] is Low.
    w.seeded.f.settle();
    EXPECT_EQ(w.seeded.f.store().capture(w.seeded.screenshotID)->priority, CapturePriority::low);
    w.seeded.f.settle();
    EXPECT_TRUE(pane.workflow()->content().priorities[0].current);
    w.picture(QStringLiteral("detail-pane-resolved"));
}

// Setting the filter already in force leaves the pane open. Choosing Inbox in the sidebar and the
// filter closes it and shows the board again.
TEST(CaptureDetailPaneTest, AFilterChangeClosesThePaneAndTheSameFilterDoesNot) {
    Window w;
    w.clickCard(w.seeded.screenshotID);
    ASSERT_NE(w.dashboard.detail(), nullptr);
    w.dashboard.setFilter(LibraryFilter::everything());
    EXPECT_NE(w.dashboard.detail(), nullptr);
    w.dashboard.sidebar()->setSelection(LibraryFilter::inbox());
    w.dashboard.setFilter(LibraryFilter::inbox());
    EXPECT_EQ(w.dashboard.detail(), nullptr);
    EXPECT_TRUE(w.dashboard.board()->isVisible());
}

// Mark-up and add requests are not handled by the pane; they are posted through RecordingActions,
// and the test reads them back in order.
TEST(CaptureDetailPaneTest, MarkUpAndAddScreenshotAskTheAppThroughItsNotifications) {
    Window w;
    w.dashboard.openCapture(w.seeded.screenshotID);
    CaptureDetailView& pane = w.pane();
    const std::string first = pane.state().images()[0].id;
    const std::string second = pane.state().images()[1].id;

    // Posts the first image's annotate request.
    QTest::mouseClick(pane.screenshots()->markupButton(), Qt::LeftButton);
    // Clicking the fitted image itself posts a second annotate request for the shown image.
    const QPoint onImage = pane.screenshots()->fittedImageRect().center();
    QWidget* hit = pane.screenshots()->childAt(onImage);
    ASSERT_NE(hit, nullptr);
    // mouseClick takes a position in the clicked widget's own coordinates, so the point is mapped
    // from the screenshot area into `hit`.
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier,
                      hit->mapFrom(pane.screenshots(), onImage));
    // A click on another tile shows it large; a click on the one shown opens the editor.
    QTest::mouseClick(pane.filmstrip()->tiles()[1], Qt::LeftButton);
    EXPECT_EQ(pane.state().selectedImageID(), second);
    QTest::mouseClick(pane.filmstrip()->tiles()[1], Qt::LeftButton);
    QTest::mouseClick(pane.filmstrip()->tiles()[2], Qt::LeftButton);
    // In order: the mark-up button, the image, a second click on the second tile, then the add
    // tile, tiles()[2].
    const auto posted = w.waitForPosts(4);
    using Post = std::pair<std::string, std::string>;
    EXPECT_EQ(posted, (std::vector<Post>{{"annotate", first},
                                         {"annotate", first},
                                         {"annotate", second},
                                         {"add", w.seeded.screenshotID}}));

    // The note-only capture has nothing to zoom, reveal or copy, so those header buttons are
    // hidden.
    w.dashboard.closeCapture();
    w.dashboard.openCapture(w.seeded.noteOnlyID);
    CaptureDetailView& text = w.pane();
    EXPECT_TRUE(text.screenshots()->showsNoScreenshot());
    EXPECT_FALSE(text.header()->zoomButton()->isVisible());
    EXPECT_FALSE(text.header()->revealButton()->isVisible());
    EXPECT_FALSE(text.header()->copyButton()->isVisible());
    w.picture(QStringLiteral("detail-no-screenshot"));
    QTest::mouseClick(text.screenshots()->addScreenshotButton(), Qt::LeftButton);
    // This post is the fifth in all, counting the four above.
    EXPECT_EQ(w.waitForPosts(5).back(), (Post{"add", w.seeded.noteOnlyID}));
}

// Toggling the zoom button shows the screenshot at its size divided by the display scale, in a
// scroll area. The toggle renames the button and hides the mark-up button until it is pressed
// again.
TEST(CaptureDetailPaneTest, ActualSizeShowsTheScreenshotAtItsDisplayScale) {
    Window w;
    w.dashboard.openCapture(w.seeded.screenshotID);
    CaptureDetailView& pane = w.pane();
    QTest::mouseClick(pane.header()->zoomButton(), Qt::LeftButton);
    ScreenshotArea& area = *pane.screenshots();
    ASSERT_TRUE(area.showsActualSize());
    // 2880x1800 at display scale 2 gives 1440x900 logical pixels, more than the pane has room for,
    // so both scroll bars appear.
    EXPECT_EQ(area.actualSizeImageView()->size(), QSize(1440, 900));
    EXPECT_EQ(pane.header()->zoomButton()->accessibleName(), QStringLiteral("Fit to window"));
    EXPECT_FALSE(area.markupButton()->isVisible());
    (void)QTest::qWaitFor(
        [&] {
            return area.scrollArea()->horizontalScrollBar()->maximum() > 0 &&
                   area.scrollArea()->verticalScrollBar()->maximum() > 0;
        },
        2000);
    EXPECT_TRUE(area.scrollArea()->horizontalScrollBar()->maximum() > 0);
    EXPECT_TRUE(area.scrollArea()->verticalScrollBar()->maximum() > 0);
    w.picture(QStringLiteral("detail-actual-size"));
    // The padding around the image is the area's own colour, not a lighter band.
    const QImage shown = area.grab().toImage();
    const QPoint padding =
        area.scrollArea()->viewport()->mapTo(&area, QPoint(4, 4)) * area.devicePixelRatioF();
    // The colour is compared with the theme's sunken-surface colour as resolved against the area's
    // palette.
    EXPECT_EQ(shown.pixelColor(padding).rgb(), Theme::surfaceSunken.resolved(area.palette()).rgb());

    QTest::mouseClick(pane.header()->zoomButton(), Qt::LeftButton);
    EXPECT_FALSE(area.showsActualSize());
    EXPECT_TRUE(area.markupButton()->isVisible());
}

// Selects the first tile and removes that image through the last action of its context menu. Then
// only the other image is left, it is the one shown, and the strip has that image plus the add
// tile.
TEST(CaptureDetailPaneTest, RemovingTheShownScreenshotShowsTheFirstOneLeft) {
    Window w;
    w.dashboard.openCapture(w.seeded.screenshotID);
    CaptureDetailView& pane = w.pane();
    const std::string first = pane.state().images()[0].id;
    QTest::mouseClick(pane.filmstrip()->tiles()[0], Qt::LeftButton);
    QMenu* menu = pane.filmstrip()->openMenu(0, pane.filmstrip()->mapToGlobal(QPoint(10, 10)));
    ASSERT_NE(menu, nullptr);
    // The last action in the tile's menu is the one that removes the image.
    menu->actions().back()->trigger();
    w.seeded.f.settle();
    ASSERT_EQ(pane.state().images().size(), 1u);
    EXPECT_NE(pane.state().selectedImageID(), first);
    EXPECT_EQ(pane.state().selectedImageID(), pane.state().images()[0].id);
    EXPECT_EQ(pane.filmstrip()->tiles().size(), 2u);
}

// A soft delete made from outside, followed by a reload, turns the open pane into the deleted
// notice. Its back button, found by object name, closes the pane. The header's delete button then
// deletes the other capture and closes the pane.
TEST(CaptureDetailPaneTest, ACaptureDeletedWhileOpenTurnsIntoTheNotice) {
    Window w;
    w.dashboard.openCapture(w.seeded.noteOnlyID);
    w.seeded.f.store().softDelete(w.seeded.noteOnlyID);
    w.seeded.f.reloadAndWait();
    ASSERT_TRUE(w.pane().showsDeletedNotice());
    w.picture(QStringLiteral("detail-deleted"));
    auto* back = w.pane().findChild<QAbstractButton*>(QStringLiteral("backToBoard"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(w.dashboard.detail(), nullptr);

    // The delete button deletes and goes back.
    w.dashboard.openCapture(w.seeded.screenshotID);
    QTest::mouseClick(w.pane().header()->deleteButton(), Qt::LeftButton);
    w.seeded.f.settle();
    EXPECT_EQ(w.dashboard.detail(), nullptr);
    // After the delete, the store no longer returns the capture.
    EXPECT_FALSE(w.seeded.f.store().capture(w.seeded.screenshotID).has_value());
}

// By keyboard: a status chosen with Space keeps the focus on its chip, Tab walks the controls in
// the order they are drawn (the status and priority rows before the note and the comment
// field), and a screen reader hears which choice is current as a checked radio button, on the
// same chips whoever changes the capture.
TEST(CaptureDetailPaneTest, TheKeyboardAndScreenReadersFindTheWorkflowChipsInPlace) {
    Window w;
    w.dashboard.openCapture(w.seeded.screenshotID);
    CaptureDetailView& pane = w.pane();
    WorkflowSection& workflow = *pane.workflow();

    // Walks the focus chain from the Open chip, keeping widgets that take Tab focus and are
    // visible in the dashboard. It stops when the chain returns to the start, or after 200 stops
    // in case it never does.
    const auto tabOrder = [&] {
        std::vector<QWidget*> stops;
        QWidget* start = workflow.statusChip(CaptureStatus::open);
        for (QWidget* at = start; at; at = at->nextInFocusChain()) {
            if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(&w.dashboard))
                stops.push_back(at);
            if (at->nextInFocusChain() == start || stops.size() > 200)
                break;
        }
        return stops;
    };
    const auto position = [](const std::vector<QWidget*>& stops, const QWidget* widget) {
        // Gives a widget's index among the stops, or the number of stops when it is missing, so a
        // missing widget sorts last and fails the order checks.
        return std::find(stops.begin(), stops.end(), widget) - stops.begin();
    };
    const auto expectDrawnOrder = [&] {
        const auto stops = tabOrder();
        const auto group = position(stops, workflow.groupMenu());
        EXPECT_LT(position(stops, workflow.priorityChip(CapturePriority::high)), group);
        EXPECT_LT(group, position(stops, pane.note()->editor()));
        EXPECT_LT(position(stops, pane.note()->editor()),
                  position(stops, pane.comments()->field()));
    };
    // The order is checked before any change and again after the status changes.
    expectDrawnOrder();
    // The chips, with the interfaces a screen reader holds them by.
    const auto chips = [&] {
        // Pairs each chip with its accessible unique id. If the ids and pointers are the same
        // later, the chips were kept, not rebuilt.
        std::vector<std::pair<QObject*, QAccessible::Id>> all;
        const auto add = [&](QAbstractButton* chip) {
            all.emplace_back(chip,
                             QAccessible::uniqueId(QAccessible::queryAccessibleInterface(chip)));
        };
        for (const CaptureStatus status : allCases<CaptureStatus>())
            add(workflow.statusChip(status));
        for (const CapturePriority priority : allCases<CapturePriority>())
            add(workflow.priorityChip(priority));
        return all;
    };
    const auto shown = chips();

    QAbstractButton* resolved = workflow.statusChip(CaptureStatus::resolved);
    // The chip takes focus as Tab would give it, then Space chooses it.
    resolved->setFocus(Qt::TabFocusReason);
    QTest::keyClick(resolved, Qt::Key_Space);
    // One settle lets the write land and a second lets the republished board reach the chips.
    w.seeded.f.settle();
    w.seeded.f.settle();
    ASSERT_EQ(w.seeded.f.store().capture(w.seeded.screenshotID)->status, CaptureStatus::resolved);
    // The focus is still on the same Resolved chip, so updating the chips did not recreate or
    // refocus them.
    EXPECT_EQ(QApplication::focusWidget(), workflow.statusChip(CaptureStatus::resolved));
    expectDrawnOrder();

    for (const CaptureStatus status : {CaptureStatus::open, CaptureStatus::resolved}) {
        QAccessibleInterface* chip =
            QAccessible::queryAccessibleInterface(workflow.statusChip(status));
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->role(), QAccessible::RadioButton);
        EXPECT_TRUE(chip->state().checkable);
        // Only the current status reports checked, and no description is added beside the name.
        EXPECT_EQ(bool(chip->state().checked), status == CaptureStatus::resolved);
        EXPECT_TRUE(chip->text(QAccessible::Description).isEmpty());
    }
    QAccessibleInterface* high =
        QAccessible::queryAccessibleInterface(workflow.priorityChip(CapturePriority::high));
    // The seeded capture's high priority is the checked one.
    EXPECT_TRUE(high->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(workflow.priorityChip(CapturePriority::low))
                     ->state()
                     .checked);

    // An agent's change too leaves the chips, and the focus on one, in place; what they say
    // follows.
    Capture changed = *w.seeded.f.store().capture(w.seeded.screenshotID);
    changed.status = CaptureStatus::inProgress;
    changed.priority = CapturePriority::low;
    w.seeded.f.store().update(changed);
    w.seeded.f.reloadAndWait();
    // The status is used as an index into the statuses, in enum order.
    ASSERT_EQ(workflow.content().statuses[std::size_t(CaptureStatus::inProgress)].current, true);
    // The same chip objects and accessible ids as before the outside change.
    EXPECT_EQ(chips(), shown);
    EXPECT_EQ(QApplication::focusWidget(), resolved);
    for (const auto& [chip, name, checked] :
         {std::tuple{workflow.statusChip(CaptureStatus::inProgress), "In Progress", true},
          std::tuple{resolved, "Resolved", false},
          std::tuple{workflow.priorityChip(CapturePriority::low), "Low", true},
          std::tuple{workflow.priorityChip(CapturePriority::high), "High", false}}) {
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(chip);
        // The accessible name is the chip's label, and checked follows the new status and
        // priority.
        EXPECT_EQ(reader->text(QAccessible::Name), QString::fromUtf8(name));
        EXPECT_EQ(bool(reader->state().checked), checked) << name;
    }
}

// While an agent comments on the open capture, the comment field stays where the user is typing:
// each new comment comes in above it and scrolls the pane by its own height, and the cards
// already shown are neither moved nor resized.
TEST(CaptureDetailPaneTest, NewCommentsLeaveTheFieldAndTheCardsAboveWhereTheyAre) {
    Window w;
    // Comment 29 is one long unbroken word, and the rest are ordinary sentences numbered by `i`.
    const auto comment = [&](int i) {
        // A word far wider than the pane wraps inside the card instead of widening the pane.
        w.agentComment(i, i == 29 ? "Built from https://ci.example.com/builds/checkout-flow/"
                                    "2026-05-12/9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15"
                                    "d6c15b0f00a08"
                                  : "Looked at it again (" + std::to_string(i) +
                                        "): the total still overlaps the button below 900 px.");
    };
    // Thirty comments are stored before the pane opens, so the side column has to scroll to reach
    // the field.
    for (int i = 0; i < 30; ++i)
        comment(i);
    w.seeded.f.reloadAndWait();
    w.dashboard.openCapture(w.seeded.screenshotID);
    CaptureDetailView& pane = w.pane();
    QScrollArea& side = *pane.sideColumn();
    QLineEdit& field = *pane.comments()->field();
    ASSERT_EQ(pane.comments()->cards().size(), 30u);
    // The field is focused and scrolled into view. Events are then processed so the scroll takes
    // effect before its position is recorded.
    field.setFocus(Qt::MouseFocusReason);
    side.ensureWidgetVisible(&field);
    QCoreApplication::processEvents();
    QTest::keyClicks(&field, QStringLiteral("Same here"));
    const auto fieldOnScreen = [&] {
        return field.mapTo(side.viewport(), QPoint(0, 0));
    };
    const QPoint typingAt = fieldOnScreen();
    // The field must be inside the viewport, and since the scroll bar has moved, it is shown by
    // scrolling.
    ASSERT_GE(typingAt.y(), 0);
    ASSERT_LT(typingAt.y(), side.viewport()->height());
    ASSERT_GT(side.verticalScrollBar()->value(), 0) << "the pane scrolls";
    EXPECT_LE(side.widget()->width(), side.viewport()->width()) << "nothing widens the pane";
    w.picture(QStringLiteral("detail-long-word-comment"));

    // The cards and their geometry before any new comment, to compare against afterwards.
    const std::vector<CommentCard*> before = pane.comments()->cards();
    std::vector<QRect> frames;
    for (CommentCard* card : before)
        frames.push_back(card->geometry());
    // Each new comment is stored, picked up by checkForChanges and settled. The field must then
    // sit at the same viewport point, so the scroll grows by the new card's height.
    for (int i = 30; i < 36; ++i) {
        SCOPED_TRACE(i);
        comment(i);
        w.seeded.f.library->checkForChanges();
        w.seeded.f.settle();
        QCoreApplication::processEvents();
        ASSERT_EQ(pane.comments()->cards().size(), std::size_t(i + 1));
        EXPECT_EQ(fieldOnScreen(), typingAt);
        EXPECT_TRUE(field.hasFocus());
    }
    EXPECT_EQ(field.text(), QStringLiteral("Same here"));
    // Earlier cards keep their exact geometry, and the typed text survives all six updates.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(pane.comments()->cards()[i]->geometry(), frames[i]) << i;
    w.picture(QStringLiteral("detail-comments-arriving"));
}

// An agent's comment while the user reads the pane, not typing a comment, leaves what shows at
// the top where it is: the status row the user reaches for does not slide under the header, at
// the top of the pane or scrolled part way down.
TEST(CaptureDetailPaneTest, AnAgentsCommentLeavesWhatTheUserReadsWhereItIs) {
    Window w;
    int added = 0;
    // Stores one more comment, numbered by `added`. `arrives` then fetches it and reports whether
    // the pane shows one card per stored comment.
    const auto comment = [&] {
        w.agentComment(added, "Checked again (" + std::to_string(added) +
                                  "): the total still overlaps the button below 900 px wide.");
        ++added;
    };
    comment();
    w.seeded.f.reloadAndWait();
    w.dashboard.openCapture(w.seeded.screenshotID);
    CaptureDetailView& pane = w.pane();
    QScrollArea& side = *pane.sideColumn();
    QWidget& field = *pane.comments()->composer();
    const auto onScreen = [&](const QWidget& widget) {
        return widget.mapTo(side.viewport(), QPoint(0, 0));
    };
    const auto arrives = [&] {
        comment();
        w.seeded.f.library->checkForChanges();
        w.seeded.f.settle();
        QCoreApplication::processEvents();
        return pane.comments()->cards().size() == std::size_t(added);
    };
    // The pane opens with one comment and waits up to 5000 ms for its card to show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.comments()->cards().size() == 1u; }, 5000));
    QCoreApplication::processEvents();
    ASSERT_GT(side.verticalScrollBar()->maximum(), 0) << "the pane scrolls";
    ASSERT_LT(onScreen(field).y(), side.viewport()->height()) << "the field shows";

    // With the pane scrolled to the top, the Resolved chip's viewport position is recorded; it
    // must not move as cards arrive, and the scroll must stay at 0.
    const QWidget& resolved = *pane.workflow()->statusChip(CaptureStatus::resolved);
    const QPoint chipAt = onScreen(resolved);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(arrives());
        EXPECT_EQ(onScreen(resolved), chipAt);
        EXPECT_EQ(side.verticalScrollBar()->value(), 0);
    }
    w.picture(QStringLiteral("detail-comments-arriving-while-reading"));

    // Part way down, the first card seen at the top stays there.
    side.verticalScrollBar()->setValue(onScreen(*pane.comments()).y() +
                                       side.verticalScrollBar()->value());
    QCoreApplication::processEvents();
    const QWidget& first = *pane.comments()->cards().front();
    const QPoint firstAt = onScreen(first);
    // The first card must be visible at its recorded point before more comments arrive.
    ASSERT_GE(firstAt.y(), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(arrives());
        EXPECT_EQ(onScreen(first), firstAt);
    }
}

// Tab goes through the pane as it is drawn: from the screenshots' strip to the side column, and
// to the comments, one list that Tab reaches once at its current card and the arrow keys go
// through, then to the field and its button, also for cards that came in after the pane opened.
// A line field's focus is told to a screen reader by the field's name.
TEST(CaptureDetailPaneTest, TabFollowsTheDrawnOrderThroughTheStripAndTheComments) {
    Window w;
    // The first comment is stored before the pane opens and two after, so the keyboard checks
    // cover cards that arrived later.
    const auto comment = [&](int i) {
        w.agentComment(i, "Looked at it (" + std::to_string(i) + ").");
    };
    comment(0);
    w.seeded.f.reloadAndWait();
    w.dashboard.openCapture(w.seeded.screenshotID);
    CaptureDetailView& pane = w.pane();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.comments()->cards().size() == 1u; }, 5000));
    comment(1);
    comment(2);
    w.seeded.f.library->checkForChanges();
    w.seeded.f.settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.comments()->cards().size() == 3u; }, 5000));

    // Sends Tab, with any modifiers, to whatever has focus and returns the widget that has it
    // afterwards.
    const auto tab = [](Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        return QApplication::focusWidget();
    };
    const auto key = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        return QApplication::focusWidget();
    };
    const auto inside = [](const QWidget* outer, const QWidget* widget) {
        return widget && (widget == outer || outer->isAncestorOf(widget));
    };
    // The last tile is the add tile, the end of the strip.
    QAbstractButton* add = pane.filmstrip()->tiles().back();
    add->setFocus(Qt::TabFocusReason);
    QWidget* next = tab();
    EXPECT_TRUE(inside(pane.sideColumn(), next))
        << "after the strip comes the side column, not " << next->metaObject()->className() << " "
        << toStdString(next->accessibleName());

    // A box that takes a line field's focus for it says the field's name.
    QLineEdit* tagLine = pane.findChild<TagSection*>()->field();
    EXPECT_EQ(tagLine->accessibleName(), QStringLiteral("Tags"));
    EXPECT_EQ(pane.comments()->field()->accessibleName(), QStringLiteral("Add a comment\u2026"));
    // Focuses each line field and walks up its parents to the pane. Any parent that reports focus
    // to a screen reader must carry the field's own accessible name.
    for (QLineEdit* line : pane.findChildren<QLineEdit*>()) {
        line->setFocus(Qt::TabFocusReason);
        for (QWidget* box = line->parentWidget(); box != &pane; box = box->parentWidget())
            if (QAccessible::queryAccessibleInterface(box)->state().focused) {
                EXPECT_EQ(toStdString(box->accessibleName()), toStdString(line->accessibleName()));
            }
    }
    QLineEdit& field = *pane.comments()->field();
    field.setFocus(Qt::TabFocusReason);
    QTest::keyClicks(&field, QStringLiteral("Same here"));
    // After text is typed, Tab goes from the field to the post button.
    EXPECT_EQ(tab(), pane.comments()->postButton());
    field.setFocus(Qt::TabFocusReason);
    const std::vector<CommentCard*> cards = pane.comments()->cards();
    // No card has been reached yet, so Shift+Tab from the field enters the list at its first card.
    // The arrow keys and End then move within it.
    EXPECT_EQ(tab(Qt::ShiftModifier), cards[0]) << "above the field, the list at its first card";
    EXPECT_EQ(key(Qt::Key_Down), cards[1]);
    EXPECT_EQ(key(Qt::Key_End), cards[2]);
    EXPECT_EQ(key(Qt::Key_Up), cards[1]);
    EXPECT_EQ(tab(), &field) << "one Tab leaves the list";
    // The list remembers the card last reached: leaving and coming back, from either side, lands
    // on card 1 again.
    EXPECT_EQ(tab(Qt::ShiftModifier), cards[1]) << "back at the card last reached";
    EXPECT_EQ(tab(Qt::ShiftModifier), tagLine) << "one Tab back leaves it too, for the tag line";
    EXPECT_EQ(tab(), cards[1]) << "Tab from the tag line enters at the card last reached";

    // Read as a list of its cards, each named by its author, its age as the card shows it, and
    // its text.
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(cards[1]);
    ASSERT_TRUE(item && item->parent());
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_TRUE(cards[1]->ageText().endsWith(QStringLiteral("m ago")));
    // Each card's accessible name joins its author, its age text and its body with commas; the
    // description stays empty.
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("claude, ") + cards[1]->ageText() +
                                                 QStringLiteral(", Looked at it (1)."));
    EXPECT_TRUE(item->text(QAccessible::Description).isEmpty());
    EXPECT_EQ(item->parent()->role(), QAccessible::List);
    // The list is named with its card count, 3 here.
    EXPECT_EQ(item->parent()->text(QAccessible::Name), QStringLiteral("Comments (3)"));
    cards[1]->setFocus(Qt::TabFocusReason);
    w.picture(QStringLiteral("detail-comment-list-focused"));
}

TEST(CaptureDetailPaneTest, AWriteThatFailsIsShownAndACaptureThatStaysKeepsItsPane) {
    Window w;
    w.dashboard.openCapture(w.seeded.screenshotID);
    CaptureDetailView& pane = w.pane();
    // The library refuses every change of a capture from here on.
    w.seeded.f.store().db().executeRaw("CREATE TRIGGER refuse BEFORE UPDATE ON captures BEGIN "
                                       "SELECT RAISE(ABORT, 'the disk is full'); END;");
    QTest::mouseClick(pane.workflow()->statusChip(CaptureStatus::resolved), Qt::LeftButton);
    w.seeded.f.settle();
    // The failed status change shows a write failure in the pane.
    EXPECT_FALSE(pane.writeFailure().isEmpty());
    QTest::mouseClick(pane.header()->deleteButton(), Qt::LeftButton);
    w.seeded.f.settle();
    // The delete fails under the trigger too, and the same pane stays open with the failure still
    // shown.
    ASSERT_EQ(w.dashboard.detail(), &pane);
    EXPECT_FALSE(pane.writeFailure().isEmpty());
    w.picture(QStringLiteral("detail-write-failed"));

    // Once the trigger is dropped, the next change succeeds and clears the failure.
    w.seeded.f.store().db().executeRaw("DROP TRIGGER refuse;");
    QTest::mouseClick(pane.workflow()->statusChip(CaptureStatus::inProgress), Qt::LeftButton);
    w.seeded.f.settle();
    EXPECT_TRUE(pane.writeFailure().isEmpty());
    EXPECT_EQ(w.seeded.f.store().capture(w.seeded.screenshotID)->status, CaptureStatus::inProgress);
}

TEST(CaptureDetailPaneTest, ASavedMarkupShowsAtOnceAlsoWhenItIsDrawnAgain) {
    Window w;
    w.dashboard.openCapture(w.seeded.screenshotID);
    CaptureDetailView& pane = w.pane();
    CaptureImageView& shown = *pane.screenshots()->imageView();
    // True once the view shows the loaded image, not a placeholder.
    const auto loaded = [&] {
        return shown.shown() == CaptureImageView::Shown::image;
    };
    ASSERT_TRUE(QTest::qWaitFor(loaded, 5000));
    const QImage plain = shown.image();

    // Saves a single red rectangle on the selected image through the library. A different `x`
    // draws it somewhere else, so each save changes the picture.
    const auto markUp = [&](double x) {
        AnnotationShape box{
            "s1", AnnotationTool::rectangle, "#FF3B30", 0.009, {{x, 0.1}, {x + 0.3, 0.5}}};
        const CaptureImage image = *pane.state().selectedImage();
        ASSERT_TRUE(test::awaitWrite(w.seeded.f.library->saveAnnotation(Annotation{{box}}, image)));
        w.seeded.f.settle();
    };
    markUp(0.1);
    // The pane shows the marked copy once it differs from the plain image, and the mark-up button
    // is renamed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded() && shown.image() != plain; }, 5000));
    EXPECT_EQ(pane.screenshots()->markupButton()->text(), QStringLiteral("Edit marks"));
    const QImage first = shown.image();
    // The marked copy keeps its file name; the pane reads it again all the same.
    markUp(0.5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return loaded() && shown.image() != first; }, 5000));
}

TEST(CaptureDetailPaneTest, AnotherProgramsChangesShowInTheOpenPane) {
    Window w;
    w.dashboard.openCapture(w.seeded.screenshotID);
    CaptureDetailView& pane = w.pane();
    const std::string database = TavroPaths::databasePath().string();
    // The probe is a separate process writing to the same database file, so these changes reach
    // the pane only by its polling.
    auto result = test::ProcessRunner::run(
        {TAVRO_STORE_PROBE, "claim-resolve", database, w.seeded.screenshotID, "1", "agent"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    result = test::ProcessRunner::run(
        {TAVRO_STORE_PROBE, "append-images", database, w.seeded.screenshotID, "1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    // Within the facade's 3 s poll, with room for a loaded machine.
    const auto& workflow = pane.workflow()->content();
    // Waits until the probe's resolution and the third image both show.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return workflow.resolution == "agent0" && pane.state().images().size() == 3; },
        5000));
    // Index 2 of the statuses is Resolved. Three images plus the add tile make four tiles.
    EXPECT_TRUE(workflow.statuses[2].current);
    EXPECT_EQ(workflow.claim, "Claimed by agent");
    EXPECT_EQ(pane.filmstrip()->tiles().size(), 4u);
    w.picture(QStringLiteral("detail-pane-agent"));
}

TEST(CaptureDetailPaneTest, ANarrowWindowKeepsBothColumnsAndShortensTheHeader) {
    Window w;
    // A narrow window, 1010x620. The pane must keep both columns at their minimum widths of 344
    // and 360.
    w.dashboard.resize(1010, 620);
    w.dashboard.openCapture(w.seeded.screenshotID);
    CaptureDetailView& pane = w.pane();
    (void)QTest::qWaitFor(
        [&] { return pane.sideColumn()->width() >= 344 && pane.screenshots()->width() >= 360; },
        2000);
    EXPECT_GE(pane.sideColumn()->width(), 344);
    EXPECT_GE(pane.screenshots()->width(), 360);
    // The pane must leave at least 190 pixels of the 1010-pixel window beside it.
    EXPECT_LE(pane.width(), 1010 - 190);
    w.picture(QStringLiteral("detail-pane-narrow"));
}

TEST(CaptureDetailPaneTest, CopyImagePutsTheCoverOnTheClipboardAsPNG) {
    Window w;
    w.dashboard.openCapture(w.seeded.screenshotID);
    // Clearing first means the wait below can only succeed once the new copy arrives.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(w.pane().header()->copyButton(), Qt::LeftButton);
    // The cover is read and decoded off the GUI thread.
    (void)QTest::qWaitFor(
        [] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data && data->hasFormat(QStringLiteral("image/png"));
        },
        5000);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("image/png")));
    QImage copied;
    ASSERT_TRUE(copied.loadFromData(data->data(QStringLiteral("image/png")), "PNG"));
    // The copy is the cover at its full pixel size, the first seeded screenshot, not scaled to the
    // display.
    EXPECT_EQ(copied.size(), QSize(2880, 1800));
}

} // namespace
