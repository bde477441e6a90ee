#pragma once

#include <vector>

class QWidget;

namespace tavro {

// Widgets made after the rest of a window join the end of its Tab order, wherever they are drawn.
// Puts `stops` back in place: in the order given, right after the last Tab stop that precedes
// `section` and lies outside it. Nothing changes while `section` has no such stop before it.
void placeTabStops(QWidget& section, const std::vector<QWidget*>& stops);

// The Tab stops inside `widget` (itself included), in the window's present Tab order.
std::vector<QWidget*> tabStopsIn(QWidget& widget);

} // namespace tavro
