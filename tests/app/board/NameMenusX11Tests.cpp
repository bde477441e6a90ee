/*
 * Checks that every menu of people or groups keeps to the screen, can be fully reached by keyboard
 * and cuts long names while giving them whole in the tooltip and the accessible name. This covers
 * the card context menu's "Assign to" submenu, the detail pane's assignee and group buttons, and
 * the compose view's group menu. expectReachable() runs those checks on a showing menu and closes
 * it. The second test drives NameMenu alone: duplicate, blank and direction-override names,
 * opening on the current entry, paging clear of the scroll arrows, typed search, and tooltips
 * after closing.
 */
#include "board/BoardView.h"
#include "board/CaptureBoardView.h"
#include "compose/ComposeView.h"
#include "detail/CaptureDetailView.h"
#include "detail/WorkflowSection.h"
#include "model/Uuid.h"
#include "ui/NameMenu.h"

#include "LibraryFixture.h"
#include "RecordingActions.h"
#include "TestPreferences.h"
#include "ViewPicture.h"
#include "ledger/SyncLedger.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <set>

using namespace tavro;

namespace {

// On the screen; every entry in sight once the keyboard is on it (down, on round to the first,
// back up round to the last); every name cut to the menu's width, and each of the 30 long ones
// whole in its tooltip and for a screen reader.
void expectReachable(QMenu& menu) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 2000));
    EXPECT_TRUE(menu.screen()->availableGeometry().contains(menu.geometry()));
    const QList<QAction*> all = menu.actions();
    std::set<QAction*> entries, reached;
    std::copy_if(all.begin(), all.end(), std::inserter(entries, entries.end()),
                 [](QAction* a) { return !a->isSeparator(); });
    // n + 1 Down presses pass every entry and wrap round to the first; the last step, Up, wraps
    // back to the last.
    for (std::size_t step = 0; step < entries.size() + 2; ++step) {
        QTest::keyClick(&menu, step <= entries.size() ? Qt::Key_Down : Qt::Key_Up);
        // A null active action would enter the set and make the comparison below fail.
        reached.insert(menu.activeAction());
        EXPECT_TRUE(menu.rect().contains(menu.actionGeometry(menu.activeAction()))) << step;
    }
    EXPECT_EQ(reached, entries);
    int cut = 0;
    for (int i = 0; i < int(all.size()); ++i) {
        const QString whole =
            QAccessible::queryAccessibleInterface(&menu)->child(i)->text(QAccessible::Name);
        // Each shown text fits the name width, with one pixel of slack for rounding.
        EXPECT_LE(QFontMetricsF(menu.font()).horizontalAdvance(all[i]->text()),
                  NameMenu::nameWidth + 1);
        // Only the 30 names built at 499 characters are counted as cut, and each of them must
        // match the tooltip exactly.
        cut += whole.size() >= 499;
        EXPECT_TRUE(whole.size() < 499 || all[i]->toolTip() == whole);
    }
    EXPECT_EQ(cut, 30);
    menu.close();
}

} // namespace

TEST(NameMenusTest, EveryMenuOfPeopleOrGroupsKeepsToTheScreenAndCutsLongNames) {
    test::LibraryFixture f;
    f.store().setSyncMeta("user_id", std::string("p-0"));
    std::vector<CaptureGroup> groups;
    for (int i = 0; i < 300; ++i) { // every tenth name 499 characters long, every third a bot
        // For i = 1 the name is "1" plus 499 w's, 500 characters, and substr trims it to exactly
        // 499.
        std::string name = std::to_string(i) + (i % 10 == 1 ? std::string(499, 'w') : "");
        SyncLedger(f.store()).upsertPerson(
            Person{"p-" + std::to_string(i), name.substr(0, 499), {}, {}, i % 3 ? "human" : "bot"});
        groups.push_back(f.store().upsertGroup({.id = makeUUID(), .name = name.substr(0, 499)}));
    }
    Capture capture = test::LibraryFixture::makeCapture("Checkout button clipped");
    // Person p-1 and groups[1] both carry 499-character names, so the detail pane's buttons show
    // long names.
    capture.assigneeID = "p-1";
    capture.groupID = groups[1].id;
    f.store().insert(capture);
    f.reloadAndWait();
    test::TestPreferences settings;
    test::RecordingActions actions;
    BoardView view(*f.library, settings.preferences, actions);
    view.setFilter(LibraryFilter::everything());
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const QPoint card = view.board()->itemRect(0).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, card,
                            view.board()->viewport()->mapToGlobal(card));
    // The event is sent straight to the viewport at the card's centre; the menu it opens becomes
    // the active popup.
    QApplication::sendEvent(view.board()->viewport(), &click);
    auto* context = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Right then opens the submenu of the active entry.
    context->setActiveAction(context->actions()[1]); // "Assign to"
    QTest::keyClick(context, Qt::Key_Right);
    expectReachable(*context->actions()[1]->menu());
    context->close();

    // The pane's faces give way for the rest of its column.
    view.openCapture(capture.id);
    f.settle();
    WorkflowSection& workflow = *view.detail()->workflow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workflow.assigneeMenu()->isVisible(); }, 2000));
    for (QToolButton* face : {workflow.assigneeMenu(), workflow.groupMenu()}) {
        // Each button's tooltip holds the whole 499-character name, and its accessible description
        // matches.
        EXPECT_EQ(face->toolTip().size(), 499);
        EXPECT_EQ(face->accessibleDescription(), face->toolTip());
        face->menu()->popup(face->mapToGlobal(face->rect().bottomLeft()));
        expectReachable(*face->menu());
    }
    // Every visible widget in the side column ends within the view's width.
    for (const QWidget* shown : view.detail()->sideColumn()->findChildren<QWidget*>())
        EXPECT_TRUE(!shown->isVisibleTo(&view) ||
                    shown->mapTo(&view, shown->rect().topRight()).x() <= view.width());
    test::savePicture(view, QStringLiteral("detail-pane-long-names"));

    // A text compose view offered all 300 groups.
    ComposeView box({.mode = CaptureMode::text}, groups, std::nullopt, f.thumbnails, {});
    box.show();
    box.groupMenu()->popup(box.mapToGlobal(QPoint(0, 0)));
    expectReachable(*box.groupMenu());
}

// A menu of 300 names opens on its current one, checked and clear of the scroll arrows, as Page
// Down keeps every entry it stops on; typing goes to a name; blank, alike and direction-override
// names read apart; no tooltip outlives the menu.
TEST(NameMenusTest, ANameMenuOpensOnItsChoiceFindsTypedNamesAndTellsNamesApart) {
    NameMenu menu;
    // Two identical names, a blank one, an empty one and one with direction-override marks.
    for (const char* odd : {"Grace Hopper", "Grace Hopper", "   ", "", "\u202Eevil\u202C name"})
        menu.addName(QString::fromUtf8(odd));
    // Numbers are padded to three digits, and i % 3 == 0 adds " (bot)". The list starts at index
    // 5, so all[8] is Person 003 (bot) and all[255] is Person 250.
    for (int i = 0; i < 300; ++i)
        menu.addName(QStringLiteral("Person %1").arg(i, 3, 10, QChar(u'0')), NameMenu::nameWidth,
                     i % 3 ? QString() : QStringLiteral(" (bot)"));
    const QList<QAction*> all = menu.actions();
    menu.setCurrent(all[255]);
    QStringList texts;
    for (const int at : {0, 1, 2, 3, 4, 8})
        texts << all[at]->text();
    // A repeated name gets " (2)". Blank and empty names both read "(no name)", and the second is
    // numbered as a repeat. The override marks are dropped.
    EXPECT_EQ(texts, QStringLiteral("Grace Hopper|Grace Hopper (2)|(no name)|(no name) (2)|evil "
                                    "name|Person 003 (bot)")
                         .split(u'|'));
    EXPECT_EQ(all[1]->toolTip(), QStringLiteral("Grace Hopper (2)"));

    // Clear of the arrow at each end that has entries past it.
    const int arrow = menu.style()->pixelMetric(QStyle::PM_MenuScrollerHeight, nullptr, &menu);
    // The active entry is inside the menu, and is at least an arrow's height from any end scrolled
    // past its first or last entry.
    const auto inSight = [&] {
        const QRect place = menu.actionGeometry(menu.activeAction());
        return menu.rect().contains(place) &&
               (menu.actionGeometry(all.first()).top() >= 0 || place.top() >= arrow) &&
               (menu.actionGeometry(all.last()).bottom() <= menu.height() ||
                place.bottom() <= menu.height() - arrow);
    };
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 2000));
    EXPECT_EQ(menu.activeAction(), all[255]);
    EXPECT_TRUE(all[255]->isChecked());
    // Eight Page Down presses and then four Page Up presses, checked before each key.
    for (int step = 0; step < 12; ++step) {
        EXPECT_TRUE(inSight()) << step;
        QTest::keyClick(&menu, step < 8 ? Qt::Key_PageDown : Qt::Key_PageUp);
    }
    // Each from the first entry: Home ends what was typed before.
    for (const auto& [keys, lands] : {std::pair{"per", 5},
                                      {"person 012", 17},
                                      {"g", 0},
                                      {"gg", 1},
                                      {"ggg", 0},
                                      {"e", 4},
                                      {"x", 0}}) {
        QTest::keyClick(&menu, Qt::Key_Home);
        QTest::keyClicks(&menu, QString::fromUtf8(keys));
        EXPECT_EQ(menu.activeAction(), all[lands]) << keys;
        EXPECT_TRUE(inSight()) << keys;
    }
    // A tooltip is shown for the menu just before it closes, and must be gone within 2 s.
    QToolTip::showText(menu.mapToGlobal(QPoint(10, 10)), all[1]->toolTip(), &menu);
    menu.close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}
