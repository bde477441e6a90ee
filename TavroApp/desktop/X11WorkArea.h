#pragma once

#include <QRect>

#include <optional>

namespace tavro {

// The window manager's work area on the current desktop (_NET_WORKAREA): the root window without
// its panels, in pixels. The toolkit leaves it out of its screens' available areas once there is
// more than one screen. Nothing without an X connection or where the window manager states none.
std::optional<QRect> x11WorkArea();

} // namespace tavro
