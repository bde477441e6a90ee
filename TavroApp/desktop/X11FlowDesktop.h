#pragma once

#include "desktop/CaptureServices.h"
#include "desktop/X11Departure.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace tavro {

// The capture flow's desktop on X11: EWMH for the active window and to give the focus back,
// the freedesktop "screen-capture" sound through libcanberra (silent without a sound server),
// the clipboard, modal alerts, and the one notice that holds nothing up.
class X11FlowDesktop final : public FlowDesktop {
public:
    X11FlowDesktop();
    ~X11FlowDesktop() override;
    X11FlowDesktop(const X11FlowDesktop&) = delete;
    X11FlowDesktop& operator=(const X11FlowDesktop&) = delete;

    std::optional<ForegroundWindow> frontmostWindow() override;
    void activate(const ForegroundWindow& window) override;
    void returnFocus(const ForegroundWindow& window) override;
    void beforeWindowsLeave(const std::vector<std::uint32_t>& windows) override;
    void afterWindowsLeave(const std::vector<std::uint32_t>& windows, int timeoutMs,
                           QObject* context, std::function<void()> action) override;
    QPointF pointerPosition() override;
    void playCaptureSound() override;
    void copyPNGToClipboard(const QByteArray& png) override;
    bool showCaptureFailure(const std::string& message, bool offerSettings) override;
    void showSaveFailure(const std::string& message, bool kept) override;
    void showSaveWaiting(bool waiting) override;
    RefusalChoice showAddFailure(const std::string& message, bool kept) override;
    void hideOtherApplications() override;
    bool compositorRunning() override;
    void stickOnEveryDesktop(std::uint32_t window) override;

    // How the latest wait of afterWindowsLeave ended; nothing until one has.
    std::optional<DepartureEnd> lastDepartureEnd() const { return *lastDepartureEnd_; }

private:
    struct Sound;
    Sound* sound_ = nullptr;
    // Begun by beforeWindowsLeave, until a wait takes it up or it is forgotten.
    std::shared_ptr<X11Departure> early_;
    QObject earlyExpiry_;
    std::shared_ptr<std::optional<DepartureEnd>> lastDepartureEnd_ =
        std::make_shared<std::optional<DepartureEnd>>();
    QPointer<QMessageBox> saveWaiting_;
};

} // namespace tavro
