#include "desktop/X11FlowDesktop.h"

#include "desktop/X11Desktop.h"
#include "values/Utf8.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <canberra.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace tavro {

namespace {

// How long a watch begun before windows are hidden waits for the wait that takes it up.
constexpr int earlyWatchMs = 1000;

bool soundServerRunning() {
    // PulseAudio, and PipeWire standing in for it, listen on pulse/native.
    if (!qEnvironmentVariable("PULSE_SERVER").isEmpty())
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/pulse/native"));
}

} // namespace

struct X11FlowDesktop::Sound {
    ca_context* context = nullptr;
};

X11FlowDesktop::X11FlowDesktop()
    : sound_(new Sound) {}

X11FlowDesktop::~X11FlowDesktop() {
    delete saveWaiting_;
    if (sound_->context)
        ca_context_destroy(sound_->context);
    delete sound_;
}

std::optional<ForegroundWindow> X11FlowDesktop::frontmostWindow() {
    const auto window = X11Desktop::activeWindow();
    if (!window)
        return std::nullopt;
    return ForegroundWindow{*window, X11Desktop::windowPID(*window).value_or(0)};
}

void X11FlowDesktop::activate(const ForegroundWindow& window) {
    X11Desktop::activate(window.window);
}

void X11FlowDesktop::hideOtherApplications() {
    X11Desktop::hideOtherApplications();
}

bool X11FlowDesktop::compositorRunning() {
    return X11Desktop::compositorRunning();
}

void X11FlowDesktop::stickOnEveryDesktop(std::uint32_t window) {
    X11Desktop::stickOnEveryDesktop(window);
}

void X11FlowDesktop::returnFocus(const ForegroundWindow& window) {
    X11Desktop::focus(window.window);
    // When one of our windows is hidden and shown again before Qt hears that the focus left it,
    // Qt still counts it as the focus window, made inactive by the hiding, and never makes it
    // active again: its shortcuts would stay dead until a click.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->internalWinId() == window.window &&
            QGuiApplication::focusWindow() == widget->windowHandle() &&
            QApplication::activeWindow() != widget)
            QApplication::setActiveWindow(widget);
}

void X11FlowDesktop::beforeWindowsLeave(const std::vector<std::uint32_t>& windows) {
    early_ = std::make_shared<X11Departure>(windows);
    // A watch of the root's damage costs an event for each drawing on the screen.
    QTimer::singleShot(earlyWatchMs, &earlyExpiry_,
                       [this, early = std::weak_ptr<X11Departure>(early_)] {
                           if (early.lock() == early_)
                               early_.reset();
                       });
}

void X11FlowDesktop::afterWindowsLeave(const std::vector<std::uint32_t>& windows, int timeoutMs,
                                       QObject* context, std::function<void()> action) {
    std::shared_ptr<X11Departure> departure = std::exchange(early_, {});
    const auto waitedFor = [&](std::uint32_t window) {
        return std::find(windows.begin(), windows.end(), window) != windows.end();
    };
    if (!departure ||
        !std::all_of(departure->windows().begin(), departure->windows().end(), waitedFor))
        departure = std::make_shared<X11Departure>(windows);
    X11Departure::await(departure, timeoutMs, context,
                        [last = lastDepartureEnd_, action = std::move(action)](DepartureEnd end) {
                            *last = end;
                            action();
                        });
}

QPointF X11FlowDesktop::pointerPosition() {
    return QCursor::pos();
}

void X11FlowDesktop::playCaptureSound() {
    // Without a sound server the library falls back to opening the sound card itself, and the
    // card's library writes its errors to standard error: stay silent there instead.
    if (!sound_->context) {
        if (!soundServerRunning())
            return;
        if (ca_context_create(&sound_->context) != CA_SUCCESS) {
            sound_->context = nullptr;
            return;
        }
        ca_context_set_driver(sound_->context, "pulse");
    }
    // Asynchronous.
    ca_context_play(sound_->context, 0, CA_PROP_EVENT_ID, "screen-capture",
                    CA_PROP_EVENT_DESCRIPTION, "Screenshot taken", nullptr);
}

void X11FlowDesktop::copyPNGToClipboard(const QByteArray& png) {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
}

namespace {

// Over whatever window is in front of the app's own, never behind it.
void bringForward(QMessageBox& alert) {
    alert.setTextFormat(Qt::PlainText);
    alert.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (QWidget* window = QApplication::activeWindow())
        alert.setParent(window, alert.windowFlags() | Qt::Dialog);
}

} // namespace

bool X11FlowDesktop::showCaptureFailure(const std::string& message, bool offerSettings) {
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Tavro"),
                      QStringLiteral("Tavro couldn't take that screenshot"));
    bringForward(alert);
    alert.setInformativeText(toQString(message));
    alert.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* settings =
        offerSettings ? alert.addButton(QStringLiteral("Open Settings"), QMessageBox::ActionRole)
                      : nullptr;
    alert.exec();
    return settings && alert.clickedButton() == settings;
}

void X11FlowDesktop::showSaveFailure(const std::string& message, bool kept) {
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Tavro"),
                      QStringLiteral("Tavro couldn't save that capture"));
    bringForward(alert);
    alert.setInformativeText(
        toQString(message) +
        (kept ? QStringLiteral("\n\nYour note and screenshots are kept.")
              : QStringLiteral("\n\nYour note and screenshots stay here while Tavro runs, but "
                               "there was no room to keep them on the disk: if Tavro ends before "
                               "they are saved, they are lost.")));
    alert.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert.exec();
}

void X11FlowDesktop::showSaveWaiting(bool waiting) {
    if (!waiting) {
        if (saveWaiting_)
            saveWaiting_->close();
        return;
    }
    if (saveWaiting_)
        return;
    auto* notice = new QMessageBox(QMessageBox::Information, QStringLiteral("Tavro"),
                                   QStringLiteral("Tavro is waiting to save that capture"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    bringForward(*notice);
    notice->setInformativeText(
        QStringLiteral("The library is busy: another program is writing to it. Tavro saves the "
                       "capture as soon as it can."));
    notice->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    notice->setWindowModality(Qt::NonModal);
    // It only tells: the keys stay with the window the user works in.
    notice->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    notice->show();
    saveWaiting_ = notice;
}

FlowDesktop::RefusalChoice X11FlowDesktop::showAddFailure(const std::string& message, bool kept) {
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Tavro"),
                      QStringLiteral("Tavro couldn't add that screenshot"));
    bringForward(alert);
    alert.setInformativeText(
        toQString(message) +
        (kept ? QStringLiteral("\n\nThe screenshot is kept: if you choose Later, Tavro adds it "
                               "to the capture the next time it starts.")
              : QStringLiteral("\n\nThe screenshot could not be kept for later either: if you "
                               "choose Discard, it is lost.")));
    QPushButton* again = alert.addButton(QStringLiteral("Try Again"), QMessageBox::AcceptRole);
    // Escape and the close button leave a kept screenshot for later; one that is not kept goes
    // only when the user says so.
    QPushButton* other =
        kept ? alert.addButton(QStringLiteral("Later"), QMessageBox::RejectRole)
             : alert.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    alert.setDefaultButton(again);
    alert.exec();
    if (alert.clickedButton() == again)
        return RefusalChoice::tryAgain;
    if (alert.clickedButton() == other)
        return kept ? RefusalChoice::later : RefusalChoice::letGo;
    return RefusalChoice::none;
}

} // namespace tavro
