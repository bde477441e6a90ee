/*
 * Reads the window manager's work area for the current desktop from the root window's properties,
 * over the connection the application already has to the X server. atom turns a property name into
 * its atom, cardinals fetches a property as 32-bit numbers, and x11WorkArea picks the current
 * desktop's four numbers out of _NET_WORKAREA. Each reply is freed through Owned on every path. A
 * missing connection, screen, atom or property, or an empty rectangle, gives nothing.
 */
#include "desktop/X11WorkArea.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavro {

namespace {

// XCB hands back replies allocated with malloc, so they are released with std::free when the
// pointer goes out of scope.
template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// The 1 asks the server only for an atom that already exists, so an unknown name, like a failed
// request, comes back as XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The length is counted in 32-bit units, and the type must be CARDINAL. A property of another type
// comes back with format 0, which the format check turns away.
Owned<xcb_get_property_reply_t> cardinals(xcb_connection_t* c, xcb_window_t root,
                                          const char* name) {
    const xcb_atom_t property = atom(c, name);
    if (property == XCB_ATOM_NONE)
        return {nullptr, &std::free};
    Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, property, XCB_ATOM_CARDINAL, 0, 4096), nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {nullptr, &std::free};
    return reply;
}

} // namespace

std::optional<QRect> x11WorkArea() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return std::nullopt;
    // Only the first screen's root window is read.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return std::nullopt;
    const auto areas = cardinals(c, screen->root, "_NET_WORKAREA");
    if (!areas)
        return std::nullopt;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(areas.get()));
    // The value length is in bytes, so this is the number of 32-bit values.
    const int count = xcb_get_property_value_length(areas.get()) / 4;
    // Four numbers a desktop.
    int desktop = 0;
    if (const auto current = cardinals(c, screen->root, "_NET_CURRENT_DESKTOP");
        current && xcb_get_property_value_length(current.get()) >= 4)
        desktop = int(*static_cast<const uint32_t*>(xcb_get_property_value(current.get())));
    // With two desktops, count is 8, and desktop 2 gives 4*2+4 = 12 > 8, so the first desktop's
    // area is used. Without _NET_CURRENT_DESKTOP, desktop stays 0.
    if (desktop < 0 || 4 * desktop + 4 > count)
        desktop = 0;
    if (count < 4)
        return std::nullopt;
    const uint32_t* area = values + 4 * desktop;
    // The four numbers are x, y, width and height.
    const QRect rect{int(area[0]), int(area[1]), int(area[2]), int(area[3])};
    if (rect.isEmpty())
        return std::nullopt;
    return rect;
}

} // namespace tavro
