// Every alert, dialog and menu the app shows, shown as the app shows it, gives way to an ending.
#include "AnsweringFolderChooser.h"
#include "LibraryFixture.h"
#include "RecordingActions.h"
#include "TestPreferences.h"

#include "account/AccountPane.h"
#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "board/BoardActions.h"
#include "board/FolderChooser.h"
#include "board/NewGroupSheet.h"
#include "compose/MarkupEditorWindow.h"
#include "desktop/AppEnding.h"
#include "desktop/FileRevealer.h"
#include "desktop/X11FlowDesktop.h"
#include "library/LibraryOpenAlert.h"
#include "ui/Theme.h"
#include "ui/WrappingLabel.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <optional>

using namespace tavro;
using namespace tavro::test;

namespace {

struct MissingFile final : FileRevealer {
    void reveal(const std::filesystem::path&, Done done) override { done(RevealOutcome::missing); }
};

// The app's parts that alerts come from, and the windows they show over.
struct Scene {
    Scene(LibraryFixture& f, TestPreferences& preferences)
        : f(f)
        , editor(preferences.preferences) {
        window.setMenuBar(buildMainMenu(actions, desktop, &window));
        window.show();
        pane.show();
        label.setSelectable(true);
        label.show();
    }

    LibraryFixture& f;
    QMainWindow window;
    RecordingActions actions;
    X11FlowDesktop desktop;
    AnsweringFolderChooser folders;
    MarkupEditorController editor;
    AccountPane pane;
    WrappingLabel label{QStringLiteral("Checkout total"), QFont(), Theme::textPrimary, nullptr};
    BoardActions board{*f.library, std::make_unique<MissingFile>(), BoardActions::Open{}, &window};
};

void trigger(QMainWindow& window, const QString& item) {
    for (QAction* action : window.menuBar()->findChildren<QAction*>())
        if (action->text() == item)
            return action->trigger();
    ADD_FAILURE() << item.toStdString() << " is not in the menu";
}

using RefusalChoice = FlowDesktop::RefusalChoice;

// Each shows one alert as the app shows it, named after it; an alert the app's end ends is no
// choice of the user's.
const std::vector<std::pair<std::function<void(Scene&)>, const char*>> everyAlert{
    {[](Scene&) { EXPECT_FALSE(AppDelegate::presentFatal(LibraryOpenAlert("Gone.", false))); },
     "Tavro can't open its library"},
    {[](Scene&) { EXPECT_FALSE(AppDelegate::presentFatal(LibraryOpenAlert("Busy.", true))); },
     "Tavro can't open its library, busy: Try Again"},
    {[](Scene& s) { EXPECT_FALSE(s.desktop.showCaptureFailure("It failed.", false)); },
     "Tavro couldn't take that screenshot"},
    {[](Scene& s) { EXPECT_FALSE(s.desktop.showCaptureFailure("Recording is off.", true)); },
     "Tavro couldn't take that screenshot, with Open Settings"},
    {[](Scene& s) { s.desktop.showSaveFailure("The disk is full.", true); },
     "Tavro couldn't save that capture"},
    {[](Scene& s) { EXPECT_EQ(s.desktop.showAddFailure("Full.", true), RefusalChoice::none); },
     "Tavro couldn't add that screenshot, kept: Try Again or Later"},
    {[](Scene& s) { EXPECT_EQ(s.desktop.showAddFailure("Full.", false), RefusalChoice::none); },
     "Tavro couldn't add that screenshot, not kept: Try Again or Discard"},
    {[](Scene& s) {
         CaptureImage image;
         image.id = "i1";
         image.imagePath = "2024/01/gone.png";
         s.editor.present(image, {}, [] {});
     },
     "the mark-up editor's missing screenshot"},
    {[](Scene& s) { trigger(s.window, QStringLiteral("About Tavro")); }, "About Tavro"},
    {[](Scene& s) { trigger(s.window, QStringLiteral("Check for Updates…")); },
     "Check for Updates"},
    {[](Scene&) { EXPECT_EQ(DialogFolderChooser().chooseFolder(nullptr), std::nullopt); },
     "the folder chooser"},
    {[](Scene& s) {
         QContextMenuEvent event(QContextMenuEvent::Mouse, {4, 4},
                                 s.label.mapToGlobal(QPoint(4, 4)));
         QApplication::sendEvent(&s.label, &event);
     },
     "a text's context menu"},
    {[](Scene& s) { s.board.showInFolder("/nowhere/gone.png"); }, "the board's alert"},
    {[](Scene& s) { (new NewGroupSheet(*s.f.library, s.folders, &s.window))->open(); },
     "the new group sheet"},
    {[](Scene& s) { s.pane.confirmSignOut(3); }, "the sign-out confirmation"},
};

// The alert, dialog or menu that holds the input, if any.
QWidget* shownAlert() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
}

} // namespace

// SIGTERM, SIGHUP (a session that ends, a service manager, a closed terminal) and the Quit
// command (the menus, the tray, a session manager) end the app while any of its alerts is up,
// whatever its buttons: what the app keeps is kept once, while the alert is still up, and every
// event loop returns within seconds.
TEST(AppEndingTest, EveryAlertGivesWayToAnEnding) {
    LibraryFixture f;
    TestPreferences preferences;
    for (const auto& [show, name] : everyAlert)
        for (const int signal : {SIGTERM, SIGHUP, 0}) {
            SCOPED_TRACE(std::string(name) + ", " + (signal ? strsignal(signal) : "Quit"));
            Scene s(f, preferences);
            AppEnding ending;
            std::vector<bool> upWhenKept;
            QObject::connect(&ending, &AppEnding::ending,
                             [&] { upWhenKept.push_back(shownAlert() != nullptr); });
            QTimer::singleShot(0, [&] { show(s); });
            QTimer up;
            up.callOnTimeout([&] {
                if (!shownAlert())
                    return;
                up.stop();
                if (signal)
                    std::raise(signal);
                else
                    QCoreApplication::quit();
            });
            up.start(10);
            // What an ending failed to end fails the case instead of hanging it.
            QTimer::singleShot(10000, &ending, [] { QCoreApplication::exit(1); });

            EXPECT_EQ(QCoreApplication::exec(), 0) << "the app ended within the limit";
            EXPECT_EQ(upWhenKept, std::vector<bool>{true});
        }
}
