#include "desktop/WindowsOnScreens.h"

#include "desktop/AppWindows.h"
#include "desktop/PlacedWindow.h"
#include "desktop/WindowPlacement.h"
#include "desktop/X11Desktop.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

namespace tavro {

namespace {

// The capture overlay's windows cover their screens, and are laid on them each time they open.
bool overlay(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
}

// The monitors that show, the primary first, as the window manager counts them.
std::vector<QScreen*> monitorsNow() {
    std::vector<QScreen*> monitors;
    for (QScreen* screen : QGuiApplication::screens())
        if (isMonitor(screen))
            monitors.push_back(screen);
    return monitors;
}

constexpr Qt::WindowStates filling = Qt::WindowMaximized | Qt::WindowFullScreen;

// A window that filled its screen before the screens changed fills one again: the window manager
// may take its state off with the screen, or leave it where its monitor was. The window in front
// keeps the keyboard. `screens` are the monitors' places in pixels, where the window manager puts
// windows: the toolkit may still count the window on the screen it handed it to meanwhile.
void fillAgain(QWidget* window, Qt::WindowStates filled, const std::vector<QScreen*>& monitors,
               std::span<const WindowPlacement::Screen> screens, size_t fallback) {
    if (!(window->windowState() & filling))
        window->setWindowState(window->windowState() | filled);
    const auto shown = X11Desktop::placeInPixels(std::uint32_t(window->winId()));
    if (!shown)
        return;
    if (const auto to = WindowPlacement::screenToFill(*shown, screens, fallback)) {
        if (filled & Qt::WindowFullScreen)
            X11Desktop::fillMonitor(std::uint32_t(window->winId()), std::uint32_t(*to));
        return;
    }
    // Left in place, it is laid out again at the scale of the monitor it fills.
    if (const auto on = WindowPlacement::screenOf(*shown, screens))
        if (QWindow* native = window->windowHandle(); native && native->screen() != monitors[*on])
            native->setScreen(monitors[*on]);
}

} // namespace

WindowsOnScreens::WindowsOnScreens(QObject* parent)
    : QObject(parent) {
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, &WindowsOnScreens::watch);
    // Before the toolkit hands the screen's windows to another one: they are still on it here.
    connect(qApp, &QGuiApplication::screenRemoved, this, &WindowsOnScreens::leaving);
}

void WindowsOnScreens::watch(QScreen* screen) {
    areas_[screen] = screen->availableGeometry();
    // The windows noted while no monitor showed.
    if (isMonitor(screen) && !moved_.empty())
        placeAgainSoon();
    connect(screen, &QScreen::availableGeometryChanged, this,
            [this, screen](const QRect& area) { areaChanged(screen, area); });
}

void WindowsOnScreens::leaving(QScreen* screen) {
    const auto known = areas_.find(screen);
    noteWindowsOn(screen, known != areas_.end() ? known->second : screen->availableGeometry());
    if (known != areas_.end())
        areas_.erase(known);
}

void WindowsOnScreens::areaChanged(QScreen* screen, const QRect& area) {
    const QRect former = std::exchange(areas_[screen], area);
    noteWindowsOn(screen, former);
}

void WindowsOnScreens::noteWindowsOn(QScreen* screen, const QRect& former) {
    // Hidden ones too (the board while a capture runs): they come back where they were.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (isAppWindow(window) && window->testAttribute(Qt::WA_WState_Created) &&
            window->screen() == screen && !overlay(window) && !noted(window))
            moved_.push_back({window, former, placementOf(window), window->windowState()});
    if (!moved_.empty())
        placeAgainSoon();
}

// Once the toolkit has given the windows of a screen that went to another.
void WindowsOnScreens::placeAgainSoon() {
    if (!std::exchange(placing_, true))
        QTimer::singleShot(0, this, &WindowsOnScreens::placeAgain);
}

bool WindowsOnScreens::noted(const QWidget* window) const {
    return std::any_of(moved_.begin(), moved_.end(),
                       [window](const Moved& entry) { return entry.window == window; });
}

void WindowsOnScreens::placeAgain() {
    placing_ = false;
    const auto monitors = monitorsNow();
    // Kept as they were, for the first monitor that comes.
    if (monitors.empty())
        return;
    const auto moved = std::exchange(moved_, {});
    std::vector<WindowPlacement::Screen> screens, pixels;
    for (const QScreen* monitor : monitors) {
        screens.push_back(placementScreen(monitor));
        const QRect geometry = monitor->geometry();
        const QRect inPixels(geometry.topLeft(),
                             (QSizeF(geometry.size()) * monitor->devicePixelRatio()).toSize());
        pixels.push_back({inPixels, inPixels});
    }
    const auto primary =
        std::find(monitors.begin(), monitors.end(), QGuiApplication::primaryScreen());
    const size_t fallback =
        primary != monitors.end() ? size_t(std::distance(monitors.begin(), primary)) : 0;
    for (const Moved& entry : moved) {
        QWidget* window = entry.window;
        if (!window)
            continue;
        if (const auto filled = entry.state & filling;
            filled && window->isVisible() && !window->isMinimized()) {
            fillAgain(window, filled, monitors, pixels, fallback);
            continue;
        }
        if (auto to = WindowPlacement::afterScreensChanged(entry.placement, entry.former, screens,
                                                           fallback))
            placeWindow(window, *to);
    }
}

} // namespace tavro
