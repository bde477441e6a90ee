/*
 * Finds the windows that reserve a screen edge by walking the X window tree a few levels down from
 * the root, asking each window found for its strut properties and map state, and then asking the
 * qualifying ones for their size and root position. Each stage sends all of its requests before
 * reading any reply, so the cost is one round trip per tree level plus a few batched ones, not one
 * per window. Each result pairs a rectangle in root coordinates with the edge its strut reserves.
 * A reply that fails at any stage silently drops that window.
 */
#include "desktop/X11Panels.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace tavro {

namespace {

// xcb hands back replies allocated with malloc, so this ties each reply to std::free.
template <class Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// How deep under the root window a panel is looked for: a window manager frames its clients and
// may nest its own taskbar.
constexpr int depth = 3;

// The 1 asks only for an existing atom: a name the server has never interned comes back as
// XCB_ATOM_NONE rather than being created. A failed request also gives NONE.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The edge a strut reserves: its largest of left, right, top and bottom; none for a strut of 0.
std::optional<WindowPlacement::Panel::Edge> edgeOf(xcb_get_property_reply_t* reply) {
    using Edge = WindowPlacement::Panel::Edge;
    // Both properties begin with left, right, top and bottom as 32-bit cardinals. Fewer than 16
    // bytes means those four are not all present.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 16)
        return std::nullopt;
    const auto* strut = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    constexpr std::array edges{Edge::left, Edge::right, Edge::top, Edge::bottom};
    size_t widest = 0;
    // Ties keep the earlier edge in left, right, top, bottom order. For example, {0, 0, 30, 30}
    // sets widest to 2 at i = 2, and 30 > 30 fails at i = 3, so the edge is top.
    for (size_t i = 1; i < edges.size(); ++i)
        if (strut[i] > strut[widest])
            widest = i;
    // A strut of all zeros reserves nothing, so the window is not a panel.
    if (strut[widest] == 0)
        return std::nullopt;
    return edges[widest];
}

} // namespace

std::vector<WindowPlacement::Panel> desktopPanels() {
    // Without a Qt application, or on a platform that is not X11, there is no connection and the
    // list is empty.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {};
    // Only the first screen's root is searched.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return {};
    const xcb_window_t root = screen->root;
    // The partial strut is listed first, so when a window sets both properties, the loop over its
    // replies keeps the partial strut's edge.
    const std::array struts{intern(c, "_NET_WM_STRUT_PARTIAL"), intern(c, "_NET_WM_STRUT")};
    // Every window down to `depth`, one round trip a level.
    std::vector<xcb_window_t> windows;
    std::vector<xcb_window_t> level{root};
    // Each pass queries the children of every window found in the previous pass, so with depth 3
    // the root's children, grandchildren and great-grandchildren are gathered. A failed query
    // loses only that subtree.
    for (int down = 0; down < depth && !level.empty(); ++down) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (const xcb_window_t window : level)
            cookies.push_back(xcb_query_tree(c, window));
        level.clear();
        for (const auto cookie : cookies) {
            Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, cookie, nullptr),
                                               &std::free);
            if (!tree)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            level.insert(level.end(), children,
                         children + xcb_query_tree_children_length(tree.get()));
        }
        // windows collects every level, not just the deepest one.
        windows.insert(windows.end(), level.begin(), level.end());
    }
    struct Asked {
        xcb_window_t window;
        std::array<xcb_get_property_cookie_t, 2> struts;
        xcb_get_window_attributes_cookie_t attributes;
    };
    std::vector<Asked> asked;
    // The lengths 12 and 4 count 32-bit units: the twelve values of the partial strut and the four
    // of the plain one.
    for (const xcb_window_t window : windows)
        asked.push_back({window,
                         {xcb_get_property(c, 0, window, struts[0], XCB_ATOM_CARDINAL, 0, 12),
                          xcb_get_property(c, 0, window, struts[1], XCB_ATOM_CARDINAL, 0, 4)},
                         xcb_get_window_attributes(c, window)});
    struct Found {
        WindowPlacement::Panel::Edge edge;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t corner;
    };
    std::vector<Found> found;
    for (const Asked& one : asked) {
        std::optional<WindowPlacement::Panel::Edge> edge;
        // Both replies are read even after an edge is found, so that each one is taken off the
        // connection and freed.
        for (const auto cookie : one.struts) {
            Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr),
                                                  &std::free);
            if (!edge)
                edge = edgeOf(reply.get());
        }
        Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, one.attributes, nullptr), &std::free);
        // Only viewable windows count, so a panel that is unmapped, or that sits under an unmapped
        // parent, is left out.
        if (edge && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            found.push_back({*edge, xcb_get_geometry(c, one.window),
                             xcb_translate_coordinates(c, one.window, root, 0, 0)});
    }
    std::vector<WindowPlacement::Panel> panels;
    for (const Found& one : found) {
        Owned<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, one.geometry, nullptr),
                                                 &std::free);
        Owned<xcb_translate_coordinates_reply_t> corner(
            xcb_translate_coordinates_reply(c, one.corner, nullptr), &std::free);
        // The rectangle uses the width and height without the border.
        if (geometry && corner)
            panels.push_back(
                {QRect(corner->dst_x, corner->dst_y, geometry->width, geometry->height), one.edge});
    }
    return panels;
}

} // namespace tavro
