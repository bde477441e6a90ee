/*
 * Decides when a custom-painted control shows keyboard focus, and draws the ring for it.
 */
#include "ui/FocusRing.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QWidget>

namespace tavro {

bool showsFocusRing(const QWidget& widget) {
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paintFocusRing(QPainter& painter, const QWidget& widget, const QRectF& shape, double radius,
                    QColor color) {
    constexpr double line = 1.5;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color.isValid() ? color : Theme::accent.resolved(widget.palette()), line));
    // A pen straddles its path, so the rect is inset by half the line and the radius shrunk by as
    // much, keeping the outer edge on `shape`: radius 6 gives 5.25.
    const QRectF ring = shape.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.drawRoundedRect(ring, radius - line / 2, radius - line / 2);
    painter.restore();
}

} // namespace tavro
