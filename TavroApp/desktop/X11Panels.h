#pragma once

#include "desktop/WindowPlacement.h"

#include <vector>

namespace tavro {

// The panels on the X11 desktop: the windows that show and reserve an edge of the screen for
// themselves (_NET_WM_STRUT_PARTIAL or _NET_WM_STRUT), top-level or a few levels under one, as a
// window manager's own taskbar is. None without an X connection.
std::vector<WindowPlacement::Panel> desktopPanels();

} // namespace tavro
