#include "desktop/WindowsOnScreens.h"

#include "desktop/AppWindows.h"
#include "desktop/PlacedWindow.h"
#include "desktop/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <utility>

namespace tavro {

namespace {

// The capture overlay's windows cover their screens, and are laid on them each time they open.
bool overlay(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
}

std::vector<WindowPlacement::Screen> screensNow() {
    std::vector<WindowPlacement::Screen> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.push_back(placementScreen(screen));
    return screens;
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
    const bool waiting = !moved_.empty();
    // Hidden ones too (the board while a capture runs): they come back where they were.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (isAppWindow(window) && window->testAttribute(Qt::WA_WState_Created) &&
            window->screen() == screen && !overlay(window) && !noted(window))
            moved_.push_back({window, former, placementOf(window)});
    // Once the toolkit has given the windows of a screen that went to another.
    if (!waiting && !moved_.empty())
        QTimer::singleShot(0, this, &WindowsOnScreens::placeAgain);
}

bool WindowsOnScreens::noted(const QWidget* window) const {
    return std::any_of(moved_.begin(), moved_.end(),
                       [window](const Moved& entry) { return entry.window == window; });
}

void WindowsOnScreens::placeAgain() {
    const auto moved = std::exchange(moved_, {});
    const auto screens = screensNow();
    const auto all = QGuiApplication::screens();
    const auto primary = std::find(all.begin(), all.end(), QGuiApplication::primaryScreen());
    const size_t fallback = primary != all.end() ? size_t(std::distance(all.begin(), primary)) : 0;
    for (const Moved& entry : moved) {
        QWidget* window = entry.window;
        if (!window)
            continue;
        if (auto to = WindowPlacement::afterScreensChanged(entry.placement, entry.former, screens,
                                                           fallback))
            placeWindow(window, *to);
    }
}

} // namespace tavro
