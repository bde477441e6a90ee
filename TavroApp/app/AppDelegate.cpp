/*
 * Owns the app's top-level windows and sends requests to them. start takes the library, account
 * and capture controller, builds the menus and the exit keeper, then opens onboarding or the
 * board. The board, settings and onboarding windows are each kept in a QPointer: an existing one
 * is brought forward, otherwise it is built, and none is built before a library is there. Requests
 * go through handle, which ignores them until start has set the capture controller. Callbacks that
 * may run after the delegate is gone capture a QPointer and check it first.
 */
#include "app/AppDelegate.h"

#include "account/Account.h"
#include "app/AppWindow.h"
#include "app/MainMenu.h"
#include "app/ShellMenus.h"
#include "board/BoardView.h"
#include "capture/SelectionOverlay.h"
#include "desktop/AppWindows.h"
#include "desktop/ContextCollector.h"
#include "desktop/ExitKeeper.h"
#include "desktop/PlacedWindow.h"
#include "detail/CaptureDetailView.h"
#include "library/Library.h"
#include "library/LibraryOpenAlert.h"
#include "model/Paths.h"
#include "onboarding/OnboardingTexts.h"
#include "onboarding/OnboardingView.h"
#include "settings/SettingsTexts.h"
#include "settings/SettingsView.h"
#include "values/Preferences.h"
#include "values/Utf8.h"

#include <QApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>

namespace tavro {

namespace {

constexpr auto dashboardFrameKey = "windows/dev.tavro.dashboard";
// Past it, a write waiting on another program's lock is left to the next start.
constexpr std::chrono::seconds endWritesWait{5};

} // namespace

// hotkeys_ is built from the parameter, not from services_, so it does not depend on the order of
// the two members in the class.
AppDelegate::AppDelegate(AppServices services, QObject* parent)
    : QObject(parent)
    , services_(services)
    , hotkeys_(services.hotkeyRegistrar, services.keyEvents, services.permissionProbe) {}

AppDelegate::~AppDelegate() {
    // The exit keeper, whose callback reaches library_ and the board, is released before anything
    // else. Deleting through a QPointer whose window is already gone deletes null, which does
    // nothing.
    exitKeeper_.reset();
    delete boardWindow_.data();
    delete settingsWindow_.data();
    delete onboardingWindow_.data();
}

void AppDelegate::start(AppParts parts, bool openStartWindow) {
    library_ = std::move(parts.library);
    account_ = std::move(parts.account);
    captureController_ = std::move(parts.capture);
    QPointer<AppDelegate> self(this);
    // The guard keeps a call that comes after the delegate is destroyed from touching it.
    captureController_->onNeedsScreenRecording = [self] {
        if (self)
            self->showOnboarding();
    };
    setUpMenus();
    menus_->applyHotkeys();
    // The app's ending keeps what is typed (the composition root hands it to keepUnsavedWork());
    // so does a process the toolkit ends on a broken X connection, where nothing unwinds: what is
    // kept is in the library folder at once, and the writes asked for are given a while to land.
    exitKeeper_ = std::make_unique<ExitKeeper>([this] {
        keepUnsavedWork();
        library_->finishWrites(endWritesWait);
    });
    // Menus, hotkeys and the exit keeper are set up even when no window opens at start.
    if (!openStartWindow)
        return;
    if (services_.preferences.flag(PreferenceKey::hasCompletedOnboarding))
        showBoard();
    else
        showOnboarding();
}

void AppDelegate::keepUnsavedWork() {
    if (captureController_)
        captureController_->keepForEnd();
    // Only a note being typed in the board's detail pane is flushed; with no board, or no pane,
    // nothing is.
    if (boardWindow_)
        if (auto* board = boardWindow_->findChild<BoardView*>())
            if (CaptureDetailView* pane = board->detail())
                pane->flushNote();
}

void AppDelegate::setUpMenus() {
    Library* library = library_.get();
    Account* account = account_.get();
    // The sources hold raw pointers to the library and account, which stay valid while library_
    // and account_, set just above in start, own them.
    menus_ =
        std::make_unique<ShellMenus>(services_.preferences, hotkeys_, *this,
                                     ShellMenus::Sources{[library] { return library->openCount(); },
                                                         [account] { return account->status(); },
                                                         [account] {
                                                             return account->statusLine();
                                                         }});
    menus_->setUpStatusItem();
    connect(library, &Library::changed, menus_.get(),
            [menus = menus_.get()](Library::Property property) {
                // Only a change to captures reschedules the status menu.
                if (property == Library::Property::captures)
                    menus->scheduleStatusMenuUpdate();
            });
    connect(account, &Account::statusChanged, menus_.get(), &ShellMenus::scheduleStatusMenuUpdate);
}

bool AppDelegate::presentFatal(const LibraryOpenAlert& failure) {
    const QString message = QStringLiteral("Tavro can't open its library");
    QMessageBox alert(QMessageBox::Critical, message, message);
    // Plain text, so a failure's words or a path are never read as markup.
    alert.setTextFormat(Qt::PlainText);
    alert.setInformativeText(toQString(failure.text) +
                             (failure.showsLocation
                                  ? QStringLiteral("\n\nLibrary location: ") +
                                        toQString(TavroPaths::libraryRoot().string())
                                  : QString()));
    // A busy library offers Try Again as the accepting default and Quit as the rejecting one;
    // otherwise Quit alone is offered. Only a click on Try Again returns true, so any other way
    // out of the alert means quit.
    QPushButton* tryAgain =
        failure.busy ? alert.addButton(QStringLiteral("Try Again"), QMessageBox::AcceptRole)
                     : nullptr;
    QPushButton* quit = alert.addButton(
        QStringLiteral("Quit"), failure.busy ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    alert.setDefaultButton(tryAgain ? tryAgain : quit);
    alert.exec();
    return tryAgain && alert.clickedButton() == tryAgain;
}

void AppDelegate::addScreenshot(const std::string& captureID) {
    if (captureController_)
        captureController_->request(FlowRequest::addScreenshotTo(captureID));
}

void AppDelegate::annotate(const std::string& screenshotID) {
    presentMarkupEditor(screenshotID);
}

void AppDelegate::handle(const AppRequest& request) {
    // Requests before start are dropped, since there is no capture controller yet.
    if (!captureController_)
        return;
    switch (request.kind) {
    case AppRequest::Kind::reopen:
        reopen();
        break;
    case AppRequest::Kind::captureRegion:
        captureController_->request(FlowRequest::region());
        break;
    case AppRequest::Kind::captureFullScreen:
        captureController_->request(FlowRequest::fullScreen(request.awaitsSecondPress()));
        break;
    case AppRequest::Kind::newIssue:
        captureController_->request(FlowRequest::note());
        break;
    }
}

void AppDelegate::reopen() {
    const std::vector<QWidget*> unhidden = unhideAppWindows();
    QWidget* front = nullptr;
    // Takes the first visible, unminimised app window in Qt's top-level list.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->isMinimized() && isAppWindow(window)) {
            front = window;
            break;
        }
    // The board comes forward whenever there is one, minimised or covered as it may be.
    if (boardWindow_ || !front) {
        showBoard();
        return;
    }
    // Without a board, the window most recently unhidden comes forward, else that first visible
    // one.
    bringForward(unhidden.empty() ? front : unhidden.back());
}

void AppDelegate::bringForward(QWidget* window) {
    showInItsState(window);
    window->raise();
    window->activateWindow();
    // A request that comes through the socket carries no user time, which a window manager
    // may take as a reason to leave the focus where it is; ask as a pager does.
    services_.capture.desktop.activate({std::uint32_t(window->winId()), 0});
}

QWidget* AppDelegate::makeWindow(QWidget* content, const QString& title, QSize size) {
    auto* window = new AppWindow(content, title, size);
    window->setMenuBar(buildMainMenu(*this, services_.capture.desktop, window));
    // Titled and closable only, at the view's own size: neither resized, minimised nor
    // maximised by the user.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    // The fixed content size, the layout's fixed-size constraint and an immediate activation make
    // the window take the content's size before openOn places it.
    content->setFixedSize(size);
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    window->layout()->activate();
    openOn(window, window->screen());
    return window;
}

void AppDelegate::showBoard() {
    if (!library_)
        return;
    if (boardWindow_) {
        bringForward(boardWindow_);
        return;
    }
    // The board is not built through makeWindow: its size is not fixed, and its frame is kept
    // under dashboardFrameKey and restored once it is placed.
    auto* window = new AppWindow(new BoardView(*library_, services_.preferences, *this),
                                 QStringLiteral("Tavro"), QSize(1180, 760),
                                 QString::fromLatin1(dashboardFrameKey));
    window->setMenuBar(buildMainMenu(*this, services_.capture.desktop, window));
    openOn(window, window->screen());
    window->restoreFrame();
    boardWindow_ = window;
    bringForward(window);
}

void AppDelegate::showSettings() {
    if (!library_)
        return;
    if (settingsWindow_) {
        bringForward(settingsWindow_);
        return;
    }
    QWidget* window = makeWindow(new SettingsView(services_.preferences, services_.permissions,
                                                  hotkeys_, *library_, *account_, *this),
                                 toQString(SettingsTexts::windowTitle),
                                 QSize(SettingsView::width, SettingsView::height));
    settingsWindow_ = window;
    bringForward(window);
}

void AppDelegate::showOnboarding() {
    if (!library_)
        return;
    if (onboardingWindow_) {
        bringForward(onboardingWindow_);
        return;
    }
    QPointer<AppDelegate> self(this);
    auto finish = [self] {
        if (!self)
            return;
        // onboardingWindow_ is cleared before the close, so a later showOnboarding builds a new
        // window rather than bringing this closing one forward.
        if (QWidget* window = self->onboardingWindow_) {
            self->onboardingWindow_.clear();
            window->close();
        }
        self->showBoard();
    };
    auto tryCapture = [self] {
        if (!self)
            return;
        // Out of the way until the app is opened again.
        hideAppWindow(self->onboardingWindow_);
        // The capture goes through handle as a region request marked as coming from onboarding,
        // after tryCaptureDelayMs with the onboarding window already hidden.
        QTimer::singleShot(tryCaptureDelayMs, self, [self] {
            if (self)
                self->handle({AppRequest::Kind::captureRegion, AppRequest::Source::onboarding});
        });
    };
    QWidget* window = makeWindow(new OnboardingView(services_.preferences, services_.permissions,
                                                    hotkeys_, finish, tryCapture),
                                 toQString(OnboardingTexts::windowTitle),
                                 QSize(OnboardingView::width, OnboardingView::height));
    onboardingWindow_ = window;
    bringForward(window);
}

void AppDelegate::presentMarkupEditor(const std::string& imageID) {
    if (!library_)
        return;
    library_->readImage(imageID, this, [this](std::optional<CaptureImage> image) {
        // An image that could not be read opens no editor.
        if (!image)
            return;
        QPointer<AppDelegate> self(this);
        services_.editor.present(
            *image, [self, row = *image](const Annotation& annotation,
                                         AnnotationEditorWindowController::SaveAnswer answer) {
                if (!self || !self->library_)
                    return;
                // The editor stays open with the marks until they are stored, and shows why they
                // were not.
                self->library_->saveAnnotation(annotation, row).then(self, std::move(answer));
            });
    });
}

void AppDelegate::syncNow() {
    if (account_)
        account_->syncNow();
}

void AppDelegate::openAccountSettings() {
    showSettings();
    // The tab changes in a later turn, once the window is forward.
    QTimer::singleShot(0, this, [this] {
        // Checked again, since the settings window may be closed by the time this later turn runs.
        if (settingsWindow_)
            if (auto* view = settingsWindow_->findChild<SettingsView*>())
                view->showAccountTab();
    });
}

} // namespace tavro
