/*
 * Builds the app's menu bar from one table of items and carries out what each item asks.
 * buildMainMenu walks the table in order and starts a new menu whenever the menu name changes. It
 * connects each action to perform, which sends app-level commands to AppActions, hiding other
 * programs to FlowDesktop and editing commands to the focused widget. The last menu in the table
 * serves as the windows menu: each time it opens, listOpenWindows replaces whatever follows its
 * last table item with the visible app windows.
 */
#include "app/MainMenu.h"

#include "desktop/AppWindows.h"
#include "desktop/CaptureServices.h"
#include "desktop/PlacedWindow.h"
#include "values/AppActions.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <array>
#include <string>

namespace tavro {

namespace {

// Items of one menu must sit together, because a new menu starts whenever the name differs from
// the one just before. The Window menu must come last, since buildMainMenu hangs the window list
// after its final item. A separator has an empty title. A shortcut comes from the standard key
// where the platform binds it, and otherwise from the key string.
constexpr std::array items{
    MainMenuItem{"Tavro", "About Tavro", MenuCommand::about},
    MainMenuItem{"Tavro", "Check for Updates…", MenuCommand::checkForUpdates},
    MainMenuItem{"Tavro", "", MenuCommand::separator},
    MainMenuItem{"Tavro", "Settings…", MenuCommand::openSettings, QKeySequence::Preferences,
                 "Ctrl+,"},
    MainMenuItem{"Tavro", "Show Onboarding…", MenuCommand::showOnboarding},
    MainMenuItem{"Tavro", "", MenuCommand::separator},
    MainMenuItem{"Tavro", "Hide Tavro", MenuCommand::hide, QKeySequence::UnknownKey, "Ctrl+H"},
    MainMenuItem{"Tavro", "Hide Others", MenuCommand::hideOthers, QKeySequence::UnknownKey,
                 "Ctrl+Alt+H"},
    MainMenuItem{"Tavro", "", MenuCommand::separator},
    MainMenuItem{"Tavro", "Quit Tavro", MenuCommand::quit, QKeySequence::Quit, "Ctrl+Q"},
    MainMenuItem{"Capture", "Capture Region", MenuCommand::captureRegion},
    MainMenuItem{"Capture", "Capture Full Screen", MenuCommand::captureFullScreen},
    MainMenuItem{"Capture", "", MenuCommand::separator},
    MainMenuItem{"Capture", "New Issue Without Screenshot", MenuCommand::newIssue,
                 QKeySequence::New},
    MainMenuItem{"Edit", "Undo", MenuCommand::undo, QKeySequence::Undo},
    MainMenuItem{"Edit", "Redo", MenuCommand::redo, QKeySequence::UnknownKey, "Ctrl+Shift+Z"},
    MainMenuItem{"Edit", "", MenuCommand::separator},
    MainMenuItem{"Edit", "Cut", MenuCommand::cut, QKeySequence::Cut},
    MainMenuItem{"Edit", "Copy", MenuCommand::copy, QKeySequence::Copy},
    MainMenuItem{"Edit", "Paste", MenuCommand::paste, QKeySequence::Paste},
    MainMenuItem{"Edit", "Select All", MenuCommand::selectAll, QKeySequence::SelectAll},
    MainMenuItem{"Window", "Dashboard", MenuCommand::openDashboard, QKeySequence::UnknownKey,
                 "Ctrl+0"},
    MainMenuItem{"Window", "", MenuCommand::separator},
    MainMenuItem{"Window", "Minimize", MenuCommand::minimize, QKeySequence::UnknownKey, "Ctrl+M"},
    MainMenuItem{"Window", "Close", MenuCommand::close, QKeySequence::Close},
};

// Editing commands go to the focused widget when it has the matching slot (line and text edits
// do); nothing happens otherwise, and nothing is logged.
void sendToFocus(const char* slot) {
    // The slot is looked up by its normalized signature, such as "undo()", among the focused
    // widget's methods, so a widget without that method is passed over.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->metaObject()->indexOfMethod(
                     QMetaObject::normalizedSignature((std::string(slot) + "()").c_str())) >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

// The box is modal: exec returns once it closes, and the box is deleted when the returned pointer
// goes out of scope at the end of this line.
void showAbout(QWidget* parent) {
    makeAboutBox(parent)->exec();
}

void showUpdates(QWidget* parent) {
    QMessageBox::information(
        parent, QStringLiteral("Check for Updates"),
        QStringLiteral("Tavro ") + QApplication::applicationVersion() +
            QStringLiteral(" is installed. Updates come with the package that installed Tavro."));
}

// Each case returns the result of a void call, which ends the function. Separators are never
// connected by buildMainMenu; their case exists only so that every command is covered.
void perform(MenuCommand command, AppActions& actions, FlowDesktop& desktop, QWidget* parent) {
    switch (command) {
    case MenuCommand::about:
        return showAbout(parent);
    case MenuCommand::checkForUpdates:
        return showUpdates(parent);
    case MenuCommand::openSettings:
        return actions.openSettings();
    case MenuCommand::showOnboarding:
        return actions.showOnboarding();
    case MenuCommand::hide:
        return hideAppWindows();
    case MenuCommand::hideOthers:
        return desktop.hideOtherApplications();
    case MenuCommand::quit:
        return QApplication::quit();
    case MenuCommand::captureRegion:
        return actions.captureRegion();
    case MenuCommand::captureFullScreen:
        return actions.captureFullScreen();
    case MenuCommand::newIssue:
        return actions.newIssue();
    case MenuCommand::undo:
        return sendToFocus("undo");
    case MenuCommand::redo:
        return sendToFocus("redo");
    case MenuCommand::cut:
        return sendToFocus("cut");
    case MenuCommand::copy:
        return sendToFocus("copy");
    case MenuCommand::paste:
        return sendToFocus("paste");
    case MenuCommand::selectAll:
        return sendToFocus("selectAll");
    case MenuCommand::openDashboard:
        return actions.openDashboard();
    case MenuCommand::minimize:
        // Minimize and Close act on the window that is active when the item is chosen; with no
        // active window they do nothing.
        if (QWidget* window = QApplication::activeWindow())
            window->showMinimized();
        return;
    case MenuCommand::close:
        if (QWidget* window = QApplication::activeWindow())
            window->close();
        return;
    case MenuCommand::separator:
        return;
    }
}

// The Window menu also lists the open titled windows, as a windows menu does.
void listOpenWindows(QMenu* menu, QAction* after) {
    QList<QAction*> actions = menu->actions();
    // The entries left from the previous opening are everything after the anchor action. They are
    // removed from the menu now and deleted later rather than at once.
    for (qsizetype i = actions.indexOf(after) + 1; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    bool first = true;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Only visible, titled top-level widgets of plain window type that isAppWindow accepts are
        // listed, so dialogs and popups are left out.
        if (!window->isVisible() || window->windowType() != Qt::Window || !isAppWindow(window) ||
            window->windowTitle().isEmpty())
            continue;
        // The separator goes in once, before the first listed window, and not at all when no
        // window qualifies.
        if (first)
            menu->addSeparator();
        first = false;
        QAction* entry = menu->addAction(window->windowTitle());
        entry->setCheckable(true);
        entry->setChecked(window == QApplication::activeWindow());
        // The window is the connection's context, so the entry's lambda is dropped if the window
        // is destroyed before the entry is chosen.
        QObject::connect(entry, &QAction::triggered, window, [window] {
            showInItsState(window);
            window->raise();
            window->activateWindow();
        });
    }
}

} // namespace

std::unique_ptr<QMessageBox> makeAboutBox(QWidget* parent) {
    const QString title = QStringLiteral("About Tavro");
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::NoIcon, title, QStringLiteral("Tavro ") + QApplication::applicationVersion(),
        QMessageBox::Ok, parent);
    box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    // A message box is as wide as its short text, and a window manager then cuts the title:
    // leave room for the title in bold and the title bar's buttons beside it.
    QFont bold = box->font();
    bold.setBold(true);
    // The title's bold width plus aboutTitleBarRoom becomes the width of a spacer row added below
    // the box's grid and spanning every column, so the box cannot shrink below it. A layout that
    // is not a grid gets no spacer.
    const int width = QFontMetrics(bold).horizontalAdvance(title) + aboutTitleBarRoom;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

std::span<const MainMenuItem> mainMenuItems() {
    return items;
}

QMenuBar* buildMainMenu(AppActions& actions, FlowDesktop& desktop, QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    QMenu* menu = nullptr;
    for (const MainMenuItem& item : items) {
        const QString title = QString::fromUtf8(item.menu);
        if (!menu || menu->title() != title)
            menu = bar->addMenu(title);
        if (item.command == MenuCommand::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.title));
        // Example: Settings names the standard Preferences key. Where the platform binds nothing
        // to it, keyBindings is empty and the item falls back to "Ctrl+,". New Issue has only a
        // standard key, so on such a platform it gets no shortcut at all.
        if (item.standardKey != QKeySequence::UnknownKey &&
            !QKeySequence::keyBindings(item.standardKey).isEmpty())
            action->setShortcuts(item.standardKey);
        else if (*item.keys)
            action->setShortcut(QKeySequence(QString::fromUtf8(item.keys)));
        // Shortcuts fire only while the window that holds this bar is active.
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, bar,
                         [command = item.command, &actions, &desktop, bar] {
                             perform(command, actions, desktop, bar->window());
                         });
    }
    // Takes the last menu and its last action (Close, in the table) as the anchor for the window
    // list; this relies on the table ending with the Window menu.
    QMenu* window = bar->actions().constLast()->menu();
    QAction* last = window->actions().constLast();
    QObject::connect(window, &QMenu::aboutToShow, window,
                     [window, last] { listOpenWindows(window, last); });
    return bar;
}

} // namespace tavro
