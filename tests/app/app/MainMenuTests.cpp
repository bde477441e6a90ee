/*
 * Builds the real main menu on a window whose central widget is a line edit, with a focusable
 * child of it standing in for the board. Select All is triggered once with each of the two
 * focused. The test checks that the field gains a selection only when it has focus, and that Qt
 * logs no message while the command runs.
 */
#include "app/MainMenu.h"

#include "RecordingActions.h"

#include "desktop/X11FlowDesktop.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavro;

namespace {
// Counts Qt messages logged during the triggers; a plain global, because the handler below is a
// captureless lambda.
int logged = 0;
} // namespace

// Select All reaches a focused field, and passes without a word where the focus (the board) takes
// no such command.
TEST(MainMenuTest, SelectAllReachesAFieldAndPassesQuietlyElsewhere) {
    test::RecordingActions actions;
    X11FlowDesktop desktop;
    QMainWindow window;
    window.setMenuBar(buildMainMenu(actions, desktop, &window));
    auto* field = new QLineEdit(QStringLiteral("Checkout total"));
    window.setCentralWidget(field);
    // A child of the field, so focusing it takes focus away from the line edit.
    auto* board = new QWidget(field);
    board->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAction* selectAll = nullptr;
    for (QAction* action : window.menuBar()->findChildren<QAction*>())
        if (action->text() == QStringLiteral("Select All"))
            selectAll = action;
    ASSERT_TRUE(selectAll);
    for (QWidget* focus : {static_cast<QWidget*>(field), board}) {
        // Clears any selection left by the previous pass, so the check below sees only this
        // trigger's effect.
        field->deselect();
        focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == focus; }));
        // The handler is installed only around trigger and the previous one restored, so only
        // messages caused by the command are counted.
        const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString&) { ++logged; });
        selectAll->trigger();
        qInstallMessageHandler(before);
        EXPECT_EQ(field->hasSelectedText(), focus == field);
    }
    EXPECT_EQ(logged, 0);
}
