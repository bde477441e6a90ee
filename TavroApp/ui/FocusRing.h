#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace tavro {

// Whether a custom-painted control shows that it has the keyboard focus: it has it, and the
// keyboard has moved the focus in its window, as the desktop's own controls show it (a click
// alone shows none).
bool showsFocusRing(const QWidget& widget);

// The focus ring along a rounded `shape`, 1.5 wide, in the accent colour unless `color` is
// given (white over an accent fill).
void paintFocusRing(QPainter& painter, const QWidget& widget, const QRectF& shape, double radius,
                    QColor color = {});

} // namespace tavro
