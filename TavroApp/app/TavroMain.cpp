// The composition root: builds the long-lived objects in dependency order (the platform's
// services, the delegate that routes requests, the library, the account over it and the capture
// flow) and hands them to the app delegate, which owns the windows.
#include "account/Account.h"
#include "app/AppCommandLine.h"
#include "app/AppDelegate.h"
#include "capture/RegionSelectionOverlay.h"
#include "compose/ComposePanel.h"
#include "compose/MarkupEditorWindow.h"
#include "desktop/AppEnding.h"
#include "desktop/CaptureServices.h"
#include "desktop/ContextCollector.h"
#include "desktop/DisplaySession.h"
#include "desktop/GlobalKeys.h"
#include "desktop/PermissionProbe.h"
#include "desktop/PermissionsService.h"
#include "desktop/SessionBusCheck.h"
#include "desktop/SingleInstance.h"
#include "desktop/StoreChangeListener.h"
#include "desktop/WindowsOnScreens.h"
#include "desktop/X11Desktop.h"
#include "desktop/X11FlowDesktop.h"
#include "library/Library.h"
#include "library/LibraryOpenAlert.h"
#include "library/LibraryOpening.h"
#include "library/ThumbnailLoader.h"
#include "model/Paths.h"
#include "values/Preferences.h"
#include "values/Utf8.h"

#include <QApplication>
#include <QImageReader>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tavro;

int main(int argc, char** argv) {
    // These need no display: they answer before the toolkit looks for one.
    const std::vector<std::string> given(argv + std::min(argc, 1), argv + argc);
    if (auto text = AppCommandLine::description(given)) {
        std::fputs(text->c_str(), stdout);
        return 0;
    }
    if (auto refused = AppCommandLine::refusal(given)) {
        std::fputs(refused->c_str(), stderr);
        return 2;
    }
    const auto session = chooseDisplaySession(
        [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        },
        xDisplayAnswers);
    if (session.problem) {
        std::fprintf(stderr, "%s\n", session.problem->c_str());
        return 1;
    }
    if (session.platform)
        setenv("QT_QPA_PLATFORM", session.platform->c_str(), 1);
    // A live bus answers in milliseconds; the wait overlaps the toolkit's start.
    SessionBusCheck busCheck(std::chrono::milliseconds(1500));

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("tavro"));
    QApplication::setApplicationName(QStringLiteral("Tavro"));
    QApplication::setApplicationVersion(QStringLiteral(TAVRO_VERSION));
    // Matches the installed desktop entry, so launchers group the app's windows under it.
    QGuiApplication::setDesktopFileName(QStringLiteral("tavro"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Large screenshots (8K and beyond) decode through Qt's readers too; its default limit of
    // 256 MiB refuses them.
    QImageReader::setAllocationLimit(1024);
    // From here on, every way to end ends the app, an alert up or not.
    AppEnding ending;

    // What the toolkit left of the command line.
    std::vector<std::string> arguments;
    for (const QString& argument : QApplication::arguments().mid(1))
        arguments.push_back(toStdString(argument));
    std::optional<AppRequest::Kind> request = AppRequest::Kind::reopen;
    // The whole command line was checked before the toolkit took its options off.
    if (auto own = AppCommandLine::ownArgument(arguments))
        request = requestKindFromArgument(*own);
    if (!request) {
        const auto usage = AppCommandLine::usage();
        std::fwrite(usage.data(), 1, usage.size(), stderr);
        return 2;
    }
    SingleInstance instance;
    switch (instance.start(*request)) {
    case SingleInstance::Role::handedOver:
        return 0;
    case SingleInstance::Role::otherLibrary: {
        const std::string words = "Tavro is already running with the library at " +
                                  instance.runningLibrary() +
                                  ". Quit Tavro, then open it again to use the library at " +
                                  TavroPaths::libraryRoot().string() + ".";
        std::fprintf(stderr, "tavro: %s\n", words.c_str());
        AppDelegate::presentFatal({words, false, false});
        return 1;
    }
    case SingleInstance::Role::unanswered:
        std::fprintf(stderr, "tavro: another copy is starting and does not answer\n");
        return 1;
    case SingleInstance::Role::primary:
        break;
    }
    // Before anything (the tray, accessibility, the store listener) opens the session bus.
    busCheck.giveUpIfSilent();

    auto legacySettings = openLegacyUserSettings();
    Preferences preferences(openUserSettings(), *legacySettings);
    auto probe = makePlatformPermissionProbe();
    PermissionsService permissions(*probe);
    ThumbnailLoader thumbnails;

    WindowsOnScreens windowsOnScreens;
    X11FlowDesktop flowDesktop;
    RegionSelectionOverlay overlay(flowDesktop);
    ComposePanelController noteBox(thumbnails, flowDesktop,
                                   [&preferences] { return preferences.defaultGroupID(); });
    // The screenshot of the note box is marked up where the box was.
    MarkupEditorController flowEditor(preferences, [&noteBox] { return noteBox.boxScreen(); });
    MarkupEditorController boardEditor(preferences);
    DisplayScreenGrabber grabber(*probe);
    X11Desktop desktop;
    DesktopContextCollector context(desktop);
    EventLoopTimer timer;
    GlobalKeys globalKeys = makePlatformGlobalKeys();

    const CaptureController::Services flowServices{overlay, noteBox,     flowEditor, grabber,
                                                   context, flowDesktop, timer};
    AppDelegate delegate({preferences, permissions, thumbnails, flowServices, boardEditor,
                          *globalKeys.registrar, *globalKeys.keys, *probe});
    QObject::connect(&ending, &AppEnding::ending, &delegate, &AppDelegate::keepUnsavedWork);
    if (auto refused = TavroPaths::relativeHomeRefusal("open Tavro again")) {
        std::fprintf(stderr, "[tavro] %s\n", refused->c_str());
        AppDelegate::presentFatal({*refused, false, false});
        return 1;
    }
    std::unique_ptr<Library> library;
    while (!library) {
        try {
            library = openLibrary(thumbnails, makeStoreChangeListener());
        } catch (const std::exception& error) {
            // Without its library the app cannot run: the user is told why, and it quits unless
            // another program's hold on it is to be waited out.
            if (!AppDelegate::presentFatal(libraryOpenAlert(TavroPaths::databasePath(), error)))
                return 1;
        }
    }
    auto account = std::make_unique<Account>(*library);
    // The two hear each other in-process; other programs still hear both over the session bus.
    QObject::connect(library.get(), &Library::localChangeCommitted, account.get(),
                     &Account::noteLocalChange);
    QObject::connect(account.get(), &Account::rowsApplied, library.get(),
                     &Library::checkForChanges);
    auto capture = std::make_unique<CaptureController>(*library, preferences, permissions, delegate,
                                                       flowServices);
    delegate.start({std::move(library), std::move(account), std::move(capture)},
                   *request == AppRequest::Kind::reopen);

    QObject::connect(&instance, &SingleInstance::requested, &delegate, [&](AppRequest::Kind kind) {
        delegate.handle({kind, AppRequest::Source::commandLine});
    });
    instance.listen();
    if (*request != AppRequest::Kind::reopen)
        delegate.handle({*request, AppRequest::Source::commandLine});
    return app.exec();
}
