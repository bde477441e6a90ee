#include "desktop/WindowsOnScreens.h"

#include "desktop/AppWindows.h"
#include "desktop/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <utility>

namespace tavro {

namespace {

using WindowPlacement::Keep;

bool frameless(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

Keep keepOf(const QWidget* window) {
    return frameless(window) ? Keep::bottom : Keep::top;
}

// What must show of the window: a framed window's frame, a frameless one's contents.
QRect shownOf(const QWidget* window) {
    return frameless(window) ? window->geometry().marginsRemoved(window->contentsMargins())
                             : window->frameGeometry();
}

// What the frame adds to the window's size (a frameless window's contents margins take away).
QSize decorationOf(const QWidget* window) {
    return shownOf(window).size() - window->size();
}

QSize smallestOf(const QWidget* window) {
    const QSize shown = shownOf(window).size();
    if (frameless(window) || window->minimumSize() == window->maximumSize())
        return shown;
    return (window->minimumSize().expandedTo(window->minimumSizeHint()) + decorationOf(window))
        .boundedTo(shown);
}

void placeWindow(QWidget* window, const QRect& shown, const QSize& decoration) {
    const QSize size = shown.size() - decoration;
    // Handed to a screen of another scale, the native window keeps its pixels: the size the
    // toolkit then reads back is the old one in the new screen's units, which its widget does
    // not know of yet, so the widget's own resize would change nothing.
    if (QWindow* native = window->windowHandle())
        native->resize(size);
    window->resize(size);
    if (frameless(window)) {
        const QMargins margins = window->contentsMargins();
        window->move(shown.topLeft() - QPoint(margins.left(), margins.top()));
    } else {
        // A top-level's position is its frame's.
        window->move(shown.topLeft());
    }
}

// The capture overlay's windows cover their screens, and are laid on them each time they open.
bool overlay(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
}

std::vector<WindowPlacement::Screen> screensNow() {
    std::vector<WindowPlacement::Screen> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->availableGeometry()});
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
            moved_.push_back(
                {window, former, shownOf(window), smallestOf(window), decorationOf(window)});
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
        const WindowPlacement::Window placement{entry.shown, entry.smallest, keepOf(window)};
        if (auto to =
                WindowPlacement::afterScreensChanged(placement, entry.former, screens, fallback))
            placeWindow(window, *to, entry.decoration);
    }
}

void keepWholeOnItsScreen(QWidget* window) {
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        return;
    const WindowPlacement::Screen on{screen->geometry(), screen->availableGeometry()};
    const WindowPlacement::Window placement{shownOf(window), smallestOf(window), keepOf(window)};
    if (!WindowPlacement::showsWhole(placement.shown, on))
        placeWindow(window, WindowPlacement::keptWhole(placement, on), decorationOf(window));
}

} // namespace tavro
