/*
 * Drives the board's context menu, by right-click and by keyboard, against a real library fixture.
 * MenuBoard seeds three captures and two people and shows a BoardView whose revealer records paths
 * instead of opening them. Its helpers right-click a capture, wait for the popup and pick an item
 * by its text. The tests compare each capture's menu, check that items write the store, and check
 * that a write refused by a SQL trigger is reported and changes nothing. They also check that
 * arrows, Home, Shift+F10 and the menu key reach the same menu.
 */
#include "board/BoardActions.h"
#include "board/BoardModel.h"
#include "board/BoardView.h"
#include "board/CaptureBoardView.h"
#include "desktop/FileRevealer.h"
#include "detail/CaptureDetailView.h"
#include "detail/DetailHeaderBar.h"
#include "model/Paths.h"
#include "values/Utf8.h"

#include "LibraryFixture.h"
#include "RecordingActions.h"
#include "TestPreferences.h"
#include "ViewPicture.h"
#include "ledger/SyncLedger.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavro;
using tavro::test::LibraryFixture;

namespace {

// Records each path it is asked to reveal and reports it shown at once, so tests can count reveals
// from both the menu and the detail header.
struct NotedRevealer final : FileRevealer {
    explicit NotedRevealer(std::vector<std::filesystem::path>& files)
        : files(files) {}
    void reveal(const std::filesystem::path& file, Done done) override {
        files.push_back(file);
        done(RevealOutcome::shown);
    }
    // Refers to a vector owned by the caller, which has to outlive every reveal call.
    std::vector<std::filesystem::path>& files;
};

// A signed-in board of three captures, newest first: a screenshot, a note and a resolved one.
struct MenuBoard {
    MenuBoard() {
        // Setting user_id signs the board in; the assignee submenu is offered only while signed
        // in, as the end of the first test shows.
        f.store().setSyncMeta("user_id", std::string("u-ada"));
        // The ampersand in this name is expected as "Ada && Co" in the submenu, the doubled form
        // Qt shows as one literal ampersand.
        SyncLedger(f.store()).upsertPerson(Person{"u-ada", "Ada & Co", {}, {}, "person"});
        // Kind bot makes the menu label this person "Fixer (bot)".
        SyncLedger(f.store()).upsertPerson(Person{"b-fix", "Fixer", {}, {}, "bot"});
        // Adds a capture created age seconds ago, optionally with a 320x200 screenshot, and moves
        // it off open when asked; every write is awaited so the reload below sees it.
        const auto add = [&](const char* note, CaptureStatus status, bool image, Seconds age) {
            Capture capture = LibraryFixture::makeCapture(note, CapturePriority::normal,
                                                          CaptureMode::region, now() - age);
            EXPECT_TRUE(test::awaitWrite(f.library->add(capture, {}, {})));
            if (image) {
                EXPECT_TRUE(test::addScreenshot(*f.library, LibraryFixture::makeImage(320, 200),
                                                capture.id, CaptureMode::region));
            }
            if (status != CaptureStatus::open) {
                EXPECT_TRUE(test::awaitWrite(f.library->setStatus(status, capture.id)));
            }
            return capture.id;
        };
        // Ages of 60, 120 and 180 seconds put shot, note and done in that order on the board,
        // newest first.
        shot = add("Checkout button clipped", CaptureStatus::open, true, 60);
        note = add("Rename the footer link", CaptureStatus::inProgress, false, 120);
        done = add("Old layout bug", CaptureStatus::resolved, true, 180);
        f.reloadAndWait();
        // Swaps in the recording revealer before the view is shown, so no real file manager is
        // involved.
        view.captureActions().setRevealer(std::make_unique<NotedRevealer>(revealed));
        // The everything filter keeps the resolved capture on the board too.
        view.setFilter(LibraryFilter::everything());
        view.resize(1180, 760);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    CaptureBoardView& board() { return *view.board(); }
    // Linear search of the board's entries; an absent id fails the test and falls back to index 0.
    std::size_t indexOf(const std::string& id) {
        for (std::size_t i = 0; i < board().count(); ++i)
            if (board().entry(i).capture->id == id)
                return i;
        ADD_FAILURE() << "not on the board: " << id;
        return 0;
    }
    // A right-click on the capture's card or row.
    QMenu* rightClick(const std::string& id) {
        // Centre of the capture's card or row in viewport coordinates; the event carries both this
        // point and its global position.
        const QPoint at = board().itemRect(indexOf(id)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, board().viewport()->mapToGlobal(at));
        QApplication::sendEvent(board().viewport(), &event);
        return openMenu();
    }
    static QMenu* openMenu() {
        (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    static QAction* item(QMenu* menu, const QString& title) {
        for (QAction* action : menu->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }
    // Triggers the item directly rather than clicking it, then closes the menu so the next
    // right-click opens a fresh popup.
    static void choose(QMenu* menu, const QString& title) {
        QAction* action = item(menu, title);
        ASSERT_NE(action, nullptr) << title.toStdString();
        action->trigger();
        menu->close();
    }
    std::optional<Capture> stored(const std::string& id) { return f.store().capture(id); }

    // The fixture and preferences are declared before view, which is constructed from them.
    LibraryFixture f;
    test::TestPreferences settings;
    test::RecordingActions actions;
    BoardView view{*f.library, settings.preferences, actions};
    std::vector<std::filesystem::path> revealed;
    std::string shot, note, done;
};

using Lines = std::vector<std::string>;

// The menu as a person reads it: titles, "-" for a divider, "> " before a submenu's items.
Lines readMenu(QMenu* menu) {
    Lines lines;
    // Separators read as "-"; other items read by their text as stored, ampersands included.
    const auto line = [](QAction* action) {
        return action->isSeparator() ? std::string("-") : toStdString(action->text());
    };
    for (QAction* action : menu->actions()) {
        lines.push_back(line(action));
        // Only one level of submenu is flattened, each of its items prefixed with "> ".
        if (QMenu* sub = action->menu())
            for (QAction* inner : sub->actions())
                lines.push_back("> " + line(inner));
    }
    return lines;
}

// Appends b to a copy of a, so the case lists can splice in the shared people submenu.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(BoardContextMenuTest, EachCaptureOffersWhatAppliesToIt) {
    MenuBoard b;
    // Unassigned, a divider, then each person, the bot marked as such.
    const Lines people{"> Unassigned", "> -", "> Ada && Co", "> Fixer (bot)"};
    struct Case {
        std::string id;
        Lines lines;
    };
    // Show in Folder appears only for captures with a screenshot, and Mark resolved only for those
    // not resolved; the in-progress note still gets it.
    const std::vector<Case> cases{
        {b.shot, Lines{"Open", "Show in Folder", "Assign to"} + people +
                     Lines{"-", "Mark resolved", "Delete"}},
        {b.note, Lines{"Open", "Assign to"} + people + Lines{"-", "Mark resolved", "Delete"}},
        {b.done, Lines{"Open", "Show in Folder", "Assign to"} + people + Lines{"-", "Delete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QMenu* menu = b.rightClick(c.id);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(readMenu(menu), c.lines);
        // Delete is the one item checked for an icon.
        EXPECT_FALSE(b.item(menu, QStringLiteral("Delete"))->icon().isNull());
        menu->close();
    }
    // Signed out, nobody is offered.
    b.f.store().setSyncMeta("user_id", std::nullopt);
    b.f.reloadAndWait();
    QMenu* menu = b.rightClick(b.note);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(readMenu(menu), (Lines{"Open", "-", "Mark resolved", "Delete"}));
    menu->close();
}

TEST(BoardContextMenuTest, ItsItemsWriteTheStore) {
    MenuBoard b;
    // Each item is chosen from the menu, then settle waits for its write before the store is read.
    b.choose(b.rightClick(b.shot), QStringLiteral("Mark resolved"));
    b.f.settle();
    ASSERT_EQ(b.stored(b.shot)->status, CaptureStatus::resolved);
    const auto history = b.f.store().activity(b.shot);
    ASSERT_FALSE(history.empty());
    // The resolve made from the menu is logged under the actor "you".
    EXPECT_EQ(history.back().actor, "you");

    QMenu* menu = b.rightClick(b.note);
    ASSERT_NE(menu, nullptr);
    QAction* assign = b.item(menu, QStringLiteral("Assign to"));
    ASSERT_NE(assign, nullptr);
    // The person is chosen inside the submenu, then the outer menu is closed as well.
    b.choose(assign->menu(), QStringLiteral("Fixer (bot)"));
    menu->close();
    b.f.settle();
    EXPECT_EQ(b.stored(b.note)->assigneeID, "b-fix");

    b.choose(b.rightClick(b.shot), QStringLiteral("Show in Folder"));
    ASSERT_EQ(b.revealed.size(), 1u);
    // The revealed path is the screenshot's file, resolved from the stored image path.
    EXPECT_EQ(b.revealed.front(), *TavroPaths::imageFilePath(b.stored(b.shot)->imagePath));

    // The detail pane opens in the board's place and shows its file the same way.
    b.choose(b.rightClick(b.shot), QStringLiteral("Open"));
    ASSERT_NE(b.view.detail(), nullptr);
    EXPECT_EQ(b.view.detail()->captureID(), b.shot);
    // The detail header's reveal button goes through the same revealer, so a second, identical
    // path is recorded.
    b.view.detail()->header()->revealButton()->click();
    ASSERT_EQ(b.revealed.size(), 2u);
    EXPECT_EQ(b.revealed.back(), b.revealed.front());
    b.view.closeCapture();

    // Gone at once, without a question.
    b.choose(b.rightClick(b.done), QStringLiteral("Delete"));
    b.f.settle();
    EXPECT_FALSE(b.stored(b.done));
    // No message box appears under the view: Delete asks no confirmation.
    EXPECT_EQ(b.view.findChild<QMessageBox*>(), nullptr);
    // The board drops the card some time after the store changes, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.board().count() == 2; }, 2000));
}

TEST(BoardContextMenuTest, AFailedWriteIsShownAndChangesNothing) {
    MenuBoard b;
    // A trigger that aborts every update of captures; both items below are expected to fail with
    // its message.
    b.f.store().db().executeRaw("CREATE TRIGGER refuse BEFORE UPDATE ON captures BEGIN "
                                "SELECT RAISE(ABORT, 'the disk is full'); END;");
    struct Case {
        const char* item;
        const char* alert;
    };
    const std::vector<Case> cases{{"Mark resolved", BoardTexts::resolveFailed},
                                  {"Delete", BoardTexts::deleteFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        b.choose(b.rightClick(b.shot), QString::fromUtf8(c.item));
        QMessageBox* alert = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (alert = b.view.findChild<QMessageBox*>()) != nullptr; }, 2000));
        // The alert's main text is the item's own failure text; the database message appears in
        // the informative text.
        EXPECT_EQ(alert->text(), QString::fromUtf8(c.alert));
        EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("the disk is full")))
            << alert->informativeText().toStdString();
        test::savePicture(*alert, QStringLiteral("board-write-failed"));
        alert->close();
        // Flushes the events posted by closing the alert before the next right-click.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const auto kept = b.stored(b.shot);
        ASSERT_TRUE(kept);
        // The capture is still open after each refused write.
        EXPECT_EQ(kept->status, CaptureStatus::open);
    }
}

TEST(BoardContextMenuTest, TheKeyboardMovesOpensAndAsksForTheMenu) {
    MenuBoard b;
    std::vector<std::string> opened;
    CaptureBoardView& board = b.board();
    b.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b.view));
    board.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.hasFocus(); }, 2000));
    // No capture is current until a key is pressed.
    EXPECT_EQ(board.currentIndex(), std::nullopt);
    QTest::keyClick(&board, Qt::Key_Right); // the first key lands on the first capture
    EXPECT_EQ(board.currentIndex(), 0u);
    QTest::keyClick(&board, Qt::Key_Right);
    QTest::keyClick(&board, Qt::Key_Right);
    QTest::keyClick(&board, Qt::Key_Right); // stays on the last
    EXPECT_EQ(board.currentIndex(), 2u);
    QTest::keyClick(&board, Qt::Key_Home);
    EXPECT_EQ(board.currentIndex(), 0u);
    test::savePicture(b.view, QStringLiteral("board-keyboard-focus"));

    // Shift+F10 opens the menu for the current capture, the first one after Home.
    QTest::keyClick(&board, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = MenuBoard::openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(readMenu(menu).front(), "Open");
    // The first capture has a screenshot, so Show in Folder is offered.
    EXPECT_NE(MenuBoard::item(menu, QStringLiteral("Show in Folder")), nullptr);
    test::savePicture(*menu, QStringLiteral("board-context-menu"));
    menu->close();

    // Rows go up and down one at a time; the keyboard follows its capture through a reload.
    b.view.setLayoutMode(LayoutMode::list);
    QTest::keyClick(&board, Qt::Key_Down);
    EXPECT_EQ(board.entry(*board.currentIndex()).capture->id, b.note);
    // Deleting shot moves note from index 1 to 0, yet the current entry stays on note.
    ASSERT_TRUE(test::awaitWrite(b.f.library->deleteCapture(b.shot)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.count() == 2; }, 2000));
    EXPECT_EQ(board.entry(*board.currentIndex()).capture->id, b.note);
    // The menu key, as the X11 platform hands it on: a context menu event from the keyboard.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1),
                              board.mapToGlobal(QPoint(1, 1)));
    // Opens the note's menu, the current capture's: no Show in Folder, and Mark resolved because
    // it is in progress.
    QApplication::sendEvent(&board, &menuKey);
    menu = MenuBoard::openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(readMenu(menu), (Lines{"Open", "Assign to", "> Unassigned", "> -", "> Ada && Co",
                                     "> Fixer (bot)", "-", "Mark resolved", "Delete"}));
    menu->close();
}
