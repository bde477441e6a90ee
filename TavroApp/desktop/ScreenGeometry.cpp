/*
 * Maps between logical screen coordinates and device pixels for a capture. It finds the screen
 * frame that holds a rectangle or point, turns a logical selection into a pixel crop clipped to
 * the image, and maps device pixels back to logical points.
 */
#include "desktop/ScreenGeometry.h"

#include <algorithm>
#include <cmath>

namespace tavro::ScreenGeometry {

namespace {

// The overlap of two rectangles; nothing when they are apart. Rectangles that only touch give
// an overlap of zero area.
std::optional<QRectF> overlap(const QRectF& a, const QRectF& b) {
    const double left = std::max(a.left(), b.left());
    const double top = std::max(a.top(), b.top());
    const double right = std::min(a.right(), b.right());
    const double bottom = std::min(a.bottom(), b.bottom());
    if (right < left || bottom < top)
        return std::nullopt;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Less than any real fraction of a device pixel, more than the error of mapping a device pixel to
// a logical point and back: at scale 1.75, pixel 61 comes back as 60.99999999999999.
constexpr double roundTripError = 1e-6;

// Left and top edges are inside, right and bottom are not, so a point on a shared border belongs
// to one frame only.
bool contains(const QRectF& frame, const QPointF& point) {
    return point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
           point.y() < frame.bottom();
}

} // namespace

std::optional<size_t> screenHoldingMostOf(const QRectF& rect, std::span<const QRectF> frames) {
    std::optional<size_t> best;
    double bestArea = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        auto shared = overlap(frames[i], rect);
        if (!shared)
            continue;
        const double area = shared->width() * shared->height();
        if (!best || area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best)
        return best;
    // With no overlap, falls back to the frame holding the bottom-left corner.
    return screenContaining(rect.bottomLeft(), frames);
}

std::optional<size_t> screenContaining(const QPointF& point, std::span<const QRectF> frames) {
    for (size_t i = 0; i < frames.size(); ++i) {
        if (contains(frames[i], point))
            return i;
    }
    return std::nullopt;
}

std::optional<QRect> cropRect(const QRectF& selection, const QRectF& frame, double scale,
                              const QSize& imageSize) {
    // At scale 1.5, a left edge 40.3 from the frame gives 60.45, floored to pixel 60. Width is
    // rounded instead: 10.3 points give 15.45, so 15 pixels.
    const double x = std::floor(scale * (selection.left() - frame.left()) + roundTripError);
    const double y = std::floor(scale * (selection.top() - frame.top()) + roundTripError);
    const double width = std::round(scale * selection.width());
    const double height = std::round(scale * selection.height());
    auto cut =
        overlap(QRectF(x, y, width, height), QRectF(0, 0, imageSize.width(), imageSize.height()));
    // Nothing when the clipped cut is under one pixel either way.
    if (!cut || cut->width() < 1 || cut->height() < 1)
        return std::nullopt;
    return cut->toAlignedRect();
}

QPointF fromDevicePixels(const QPointF& device, const QRectF& frame, double scale) {
    // Only the offset from the frame's corner is scaled. A frame at (1920, 0) at scale 2 maps
    // device (2920, 100) to (2420, 50).
    return frame.topLeft() + (device - frame.topLeft()) / scale;
}

std::optional<QPointF> refinedPoint(const QPointF& reported, const QPointF& device,
                                    const QRectF& frame, double scale) {
    const QPointF exact = fromDevicePixels(device, frame, scale);
    const QPointF off = exact - reported;
    // Each axis must lie within half a unit of the report. Reported 100 and exact 100.4 gives
    // 100.4; exact 100.6 gives nothing.
    if (std::abs(off.x()) > 0.5 + roundTripError || std::abs(off.y()) > 0.5 + roundTripError)
        return std::nullopt;
    return exact;
}

} // namespace tavro::ScreenGeometry
