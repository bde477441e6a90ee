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
#include "detail/WrappingLabel.h"
#include "library/LibraryOpenAlert.h"
#include "ui/Theme.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

using namespace tavro;
using namespace tavro::test;

namespace {

// The app's parts that alerts come from, and the windows they show over.
struct Scene {
    Scene(LibraryFixture& f, TestPreferences& preferences)
        : f(f)
        , editor(preferences.preferences) {
        window.setMenuBar(buildMainMenu(actions, desktop, &window));
        window.show();
        board = std::make_unique<BoardActions>(*f.library, std::make_unique<MissingFile>(),
                                               BoardActions::Open{}, &window);
        pane.show();
        label.setSelectable(true);
        label.show();
    }

    class MissingFile final : public FileRevealer {
    public:
        void reveal(const std::filesystem::path&, Done done) override {
            done(RevealOutcome::missing);
        }
    };

    LibraryFixture& f;
    QMainWindow window;
    RecordingActions actions;
    X11FlowDesktop desktop;
    AnsweringFolderChooser folders;
    MarkupEditorController editor;
    AccountPane pane;
    WrappingLabel label{QStringLiteral("Checkout total"), QFont(), Theme::textPrimary, nullptr};
    std::unique_ptr<BoardActions> board;
};

// Shows one alert as the app shows it and calls `returned` once the app's call that showed it has
// returned: at once for a sheet over a window, which runs no event loop of its own.
struct Alert {
    const char* name;
    std::function<void(Scene&, std::function<void()> returned)> show;
    bool runsItsOwnLoop = true;
};

void trigger(QMainWindow& window, const QString& item) {
    for (QAction* action : window.menuBar()->findChildren<QAction*>())
        if (action->text() == item)
            return action->trigger();
    ADD_FAILURE() << item.toStdString() << " is not in the menu";
}

const std::vector<Alert>& everyAlert() {
    static const std::vector<Alert> alerts{
        {"Tavro can't open its library",
         [](Scene&, auto returned) {
             EXPECT_FALSE(
                 AppDelegate::presentFatal(LibraryOpenAlert{"Its folder cannot be used.", false}));
             returned();
         }},
        {"Tavro can't open its library, busy: Try Again",
         [](Scene&, auto returned) {
             EXPECT_FALSE(
                 AppDelegate::presentFatal(LibraryOpenAlert{"The library is busy.", true}));
             returned();
         }},
        {"Tavro couldn't take that screenshot",
         [](Scene& s, auto returned) {
             s.desktop.showCaptureFailure("The screenshot failed.", false);
             returned();
         }},
        {"Tavro couldn't take that screenshot, with Open Settings",
         [](Scene& s, auto returned) {
             EXPECT_FALSE(s.desktop.showCaptureFailure("Screen recording is off.", true));
             returned();
         }},
        {"Tavro couldn't save that capture, kept",
         [](Scene& s, auto returned) {
             s.desktop.showSaveFailure("The disk is full.", true);
             returned();
         }},
        {"Tavro couldn't save that capture, with no room to keep it",
         [](Scene& s, auto returned) {
             s.desktop.showSaveFailure("The disk is full.", false);
             returned();
         }},
        {"Tavro couldn't add that screenshot, kept",
         [](Scene& s, auto returned) {
             EXPECT_EQ(s.desktop.showAddFailure("The disk is full.", true),
                       FlowDesktop::RefusalChoice::none);
             returned();
         }},
        {"Tavro couldn't add that screenshot, and could not keep it either",
         [](Scene& s, auto returned) {
             EXPECT_EQ(s.desktop.showAddFailure("The disk is full.", false),
                       FlowDesktop::RefusalChoice::none);
             returned();
         }},
        {"the mark-up editor's missing screenshot",
         [](Scene& s, auto returned) {
             CaptureImage image;
             image.id = "i1";
             image.imagePath = "2024/01/gone.png";
             s.editor.present(image, {}, returned);
         }},
        {"About Tavro",
         [](Scene& s, auto returned) {
             trigger(s.window, QStringLiteral("About Tavro"));
             returned();
         }},
        {"Check for Updates",
         [](Scene& s, auto returned) {
             trigger(s.window, QStringLiteral("Check for Updates…"));
             returned();
         }},
        {"the folder chooser",
         [](Scene&, auto returned) {
             DialogFolderChooser chooser;
             EXPECT_EQ(chooser.chooseFolder(nullptr), std::nullopt);
             returned();
         }},
        {"a text's context menu",
         [](Scene& s, auto returned) {
             const QPoint at(4, 4);
             QContextMenuEvent event(QContextMenuEvent::Mouse, at, s.label.mapToGlobal(at));
             QApplication::sendEvent(&s.label, &event);
             returned();
         }},
        {"the board's alert",
         [](Scene& s, auto returned) {
             s.board->showInFolder("/nowhere/gone.png");
             returned();
         },
         false},
        {"the new group sheet",
         [](Scene& s, auto returned) {
             (new NewGroupSheet(*s.f.library, s.folders, &s.window))->open();
             returned();
         },
         false},
        {"the sign-out confirmation",
         [](Scene& s, auto returned) {
             s.pane.confirmSignOut(3);
             returned();
         },
         false},
    };
    return alerts;
}

// The alert, dialog or menu that holds the input, if any.
QWidget* shownAlert() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
}

// What an ending failed to end: answered without a choice, so that the case fails, not hangs.
void endByForce() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
        else if (window->windowType() == Qt::Popup)
            window->close();
    }
    QCoreApplication::exit(1);
}

} // namespace

// SIGTERM, SIGHUP (a session that ends, a service manager, a closed terminal) and the Quit
// command (the menus, the tray, a session manager) end the app while any of its alerts is up,
// whatever its buttons: what the app keeps is kept while the alert is still up, the call that
// showed the alert returns without a choice, and the app's event loop returns within seconds.
TEST(AppEndingTest, EveryAlertGivesWayToAnEnding) {
    struct Ending {
        const char* name;
        std::function<void()> deliver;
    };
    const std::vector<Ending> endings{
        {"SIGTERM",
         [] {
             std::raise(SIGTERM);
         }},
        {"SIGHUP",
         [] {
             std::raise(SIGHUP);
         }},
        {"the Quit command",
         [] {
             QCoreApplication::quit();
         }},
    };
    LibraryFixture f;
    TestPreferences preferences;
    for (const Alert& alert : everyAlert())
        for (const Ending& end : endings) {
            SCOPED_TRACE(std::string(alert.name) + ", " + end.name);
            Scene s(f, preferences);

            AppEnding ending;
            bool returned = false;
            int kept = 0;
            bool upWhenKept = false;
            bool returnedWhenKept = false;
            QObject::connect(&ending, &AppEnding::ending, [&] {
                ++kept;
                upWhenKept = shownAlert() != nullptr;
                returnedWhenKept = returned;
            });
            QTimer::singleShot(0, [&] { alert.show(s, [&] { returned = true; }); });
            QTimer up;
            QObject::connect(&up, &QTimer::timeout, [&] {
                if (shownAlert()) {
                    up.stop();
                    end.deliver();
                }
            });
            up.start(10);
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, endByForce);
            limit.start(10000);

            EXPECT_EQ(QCoreApplication::exec(), 0) << "the app ended within the limit";
            EXPECT_EQ(kept, 1);
            EXPECT_TRUE(upWhenKept);
            EXPECT_EQ(returnedWhenKept, !alert.runsItsOwnLoop);
            EXPECT_TRUE(returned);
        }
}
