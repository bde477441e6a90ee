// GIO first: its headers use the word "signals", which Qt defines as a macro.
#include <gio/gdesktopappinfo.h>

#include "desktop/X11Desktop.h"

#include "desktop/X11Panels.h"
#include "desktop/X11TextProperty.h"
#include "values/Utf8.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace tavro {

namespace {

// Null without a GUI application or when the platform is not X11, as the native interface is then
// absent; every look-up below checks for this and answers nothing.
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

Display* xlibDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The root of the first screen the server lists; 0 where the setup lists none.
xcb_window_t rootWindow(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.data ? it.data->root : xcb_window_t(0);
}

// The atoms this file asks about, interned once per connection: every request goes out before
// the first reply is read, so that the whole set costs one round trip.
struct Atoms {
    xcb_atom_t activeWindow;
    xcb_atom_t clientList;
    xcb_atom_t clientListStacking;
    xcb_atom_t pid;
    xcb_atom_t name;
    xcb_atom_t utf8String;
    xcb_atom_t windowType;
    xcb_atom_t dockType;
    xcb_atom_t desktopType;
    xcb_atom_t changeState;
    xcb_atom_t workArea;
    xcb_atom_t currentDesktop;
};

// The atoms are cached against the connection pointer: a call on another connection interns them
// afresh. An atom the server fails to intern is left as XCB_ATOM_NONE.
const Atoms& atoms(xcb_connection_t* c) {
    static xcb_connection_t* internedOn = nullptr;
    // Each field is filled by position from the `names` list below, so the two must keep the same
    // order and count.
    static Atoms interned{};
    if (internedOn == c)
        return interned;
    constexpr std::array<const char*, 12> names{"_NET_ACTIVE_WINDOW",
                                                "_NET_CLIENT_LIST",
                                                "_NET_CLIENT_LIST_STACKING",
                                                "_NET_WM_PID",
                                                "_NET_WM_NAME",
                                                "UTF8_STRING",
                                                "_NET_WM_WINDOW_TYPE",
                                                "_NET_WM_WINDOW_TYPE_DOCK",
                                                "_NET_WM_WINDOW_TYPE_DESKTOP",
                                                "WM_CHANGE_STATE",
                                                "_NET_WORKAREA",
                                                "_NET_CURRENT_DESKTOP"};
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    // Every intern request is sent before any reply is awaited, so twelve requests cost one round
    // trip.
    for (size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, names.size()> values{};
    for (size_t i = 0; i < names.size(); ++i) {
        // XCB replies are malloc'd, so std::free releases them; a null reply marks a failed
        // request.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, cookies[i], nullptr), &std::free);
        values[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // Copied by position into the struct's fields, which is why `names` must follow their order.
    interned = {values[0], values[1], values[2], values[3], values[4],  values[5],
                values[6], values[7], values[8], values[9], values[10], values[11]};
    internedOn = c;
    return interned;
}

// One round trip a call, not cached: used for atoms asked for rarely.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// Reads from offset 0 without deleting; `words` counts 32-bit units, so the default reads up to 16
// KiB and a longer value comes back cut short.
xcb_get_property_cookie_t ask(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                              xcb_atom_t type, uint32_t words = 4096) {
    return xcb_get_property(c, 0, window, name, type, 0, words);
}

PropertyReply answer(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    // Blocks until the reply arrives; a failed request gives a null reply.
    return PropertyReply(xcb_get_property_reply(c, cookie, nullptr), &std::free);
}

// Only 32-bit properties count. The value length is in bytes, so a list of three windows (12
// bytes) gives three entries.
std::vector<uint32_t> cardinals(const PropertyReply& reply) {
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(values, values + count);
}

// The first cardinal, widened so that it compares with the app's own process id.
std::optional<std::int64_t> pidOf(const PropertyReply& reply) {
    const auto values = cardinals(reply);
    if (values.empty())
        return std::nullopt;
    return std::int64_t(values[0]);
}

// Only 8-bit data; an empty value counts as none, so an empty _NET_WM_NAME lets WM_NAME answer
// instead.
std::optional<std::string> bytes(const PropertyReply& reply) {
    if (!reply || reply->format != 8)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    if (length <= 0)
        return std::nullopt;
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       size_t(length));
}

// WM_CLASS holds two NUL-terminated strings: instance, then class.
std::optional<std::pair<std::string, std::string>> classOf(const PropertyReply& reply) {
    // For "inst\0Cls\0" this gives "inst" and "Cls". Without a NUL the whole value is the instance
    // and the class stays empty.
    const auto value = bytes(reply);
    if (!value)
        return std::nullopt;
    const auto split = value->find('\0');
    std::string instance = value->substr(0, split);
    std::string windowClass;
    if (split != std::string::npos) {
        windowClass = value->substr(split + 1);
        if (auto end = windowClass.find('\0'); end != std::string::npos)
            windowClass.resize(end);
    }
    return std::make_pair(instance, windowClass);
}

// The two requests for a window's title: _NET_WM_NAME first, WM_NAME in whatever type it has.
struct TitleCookies {
    xcb_get_property_cookie_t netName;
    xcb_get_property_cookie_t name;
};

TitleCookies askTitle(xcb_connection_t* c, const Atoms& a, xcb_window_t window) {
    // _NET_WM_NAME is asked for as UTF8_STRING: a property of another type comes back with no
    // value, which bytes() treats as none.
    return {ask(c, window, a.name, a.utf8String),
            ask(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY)};
}

// The reply's own type goes to the decoder, so WM_NAME in STRING or another encoding is read
// accordingly.
std::optional<std::string> decoded(const Atoms& a, const PropertyReply& reply) {
    if (!reply || reply->format != 8)
        return std::nullopt;
    const auto value = bytes(reply);
    if (!value)
        return std::nullopt;
    return decodeTextProperty(xlibDisplay(), X11TextAtoms{a.utf8String, XCB_ATOM_STRING},
                              reply->type, reply->format, *value);
}

std::optional<std::string> answerTitle(xcb_connection_t* c, const Atoms& a, TitleCookies cookies) {
    // Both replies are collected before either is looked at, so the WM_NAME reply is not left
    // pending when _NET_WM_NAME suffices.
    const auto netName = answer(c, cookies.netName);
    const auto name = answer(c, cookies.name);
    if (auto title = decoded(a, netName))
        return title;
    return decoded(a, name);
}

// Only A–Z change; bytes above 127 are left alone, so UTF-8 text keeps its multibyte sequences.
std::string lowercaseASCII(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return text;
}

// Takes the reference it is given and releases it, so callers pass a new or freshly referenced
// object. "org.foo.App.desktop" becomes "org.foo.App", while an id that is only ".desktop" is kept
// whole. An entry missing its id or name gives nothing.
std::optional<DesktopEntry> entryFrom(GDesktopAppInfo* info) {
    if (!info)
        return std::nullopt;
    DesktopEntry entry;
    if (const char* id = g_app_info_get_id(G_APP_INFO(info))) {
        entry.id = id;
        constexpr std::string_view suffix = ".desktop";
        if (entry.id.size() > suffix.size() && entry.id.ends_with(suffix))
            entry.id.resize(entry.id.size() - suffix.size());
    }
    if (const char* name = g_app_info_get_name(G_APP_INFO(info)))
        entry.name = name;
    // Released only after the id and name strings, which belong to `info`, have been copied.
    g_object_unref(info);
    if (entry.id.empty() || entry.name.empty())
        return std::nullopt;
    return entry;
}

} // namespace

namespace {

// Tries the class, its lowercase form, the instance and its lowercase form as file ids: a class of
// "Firefox" tries "Firefox.desktop", then "firefox.desktop". Empty candidates are skipped.
std::optional<DesktopEntry> searchDesktopEntry(const std::string& instance,
                                               const std::string& windowClass) {
    for (const std::string& candidate :
         {windowClass, lowercaseASCII(windowClass), instance, lowercaseASCII(instance)}) {
        if (candidate.empty())
            continue;
        const std::string id = candidate + ".desktop";
        if (auto entry = entryFrom(g_desktop_app_info_new(id.c_str())))
            return entry;
    }
    // Entries that name the class they open their windows with.
    GList* all = g_app_info_get_all();
    std::optional<DesktopEntry> found;
    // Stops at the first usable match. A matching entry without an id or name does not count, so
    // the search goes on past it.
    for (GList* item = all; item && !found; item = item->next) {
        auto* info = G_DESKTOP_APP_INFO(item->data);
        const char* wmClass = g_desktop_app_info_get_startup_wm_class(info);
        if (wmClass && (windowClass == wmClass || instance == wmClass))
            found = entryFrom(G_DESKTOP_APP_INFO(g_object_ref(info)));
    }
    g_list_free_full(all, g_object_unref);
    return found;
}

using EntryCache = std::map<std::pair<std::string, std::string>, std::optional<DesktopEntry>>;

// Any change to the installed applications drops every cached answer, found or not.
void forgetEntries(GAppInfoMonitor*, gpointer cache) {
    static_cast<EntryCache*>(cache)->clear();
}

} // namespace

std::optional<DesktopEntry> desktopEntryForClass(const std::string& instance,
                                                 const std::string& windowClass) {
    // Reading every desktop entry takes far longer than the capture flow may wait before its
    // overlay shows: answers are kept until the installed entries change.
    static EntryCache cache;
    // Connected once, on the first call, through the static initialiser.
    static const bool watching = [] {
        g_signal_connect(g_app_info_monitor_get(), "changed", G_CALLBACK(forgetEntries), &cache);
        return true;
    }();
    (void)watching;
    const auto key = std::make_pair(instance, windowClass);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    // Absent answers are cached as well, so an unknown class is not searched for again until the
    // entries change.
    return cache[key] = searchDesktopEntry(instance, windowClass);
}

// One word is asked for; a window id of 0 means no window is active.
std::optional<std::uint32_t> X11Desktop::activeWindow() {
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    const auto values =
        cardinals(answer(c, ask(c, rootWindow(c), atoms(c).activeWindow, XCB_ATOM_WINDOW, 1)));
    if (values.empty() || values[0] == 0)
        return std::nullopt;
    return values[0];
}

std::optional<std::int64_t> X11Desktop::windowPID(std::uint32_t window) {
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    return pidOf(answer(c, ask(c, window, atoms(c).pid, XCB_ATOM_CARDINAL, 1)));
}

std::optional<std::pair<std::string, std::string>> X11Desktop::windowClass(std::uint32_t window) {
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    return classOf(answer(c, ask(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)));
}

std::optional<std::string> X11Desktop::windowTitle(std::uint32_t window) {
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    const Atoms& a = atoms(c);
    return answerTitle(c, a, askTitle(c, a, window));
}

std::optional<FrontWindow> X11Desktop::frontWindow() {
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    const Atoms& a = atoms(c);
    const xcb_window_t root = rootWindow(c);
    // Two round trips in all: the root's two lists, then every window's process and title.
    const auto activeCookie = ask(c, root, a.activeWindow, XCB_ATOM_WINDOW, 1);
    const auto stackingCookie = ask(c, root, a.clientListStacking, XCB_ATOM_WINDOW);
    const auto active = cardinals(answer(c, activeCookie));
    const auto stacking = cardinals(answer(c, stackingCookie));
    // Both replies have been read by now, so returning here leaves nothing pending.
    if (active.empty() || active[0] == 0)
        return std::nullopt;

    FrontWindow front;
    front.window = active[0];
    // Second round trip: the class and process of the active window, and the process and title of
    // every stacked window, are all requested before any reply is read.
    const auto classCookie = ask(c, front.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const auto pidCookie = ask(c, front.window, a.pid, XCB_ATOM_CARDINAL, 1);
    std::vector<xcb_get_property_cookie_t> pidCookies;
    std::vector<TitleCookies> titleCookies;
    for (const uint32_t window : stacking) {
        pidCookies.push_back(ask(c, window, a.pid, XCB_ATOM_CARDINAL, 1));
        titleCookies.push_back(askTitle(c, a, window));
    }
    if (auto classes = classOf(answer(c, classCookie))) {
        front.instance = std::move(classes->first);
        front.windowClass = std::move(classes->second);
    }
    // A process left unknown is 0, which makes the search below match nothing and leaves the title
    // absent.
    front.pid = pidOf(answer(c, pidCookie)).value_or(0);
    // Bottom to top: the front window is the last of the process's windows. Every reply is
    // collected, so that none is left waiting on the connection.
    std::optional<size_t> frontmostOfProcess;
    std::vector<std::optional<std::int64_t>> pids;
    for (const auto& cookie : pidCookies)
        pids.push_back(pidOf(answer(c, cookie)));
    // Walks from the top of the stack down. With stacking [A1, B, A2] and A2's process in front,
    // index 2 is chosen.
    for (size_t i = pids.size(); i-- > 0;)
        if (front.pid > 0 && pids[i] == front.pid) {
            frontmostOfProcess = i;
            break;
        }
    // Only the chosen window's title is read; the other replies are discarded by sequence number
    // so that they do not accumulate on the connection.
    for (size_t i = 0; i < titleCookies.size(); ++i) {
        if (frontmostOfProcess == i) {
            front.title = answerTitle(c, a, titleCookies[i]);
        } else {
            xcb_discard_reply(c, titleCookies[i].netName.sequence);
            xcb_discard_reply(c, titleCookies[i].name.sequence);
        }
    }
    return front;
}

// The desktop entry names the application where one is found; otherwise the class, or the instance
// when the class is empty, serves as both name and bundle id, and both stay empty when neither is
// known.
std::optional<FrontApplication> X11Desktop::frontmostApplication() {
    const auto window = frontWindow();
    if (!window)
        return std::nullopt;
    FrontApplication app;
    app.pid = window->pid;
    app.windowTitle = window->title;
    if (auto entry = desktopEntryForClass(window->instance, window->windowClass)) {
        app.name = entry->name;
        app.bundleID = entry->id;
    } else {
        const std::string& name =
            window->windowClass.empty() ? window->instance : window->windowClass;
        if (!name.empty()) {
            app.name = name;
            app.bundleID = name;
        }
    }
    return app;
}

// The first screen whose geometry holds the pointer, else the primary screen; nothing only when
// there is no screen at all.
std::optional<std::string> X11Desktop::displayUnderCursor() {
    const QPoint pointer = QCursor::pos();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(pointer))
            return toStdString(screen->name());
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return toStdString(primary->name());
    return std::nullopt;
}

namespace {

// Asks the window manager for something about `window`, as the window-manager hints have a client
// ask: a 32-bit message to the root window.
void askWindowManager(xcb_connection_t* c, std::uint32_t window, xcb_atom_t type,
                      const std::array<std::uint32_t, 5>& data) {
    // Sent to the root with the substructure masks so that the window manager, which listens
    // there, receives it; flushed so that it leaves at once.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(c, 0, rootWindow(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

} // namespace

void X11Desktop::activate(std::uint32_t window) {
    if (xcb_connection_t* c = connection())
        // From a pager: the window manager does not second-guess it.
        askWindowManager(c, window, atoms(c).activeWindow, {2, XCB_CURRENT_TIME, 0, 0, 0});
}

void X11Desktop::fillMonitor(std::uint32_t window, std::uint32_t monitor) {
    if (xcb_connection_t* c = connection())
        // Top, bottom, left and right edges all on the one monitor; from an application.
        askWindowManager(c, window, atom(c, "_NET_WM_FULLSCREEN_MONITORS"),
                         {monitor, monitor, monitor, monitor, 1});
}

// The geometry gives the window's own size, without any frame, and the translation its corner
// relative to the root. Both requests are sent before either reply is read, and either failing
// gives nothing.
std::optional<QRect> X11Desktop::placeInPixels(std::uint32_t window) {
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    const auto size = xcb_get_geometry(c, window);
    const auto corner = xcb_translate_coordinates(c, window, rootWindow(c), 0, 0);
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, size, nullptr), &std::free);
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
        xcb_translate_coordinates_reply(c, corner, nullptr), &std::free);
    if (!geometry || !at)
        return std::nullopt;
    return QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
}

void X11Desktop::focus(std::uint32_t window) {
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // A window closed or unmapped meanwhile refuses the focus; that error is no one's business.
    std::free(xcb_request_check(
        c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME)));
    activate(window);
}

// Climbs from each window to the child of the root that holds it. For a client W reparented into
// frame F, the first level finds F as W's parent and the second finds F's parent is the root, so F
// is listed. Windows more than eight levels down, and windows whose query fails, give no frame.
// Frames come out in the order found, not the order of `windows`.
std::vector<std::uint32_t> X11Desktop::topLevelFrames(const std::vector<std::uint32_t>& windows) {
    xcb_connection_t* c = connection();
    if (!c)
        return {};
    const xcb_window_t root = rootWindow(c);
    using TreeReply = std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)>;
    // One round trip per level of nesting, for all the windows at once.
    std::vector<std::uint32_t> current = windows;
    std::vector<std::uint32_t> frames;
    // One round trip per level, for every window still climbing.
    for (int depth = 0; depth < 8 && !current.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (const uint32_t window : current)
            cookies.push_back(xcb_query_tree(c, window));
        std::vector<std::uint32_t> parents;
        for (size_t i = 0; i < cookies.size(); ++i) {
            xcb_generic_error_t* error = nullptr;
            TreeReply tree(xcb_query_tree_reply(c, cookies[i], &error), &std::free);
            std::free(error);
            if (!tree)
                continue;
            if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
                frames.push_back(current[i]);
            else
                parents.push_back(tree->parent);
        }
        current = std::move(parents);
    }
    return frames;
}

// Every request goes out first, and each reply is read even after a viewable one is found, so none
// is left pending. Viewable means mapped with all its ancestors mapped; an empty list gives false.
bool X11Desktop::anyViewable(const std::vector<std::uint32_t>& windows) {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (const uint32_t window : windows)
        cookies.push_back(xcb_get_window_attributes(c, window));
    bool viewable = false;
    for (const auto& cookie : cookies) {
        // A frame the window manager destroyed meanwhile answers with an error, kept here.
        xcb_generic_error_t* error = nullptr;
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(c, cookie, &error), &std::free);
        std::free(error);
        viewable = viewable || (reply && reply->map_state == XCB_MAP_STATE_VIEWABLE);
    }
    return viewable;
}

// Windows of this process are skipped, along with any whose type list names a dock or the desktop.
// A window without _NET_WM_PID does not count as the app's own, so it is iconified too.
void X11Desktop::hideOtherApplications() {
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const Atoms& a = atoms(c);
    const xcb_window_t root = rootWindow(c);
    const auto ownPID = std::int64_t(QCoreApplication::applicationPid());
    // The ICCCM value of IconicState.
    constexpr uint32_t iconicState = 3;
    // The client list is read, then each client's process and type are requested together before
    // any reply is read.
    const auto clients = cardinals(answer(c, ask(c, root, a.clientList, XCB_ATOM_WINDOW)));
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    for (const uint32_t window : clients)
        cookies.emplace_back(ask(c, window, a.pid, XCB_ATOM_CARDINAL, 1),
                             ask(c, window, a.windowType, XCB_ATOM_ATOM));
    for (size_t i = 0; i < clients.size(); ++i) {
        const bool own = pidOf(answer(c, cookies[i].first)) == ownPID;
        const auto types = cardinals(answer(c, cookies[i].second));
        if (own || std::any_of(types.begin(), types.end(), [&](uint32_t type) {
                return type == a.dockType || type == a.desktopType;
            }))
            continue;
        // The ICCCM request to iconify a managed window.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = clients[i];
        event.type = a.changeState;
        event.data.data32[0] = iconicState;
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    // One flush sends every iconify request.
    xcb_flush(c);
}

bool X11Desktop::compositorRunning() {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // The screen number follows the last dot after the colon in DISPLAY: ":0.1" gives 1, while
    // ":0" and a host name with dots before the colon give 0.
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    if (auto dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        screen = display.mid(dot + 1).toInt();
    static xcb_connection_t* internedOn = nullptr;
    static xcb_atom_t selection = XCB_ATOM_NONE;
    // The selection atom is cached per connection, like the shared atoms.
    if (internedOn != c) {
        const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
        selection = atom(c, name.c_str());
        internedOn = c;
    }
    auto cookie = xcb_get_selection_owner(c, selection);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(c, cookie, nullptr), &std::free);
    // A failed reply counts as no compositor.
    return reply && reply->owner != XCB_NONE;
}

std::optional<QRect> X11Desktop::workArea(const QRect& screen) {
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    const Atoms& a = atoms(c);
    const xcb_window_t root = rootWindow(c);
    const auto areasCookie = ask(c, root, a.workArea, XCB_ATOM_CARDINAL);
    const auto currentCookie = ask(c, root, a.currentDesktop, XCB_ATOM_CARDINAL, 1);
    const auto areas = cardinals(answer(c, areasCookie));
    const auto current = cardinals(answer(c, currentCookie));
    // Four numbers a desktop.
    std::size_t desktop = current.empty() ? 0 : current[0];
    if (4 * desktop + 4 > areas.size())
        desktop = 0;
    if (areas.size() < 4)
        return std::nullopt;
    const std::uint32_t* area = areas.data() + 4 * desktop;
    const QRect rect{int(area[0]), int(area[1]), int(area[2]), int(area[3])};
    // An empty area counts as none stated.
    if (rect.isEmpty())
        return std::nullopt;
    return WindowPlacement::screenWorkArea(screen, rect, desktopPanels());
}

void X11Desktop::stickOnEveryDesktop(std::uint32_t window) {
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // Three round trips, one per atom, as these are interned on each call.
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    // Appended: Qt adds its own states to this property when it maps the window, keeping ours.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    // The value _NET_WM_DESKTOP uses for every desktop.
    const std::uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &everyDesktop);
    xcb_flush(c);
}

} // namespace tavro
