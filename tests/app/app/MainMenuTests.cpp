#include "app/MainMenu.h"

#include "RecordingActions.h"

#include "desktop/X11FlowDesktop.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavro;

namespace {

std::vector<std::string> logged;

void keep(QtMsgType, const QMessageLogContext&, const QString& message) {
    logged.push_back(message.toStdString());
}

} // namespace

// The editing commands reach a focused field, and do nothing, saying nothing, where the focus
// takes no such command (the board) or nothing has the focus.
TEST(MainMenuTest, EditingCommandsReachTheFocusedFieldAndPassQuietlyElsewhere) {
    test::RecordingActions actions;
    X11FlowDesktop desktop;
    QMainWindow window;
    window.setMenuBar(buildMainMenu(actions, desktop, &window));
    auto* body = new QWidget(&window);
    auto* layout = new QVBoxLayout(body);
    auto* field = new QLineEdit(QStringLiteral("Checkout total"), body);
    auto* board = new QWidget(body);
    board->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(field);
    layout->addWidget(board);
    window.setCentralWidget(body);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto selectAll = [&] {
        for (QAction* action : window.menuBar()->findChildren<QAction*>())
            if (action->text() == QStringLiteral("Select All"))
                return action->trigger();
        ADD_FAILURE() << "no Select All";
    };
    const struct {
        const char* name;
        QWidget* focus;
    } cases[] = {{"the field", field}, {"the board", board}, {"nothing", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->deselect();
        if (c.focus)
            c.focus->setFocus();
        else if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.focus; }));
        logged.clear();
        const QtMessageHandler before = qInstallMessageHandler(keep);
        selectAll();
        qInstallMessageHandler(before);
        EXPECT_EQ(logged, std::vector<std::string>{});
        EXPECT_EQ(field->hasSelectedText(), c.focus == field);
    }
}
