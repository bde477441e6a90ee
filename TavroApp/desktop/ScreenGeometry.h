#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <cstddef>
#include <optional>
#include <span>

namespace tavro::ScreenGeometry {

// All rectangles here are in Qt's global logical coordinates (origin top-left, y down), and
// images in pixels with the origin top-left, so no axis flips anywhere.

// The index of the screen frame that overlaps `rect` most (the first of equal areas; touching
// counts as a zero-area overlap), else of the first frame holding the rectangle's bottom-left
// corner, else nothing.
std::optional<size_t> screenHoldingMostOf(const QRectF& rect, std::span<const QRectF> frames);

// The index of the first frame that contains `point`.
std::optional<size_t> screenContaining(const QPointF& point, std::span<const QRectF> frames);

// The pixels of a screen image of `imageSize` that show `selection`, for a screen at `frame` with
// device pixel ratio `scale`: the corner rounds down, the size to the nearest pixel, and the result
// is cut to the image. Nothing when less than one pixel is left. A selection made of device
// pixels gives exactly those pixels back, at any scale.
std::optional<QRect> cropRect(const QRectF& selection, const QRectF& frame, double scale,
                              const QSize& imageSize);

// The global logical point of `device`, a position on the root window in device pixels, on the
// screen at `frame` with device pixel ratio `scale` (Qt keeps a screen's origin and scales its
// size alone).
QPointF fromDevicePixels(const QPointF& device, const QRectF& frame, double scale);

// Qt reports a pointer position rounded to a whole logical pixel: at a scale above 1 that loses
// the device pixel the pointer is on. `device` is the event's own position in device pixels;
// the point it maps to when Qt's `reported` is its rounding, else nothing (a position of another
// event).
std::optional<QPointF> refinedPoint(const QPointF& reported, const QPointF& device,
                                    const QRectF& frame, double scale);

} // namespace tavro::ScreenGeometry
