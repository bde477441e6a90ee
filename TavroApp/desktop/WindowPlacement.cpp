/*
 * Places the app's windows on screens: each function takes screens and windows as plain rectangles
 * and returns a rectangle or a screen index, with no toolkit state. keptWhole is used by noteBox,
 * opened and afterScreensChanged; it sizes each axis with fittedLength and places it with
 * keptInside. showsWhole and keptSmallOn decide whether a window needs moving at all, and screenOf
 * picks a screen by overlap area. inWorkArea and screenWorkArea turn pixel work areas and panels
 * into a screen's area.
 */
#include "desktop/WindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace tavro::WindowPlacement {

namespace {

int fittedLength(int length, int least, int room) {
    // `least` wins over `room`: length 900, room 700 gives 700, but with least 800 it gives 800,
    // longer than the room.
    return std::max(least, std::min(length, room));
}

// The start of a span of `length` on [start, start + room): moved the least to lie inside, or at
// the start (or the end, `fromEnd`) where it is longer.
int keptInside(int at, int length, int start, int room, bool fromEnd) {
    // Only a span longer than the room gets here, so the clamp below always has start <= start +
    // room - length.
    if (length > room)
        return fromEnd ? start + room - length : start;
    return std::clamp(at, start, start + room - length);
}

// Moved the least into `area`, and cut to it, though not below `least`.
QRect keptWholeIn(const Window& window, const QSize& least, const QRect& area) {
    const QRect& shown = window.shown;
    const int width = fittedLength(shown.width(), least.width(), area.width());
    const int height = fittedLength(shown.height(), least.height(), area.height());
    // The horizontal start never keeps the end, so a window wider than the area keeps its left
    // edge in view.
    return QRect(
        keptInside(shown.x(), width, area.x(), area.width(), false),
        keptInside(shown.y(), height, area.y(), area.height(), window.keep == Keep::bottom), width,
        height);
}

bool fitsIn(const QSize& size, const QRect& area) {
    return size.width() <= area.width() && size.height() <= area.height();
}

// A window made smaller than its smallest for a smaller screen, now on one that holds it.
bool keptSmallOn(const Window& window, const Screen& screen) {
    const QSize shown = window.shown.size();
    // Only a screen that holds the smallest size counts, so a window squeezed for a screen that is
    // still too small stays as it is.
    return (shown.width() < window.smallest.width() || shown.height() < window.smallest.height()) &&
           fitsIn(window.smallest, screen.geometry);
}

} // namespace

QRect inWorkArea(const QRect& geometry, double scale, const QRect& workArea) {
    const QPointF corner = geometry.topLeft();
    // The screen's corner stays put and only its size is scaled, matching pixel space, e.g.
    // 1280x720 at (1920,0), scale 2, covers 2560x1440 pixels from (1920,0).
    const QRectF shared =
        QRectF(corner, QSizeF(geometry.size()) * scale).intersected(QRectF(workArea));
    if (shared.width() * 2 < geometry.width() * scale ||
        shared.height() * 2 < geometry.height() * scale)
        return {};
    // Whole logical points inside the shared pixels.
    const QPointF from = corner + (shared.topLeft() - corner) / scale;
    const QPointF to = corner + (shared.bottomRight() - corner) / scale;
    // The far edge is exclusive in QRectF, hence the floor and minus one: shared pixels ending at
    // 3200 give a last logical column of 3199.
    return QRect(QPoint(int(std::ceil(from.x())), int(std::ceil(from.y()))),
                 QPoint(int(std::floor(to.x())) - 1, int(std::floor(to.y())) - 1));
}

QRect screenWorkArea(const QRect& pixels, const QRect& desk, std::span<const Panel> panels) {
    if (panels.empty())
        return pixels.intersected(desk);
    QRect area = pixels;
    for (const Panel& panel : panels) {
        if (!panel.area.intersects(pixels))
            continue;
        switch (panel.edge) {
        case Panel::Edge::left:
            // Each side takes the tightest panel, so a left panel over pixels 0 to 47 starts the
            // area at 48, and a second, narrower one changes nothing.
            area.setLeft(std::max(area.left(), panel.area.right() + 1));
            break;
        case Panel::Edge::top:
            area.setTop(std::max(area.top(), panel.area.bottom() + 1));
            break;
        case Panel::Edge::right:
            area.setRight(std::min(area.right(), panel.area.left() - 1));
            break;
        case Panel::Edge::bottom:
            area.setBottom(std::min(area.bottom(), panel.area.top() - 1));
            break;
        }
    }
    return area;
}

bool showsWhole(const Window& window, const Screen& screen) {
    const QRect& shown = window.shown;
    return screen.available.contains(shown) ||
           (!fitsIn(shown.size(), screen.available) && fitsIn(window.smallest, screen.geometry) &&
            screen.geometry.contains(shown));
}

QRect keptWhole(const Window& window, const Screen& screen) {
    const QSize& smallest = window.smallest;
    if (fitsIn(smallest, screen.available))
        return keptWholeIn(window, smallest, screen.available);
    if (fitsIn(smallest, screen.geometry))
        return keptWholeIn(window, smallest, screen.geometry);
    // Even the packed size does not fit here, so keptWholeIn lets it spill past the available area
    // from its left and `keep` edges.
    return keptWholeIn(window, window.least.boundedTo(smallest), screen.available);
}

QRect noteBox(const Screen& screen, const QSize& box, const QSize& least) {
    const QRect& area = screen.available;
    const double midX = area.x() + area.width() / 2.0;
    const double midY = area.y() + area.height() / 2.0;
    const QPoint corner(
        static_cast<int>(std::lround(midX - box.width() / 2.0)),
        static_cast<int>(std::lround(midY - box.height() / 2.0 - 0.08 * area.height())));
    return keptWhole({QRect(corner, box), box, Keep::bottom, least}, screen);
}

QRect opened(const Screen& screen, const QSize& wanted, const QSize& smallest) {
    QRect window(QPoint(), wanted.boundedTo(screen.available.size()).expandedTo(smallest));
    window.moveCenter(screen.available.center());
    return keptWhole({window, smallest, Keep::top}, screen);
}

std::optional<size_t> screenOf(const QRect& rect, std::span<const Screen> screens) {
    std::optional<size_t> best;
    // Starting at zero with a strict comparison, a rectangle that touches no screen gets nothing,
    // and the first of equal overlaps is kept.
    long long bestArea = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        const QRect shared = screens[i].geometry.intersected(rect);
        const long long area = static_cast<long long>(shared.width()) * shared.height();
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

std::optional<QRect> afterScreensChanged(const Window& window, const QRect& former,
                                         std::span<const Screen> screens, size_t fallback) {
    for (const Screen& screen : screens)
        if (showsWhole(window, screen) && !keptSmallOn(window, screen))
            return std::nullopt;
    if (auto holder = screenOf(window.shown, screens))
        return keptWhole(window, screens[*holder]);
    if (fallback >= screens.size())
        return std::nullopt;
    const QRect& area = screens[fallback].available;
    QRect moved = window.shown;
    // An empty `former` has no size to take fractions of, so the window is centred instead.
    if (former.isEmpty()) {
        moved.moveCenter(area.center());
    } else {
        const QPointF centre = QRectF(window.shown).center();
        const double across = (centre.x() - former.x()) / former.width();
        const double down = (centre.y() - former.y()) / former.height();
        // The centre keeps its fraction of the area: 250 into a former area at x 0, 1000 wide, is
        // 0.25, so at x 1920 on one 2560 wide it lands at 2560.
        moved.moveCenter(QPoint(static_cast<int>(std::lround(area.x() + across * area.width())),
                                static_cast<int>(std::lround(area.y() + down * area.height()))));
    }
    return keptWhole({moved, window.smallest, window.keep, window.least}, screens[fallback]);
}

std::optional<size_t> screenToFill(const QRect& filled, std::span<const Screen> screens,
                                   size_t fallback) {
    const QPoint middle = filled.center();
    // A middle that still lies on a screen means the window fills one already, and no screens
    // leaves nothing to fill.
    if (screens.empty() || std::any_of(screens.begin(), screens.end(), [&](const Screen& screen) {
            return screen.geometry.contains(middle);
        }))
        return std::nullopt;
    if (auto holder = screenOf(filled, screens))
        return holder;
    return fallback < screens.size() ? std::optional(fallback) : std::nullopt;
}

} // namespace tavro::WindowPlacement
