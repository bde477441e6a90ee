#pragma once

#include <QPointF>

#include <vector>

namespace tavro::X11PointerTrail {

// Starts noting where the pointer events that reach the app's windows happened, in device
// pixels on the root window, as the X server reports them (Qt hands them on rounded to whole
// logical pixels). Nothing without an X11 connection; starting again does nothing.
void start();

// The positions of the latest pointer presses, releases and moves noted at the X server time
// `time`, the latest first.
std::vector<QPointF> positionsAt(unsigned long time);

} // namespace tavro::X11PointerTrail
