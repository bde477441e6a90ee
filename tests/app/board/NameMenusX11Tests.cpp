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
#include <QTest>
#include <QToolButton>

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
    for (std::size_t step = 0; step < entries.size() + 2; ++step) {
        QTest::keyClick(&menu, step <= entries.size() ? Qt::Key_Down : Qt::Key_Up);
        reached.insert(menu.activeAction());
        EXPECT_TRUE(menu.rect().contains(menu.actionGeometry(menu.activeAction()))) << step;
    }
    EXPECT_EQ(reached, entries);
    int cut = 0;
    for (int i = 0; i < int(all.size()); ++i) {
        const QString whole =
            QAccessible::queryAccessibleInterface(&menu)->child(i)->text(QAccessible::Name);
        EXPECT_LE(QFontMetricsF(menu.font()).horizontalAdvance(all[i]->text()),
                  NameMenu::nameWidth + 1);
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
        std::string name = std::to_string(i) + (i % 10 == 1 ? std::string(499, 'w') : "");
        SyncLedger(f.store()).upsertPerson(
            Person{"p-" + std::to_string(i), name.substr(0, 499), {}, {}, i % 3 ? "human" : "bot"});
        groups.push_back(f.store().upsertGroup({.id = makeUUID(), .name = name.substr(0, 499)}));
    }
    Capture capture = test::LibraryFixture::makeCapture("Checkout button clipped");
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
    QApplication::sendEvent(view.board()->viewport(), &click);
    auto* context = qobject_cast<QMenu*>(QApplication::activePopupWidget());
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
        EXPECT_EQ(face->toolTip().size(), 499);
        EXPECT_EQ(face->accessibleDescription(), face->toolTip());
        face->menu()->popup(face->mapToGlobal(face->rect().bottomLeft()));
        expectReachable(*face->menu());
    }
    for (const QWidget* shown : view.detail()->sideColumn()->findChildren<QWidget*>())
        EXPECT_TRUE(!shown->isVisibleTo(&view) ||
                    shown->mapTo(&view, shown->rect().topRight()).x() <= view.width());
    test::savePicture(view, QStringLiteral("detail-pane-long-names"));

    ComposeView box({.mode = CaptureMode::text}, groups, std::nullopt, f.thumbnails, {});
    box.show();
    box.groupMenu()->popup(box.mapToGlobal(QPoint(0, 0)));
    expectReachable(*box.groupMenu());
}
