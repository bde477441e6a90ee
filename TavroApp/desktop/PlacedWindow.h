#pragma once

#include "desktop/WindowPlacement.h"

#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace tavro {

// The app's windows as WindowPlacement sees them, and put where it says. A framed window counts
// with its frame, a frameless one without its contents margins, where a panel's shadow lies.

// Whether the screen is a monitor. While none shows, the toolkit stands in a screen named after
// the display, whose area (the root window shrunk to a few pixels) says nothing of where a
// window goes.
bool isMonitor(const QScreen* screen);

// The screen as WindowPlacement sees it: its part of the window manager's work area, without the
// panels that stand on it, else the toolkit's available area. The toolkit's leaves the work area
// out where there is more than one screen, and gives a screen that comes back the band a panel
// takes from another.
WindowPlacement::Screen placementScreen(const QScreen* screen);

// The window as it shows, with the smallest size it usually takes and the least it can be
// packed to; a minimised window where it is to come back.
WindowPlacement::Window placementOf(const QWidget* window);

// Puts the window where it shows as `shown`, below its usual smallest size where `shown` is
// smaller, and back to that size on a screen that holds it. A window off the screen stays off
// it: a hidden one takes its place at its next show, a minimised one once it is brought back.
// One that shows filling its screen keeps its state and is left to the window manager, which
// moves it as it moves its own windows.
void placeWindow(QWidget* window, const QRect& shown);

// Places a new framed window on `screen`: its size cut to the screen, centred; once the window
// manager has given it its frame, it is kept whole on its screen.
void openOn(QWidget* window, QScreen* screen);

// Shows a hidden or minimised window in the state it had: a maximised or full-screen one keeps
// filling its screen.
void showInItsState(QWidget* window);

// Moves the window onto the screen it is on, whole, where it is not.
void keepWholeOnItsScreen(QWidget* window);

} // namespace tavro
