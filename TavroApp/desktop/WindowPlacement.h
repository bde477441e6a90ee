#pragma once

#include <QRect>
#include <QSize>

#include <cstddef>
#include <optional>
#include <span>

namespace tavro::WindowPlacement {

// Where the app's windows go on the screens there are. Rectangles are in Qt's global logical
// coordinates, where a screen at scale 2 takes half its pixels' size: a small screen.

struct Screen {
    QRect geometry;
    // Without the panels and docks that stand on it. Where the desktop names no panel, its one
    // work area for all its screens stands, so beside a panel on another screen this one may lose
    // a band it shows: a window too tall for the area may still show whole on the screen, under
    // no panel.
    QRect available;
};

// The edge that stays on screen when a window is taller than its screen: a framed window keeps
// its title bar, by which it is moved; a frameless panel keeps its bottom, where its buttons are.
enum class Keep { top, bottom };

struct Window {
    // What must show: a framed window's frame, a panel's box without its shadow.
    QRect shown;
    // The smallest size `shown` usually takes; its own size where the window cannot be resized.
    QSize smallest;
    Keep keep = Keep::top;
    // The least it can be made on a screen smaller than `smallest`, its contents packed: none for
    // a window whose contents can be squeezed.
    QSize least;
};

// The part of a screen at `geometry` and `scale` that lies in the desktop's work area, given in
// pixels over all the screens; nothing where it has none, or less than half the screen either way:
// panels take a band at an edge, and that is the area of a desktop whose monitors went, which the
// window manager keeps a while after they come back. A screen's corner is the same in pixels and
// in logical units.
QRect inWorkArea(const QRect& geometry, double scale, const QRect& workArea);

// A panel that the desktop keeps windows off: where it lies, in pixels over all the screens, and
// the edge of its screen it stands against.
struct Panel {
    enum class Edge { left, top, right, bottom };
    QRect area;
    Edge edge = Edge::bottom;
};

// The part of the screen at `pixels` that windows may take: the screen without the panels that
// stand on it. The desktop's one work area (`desk`) takes a panel's band from every screen alike;
// it stands only where no panel is known.
QRect screenWorkArea(const QRect& pixels, const QRect& desk, std::span<const Panel> panels);

// Whether the window shows whole on the screen: on its available area, or where it is too large
// for that, on the screen, if the screen holds it at its smallest size. (Where it does not, the
// window is cut to the available area, out of the panels' way.)
bool showsWhole(const Window& window, const Screen& screen);

// The window moved the least, and made smaller (down to its smallest) where it is too large, so
// that it shows whole on the available area, else on the screen; one kept below its smallest
// size grows back to it there. On a screen smaller than its smallest size it is made to fit the
// available area, down to its least; where even that is too large, its left and `keep` edges
// show.
QRect keptWhole(const Window& window, const Screen& screen);

// A new note box of `box` size, which can be packed down to `least`: centred on the available
// area, its centre 8% of the area's height above the middle, then kept whole.
QRect noteBox(const Screen& screen, const QSize& box, const QSize& least);

// A window opened on the screen: `wanted` cut to the available area (not below `smallest` where
// the screen holds that), centred on it.
QRect opened(const Screen& screen, const QSize& wanted, const QSize& smallest);

// The index of the screen whose frame holds most of `rect`; nothing when it lies on none.
std::optional<size_t> screenOf(const QRect& rect, std::span<const Screen> screens);

// Where a window goes once the screens have changed. `former` is the available area of the screen
// it was on, which has gone or changed since. Nothing when the window shows whole on a screen as
// they are now, unless it is kept below its smallest size on one that holds that. Otherwise it is
// kept whole on the screen that holds most of it; where it lies on none, it comes to `fallback`
// (the primary screen's index), at the place on its available area that it had on `former`.
std::optional<QRect> afterScreensChanged(const Window& window, const QRect& former,
                                         std::span<const Screen> screens, size_t fallback);

// The screen a window that fills one (`filled`, the area it covers) is to fill once the screens
// have changed: nothing while its middle lies on one of them, or there is none; else the one that
// holds most of it, else `fallback` (the primary screen's index). A window manager may leave a
// full-screen window where its monitor was.
std::optional<size_t> screenToFill(const QRect& filled, std::span<const Screen> screens,
                                   size_t fallback);

} // namespace tavro::WindowPlacement
