/*
 * Chooses the Qt platform and checks for an X display using only the environment and a probe. A
 * QT_QPA_PLATFORM other than xcb is left alone. A DISPLAY that answers gets xcb, unless a platform
 * is already set. Every other case gives a message for the user.
 */
#include "desktop/DisplaySession.h"

#include <xcb/xcb.h>

namespace tavro {

DisplaySessionChoice
chooseDisplaySession(const std::function<std::optional<std::string>(const char*)>& environment,
                     const std::function<bool(const std::string& display)>& answers) {
    // A variable set to the empty string counts as unset.
    auto set = [&](const char* name) -> std::optional<std::string> {
        auto value = environment(name);
        if (!value || value->empty())
            return std::nullopt;
        return value;
    };
    // Another platform (offscreen, for one) is the caller's choice and needs no display.
    const auto platform = set("QT_QPA_PLATFORM");
    if (platform && *platform != "xcb")
        return {};
    if (const auto display = set("DISPLAY")) {
        if (!answers(*display))
            return {std::nullopt, "Tavro cannot reach the display " + *display +
                                      " that DISPLAY names: start it in a running X11 session."};
        // Asks for xcb only when QT_QPA_PLATFORM is unset, since a set one can only be xcb at this
        // point.
        return {platform ? std::nullopt : std::optional<std::string>("xcb"), std::nullopt};
    }
    if (set("WAYLAND_DISPLAY"))
        return {std::nullopt, "Tavro needs X11: start it in an X11 session, or under Wayland "
                              "with XWayland running (DISPLAY is not set)."};
    return {std::nullopt,
            "Tavro needs a display: start it in an X11 session (DISPLAY is not set)."};
}

bool xDisplayAnswers(const std::string& display) {
    // xcb_connect returns a connection even when it fails, so it is always disconnected.
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool answered = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answered;
}

} // namespace tavro
