/*
 * Builds a private desktop for end-to-end tests and drives the app through it. The constructor
 * starts, in order, an X server, optional dummy monitors, a session D-Bus with the accessibility
 * bus, icewm and an xterm. The server must come first, because its display number feeds
 * environment(), which every later child and tool call receives. Each child is a BackgroundProcess
 * held in processes_ in start order. The destructor stops them in reverse, so the X server ends
 * last. Queries and input go through short-lived tools (xdotool, xprop, xrandr, xwininfo, an
 * accessibility helper script) run under `env -i`. Captures are read straight from the library's
 * store.
 */
#include "DesktopSession.h"

#include "WaitUntil.h"

#include "ProcessRunner.h"
#include "model/CaptureQuery.h"
#include "store/CaptureStore.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace tavro::test {

namespace {

// The char pointers point into the strings' own buffers and end with nullptr as execvpe expects.
// The strings must therefore outlive the exec, which is why the constructor copies argv and env
// into locals first.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Strips only trailing newlines and spaces, which is enough for single-line tool output such as a
// window id.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Runs a program with the session's environment and returns its output.
ProcessResult runWith(std::vector<std::string> argv, const std::vector<std::string>& env) {
    // `env -i` clears the inherited environment, so the tool sees only the session's entries. For
    // example, {"xprop","-root"} becomes /usr/bin/env -i PATH=… DISPLAY=:N … xprop -root.
    std::vector<std::string> command{"/usr/bin/env", "-i"};
    command.insert(command.end(), env.begin(), env.end());
    command.insert(command.end(), argv.begin(), argv.end());
    return ProcessRunner::run(command);
}

// An Xorg server of the dummy driver with one output for each monitor, on a root window that
// can hold them side by side: no configuration of the machine's own, and no input devices but
// the server's test ones (xdotool's).
std::vector<std::string> xorgWithOutputs(const fs::path& folder, size_t outputs) {
    std::ofstream(folder / "xorg.conf") << R"(Section "ServerFlags"
    Option "AutoAddDevices" "false"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
    Option "NumHeads" ")" << outputs << R"("
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    SubSection "Display"
        Virtual 5120 2048
    EndSubSection
EndSection
)";
    // An empty folder is passed as -configdir, so the server reads no configuration snippets from
    // anywhere else.
    fs::create_directories(folder / "xorg.conf.d");
    const auto in = [&](const char* name) {
        return (folder / name).string();
    };
    // The caller appends -nolisten tcp and -displayfd, the same as for Xvfb.
    return {TAVRO_E2E_XORG, "-config",      in("xorg.conf"), "-configdir", in("xorg.conf.d"),
            "-logfile",     in("xorg.log"), "-depth",        "24",         "-noreset",
            "-novtswitch",  "-sharevts"};
}

} // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::vector<std::string>& env, const fs::path& log) {
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = env;
    auto argp = pointers(args);
    auto envp = pointers(environment);
    // Both pointer arrays are built before fork, so the child only calls async-signal-safe
    // functions before exec.
    pid_ = fork();
    if (pid_ == 0) {
        // The child gets its own process group, so signals sent to the test's group do not reach
        // it.
        setpgid(0, 0);
        // The log is opened for append, so repeated starts that share a log (icewm's retries) keep
        // each attempt's output.
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0)
            dup2(in, 0);
        // Searches PATH for bare names like "icewm"; if exec fails, the child exits with 127
        // without running the parent's atexit handlers.
        execvpe(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
}

BackgroundProcess::~BackgroundProcess() {
    stop();
}

// With a 0 ms timeout the do-while still calls waitpid once, so this is a non-blocking poll that
// also reaps a finished child.
bool BackgroundProcess::running() {
    return !waitForExit(0ms).has_value();
}

// The status is cached once reaped, so later calls never call waitpid on a pid that may have been
// reused. A signal death is reported as 128 plus the signal, for example SIGTERM gives 143.
std::optional<int> BackgroundProcess::waitForExit(std::chrono::milliseconds timeout) {
    if (status_ || pid_ <= 0)
        return status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// Asks politely first and allows 3 s, then kills outright and allows 3 s more. Only the child's
// own pid is signalled, not its group.
void BackgroundProcess::stop() {
    if (pid_ <= 0 || status_)
        return;
    kill(pid_, SIGTERM);
    if (!waitForExit(3s)) {
        kill(pid_, SIGKILL);
        waitForExit(3s);
    }
}

void DesktopSession::stopDisplay() {
    // The X server is the first program the session started.
    processes_.front()->stop();
}

// A window mapped before the window manager runs is adopted without focus: wait for it. On a
// loaded machine icewm now and then exits while starting; it is started again then.
void DesktopSession::startWindowManager() {
    // All attempts share one log, so the error thrown at the end shows every attempt.
    const fs::path log = folder_.path() / "icewm.log";
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt adds a new entry to processes_. Failed ones stay in it, already stopped,
        // and stop() then does nothing for them.
        auto& icewm = *processes_.emplace_back(std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"icewm"}, environment(), log));
        const bool up = waitUntil(
            [&] {
                // Ends the wait early once icewm has exited, instead of waiting out the full 25 s.
                // The root property names a window once the window manager has claimed the screen.
                return !icewm.running() ||
                       runWith({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, environment())
                               .out.find("window id") != std::string::npos;
            },
            25s);
        // Checks `running` again because the wait also ends true when icewm exits.
        if (up && icewm.running())
            return;
        icewm.stop();
    }
    std::ifstream file(log);
    const std::string output((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    throw std::runtime_error("the window manager did not come up: " + output);
}

// A bus of the session's own that can start only the accessibility bus: the app publishes its
// controls there, and nothing else the desktop offers (a keyring, a tray host) starts behind a
// test's back. The accessibility bus is started before the app, which looks for it once.
void DesktopSession::startSessionBus() {
    const fs::path folder = folder_.path() / "session-bus";
    fs::create_directories(folder / "services");
    // This service file is the only one in the bus's service folder, so org.a11y.Bus is the only
    // name the bus can start on demand.
    std::ofstream(folder / "services/org.a11y.Bus.service")
        << "[D-BUS Service]\nName=org.a11y.Bus\nExec=" TAVRO_E2E_ATSPI_BUS_LAUNCHER "\n";
    const fs::path socket = folder / "socket";
    std::ofstream(folder / "session.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n  <listen>unix:path="
        << socket.string() << "</listen>\n  <auth>EXTERNAL</auth>\n  <servicedir>"
        << (folder / "services").string()
        << "</servicedir>\n  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n"
           "</busconfig>\n";
    // Set before the daemon and the dbus-send below start, because environment() passes it as
    // DBUS_SESSION_BUS_ADDRESS.
    bus_ = "unix:path=" + socket.string();
    processes_.push_back(std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"dbus-daemon", "--nofork", "--nopidfile",
                                 "--config-file=" + (folder / "session.conf").string()},
        environment(), folder_.path() / "dbus.log"));
    // The socket file appears once the daemon listens; clients started before that would fail to
    // connect.
    if (!waitUntil([&] { return fs::exists(socket); }, 10s))
        throw std::runtime_error("the session bus did not come up");
    // Calling a method on org.a11y.Bus makes the daemon start it from the service file, so the
    // accessibility bus is running before the app starts.
    const auto started = runWith({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                  "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                                 environment());
    if (started.exitCode != 0)
        throw std::runtime_error("the accessibility bus did not start: " + started.err);
}

void DesktopSession::useSessionBus(const std::string& address) {
    bus_ = address;
    // That bus outlives this session. An accessibility bus an earlier session started on it
    // lives in that session's folder, and one started without a display or a runtime folder
    // takes the one socket every such bus on the machine shares, so another test program's
    // lookups would read this one's. It is ended, and started again here.
    const auto ask = [&](const std::vector<std::string>& call) {
        std::vector<std::string> argv{"dbus-send", "--session", "--print-reply",
                                      "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus"};
        argv.insert(argv.end(), call.begin(), call.end());
        return runWith(argv, environment());
    };
    // Reply text holds "uint32 <pid>". If nothing owns the name, the call fails and no process is
    // signalled.
    const ProcessResult owner =
        ask({"org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.a11y.Bus"});
    unsigned pid = 0;
    if (const auto at = owner.out.find("uint32 ");
        owner.exitCode == 0 && at != std::string::npos &&
        std::sscanf(owner.out.c_str() + at, "uint32 %u", &pid) == 1 && pid > 0) {
        ::kill(pid_t(pid), SIGTERM);
        // Waits until the name is free, so that the GetAddress call below starts a fresh bus
        // instead of reaching the one being stopped. The result is ignored; after 10 s the code
        // goes on anyway.
        waitUntil(
            [&] {
                return ask({"org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"})
                           .out.find("boolean false") != std::string::npos;
            },
            10s);
    }
    // Services the bus starts from now on get this session's DISPLAY and runtime folder, so the
    // restarted accessibility bus puts its socket there.
    ask({"org.freedesktop.DBus.UpdateActivationEnvironment",
         "dict:string:string:DISPLAY," + display_ + ",XDG_RUNTIME_DIR," + runtime_.string()});
    const auto started = runWith({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                  "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                                 environment());
    if (started.exitCode != 0)
        throw std::runtime_error("the accessibility bus did not start: " + started.err);
}

DesktopSession::DesktopSession(const std::string& screen, const std::vector<Monitor>& monitors)
    : monitors_(monitors) {
    home_ = folder_.path() / "home";
    runtime_ = folder_.path() / "runtime";
    library_ = folder_.path() / "library";
    fs::create_directories(home_ / ".config");
    fs::create_directories(home_ / ".local/share");
    fs::create_directories(runtime_);
    // Owner-only access, which the XDG spec requires of XDG_RUNTIME_DIR.
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);

    // The server picks a free display and writes its number to the pipe.
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // Xvfb uses `screen` as its geometry. With monitors, the dummy Xorg server replaces it and
    // `screen` is unused.
    std::vector<std::string> server{"Xvfb", "-screen", "0", screen};
    if (!monitors.empty())
        server = xorgWithOutputs(folder_.path(), monitors.size());
    server.insert(server.end(), {"-nolisten", "tcp", "-displayfd", std::to_string(fds[1])});
    // The server gets only PATH: it needs no display or bus of its own.
    processes_.push_back(std::make_unique<BackgroundProcess>(
        server, std::vector<std::string>{"PATH=/usr/bin:/bin"}, folder_.path() / "xserver.log"));
    // The parent's write end is closed, so if the server dies before writing, read() sees
    // end-of-file instead of blocking forever.
    close(fds[1]);
    std::string number;
    char ch;
    // -displayfd writes the number and a newline. For example, "7\n" gives display ":7".
    while (read(fds[0], &ch, 1) == 1 && ch != '\n')
        number += ch;
    close(fds[0]);
    if (number.empty())
        throw std::runtime_error("the X server did not start: " + server.front());
    display_ = ":" + number;
    // Monitors are switched on one at a time, each waited on, before any client starts, so windows
    // place themselves on the final layout.
    for (size_t i = 0; i < monitors.size(); ++i)
        if (!switchMonitor(i, true))
            throw std::runtime_error("monitor " + std::to_string(i) + " did not come up");

    startSessionBus();
    startWindowManager();
    processes_.push_back(std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"xterm", "-geometry", "80x24+40+40", "-title", "shell"},
        environment(), folder_.path() / "xterm.log"));
    if (!waitUntil(
            [&] {
                // Picks up the xterm's window id, which focusXterm() uses later.
                auto found = windowsNamed("^shell$");
                if (found.empty())
                    return false;
                xterm_ = found.front();
                if (activeWindow() == xterm_)
                    return true;
                // On a loaded machine the focus can go astray at start; ask for it.
                xdotool({"windowactivate", xterm_});
                return false;
            },
            30s))
        throw std::runtime_error("the xterm did not come up");
}

// Gives {x, y, width, height} with monitors side by side from x = 0 in list order. For example,
// with widths 1920 and 2560, index 1 gives {1920, 0, 2560, height}. at() throws on a bad index.
std::array<int, 4> DesktopSession::monitorFrame(size_t index) const {
    int x = 0;
    for (size_t i = 0; i < index; ++i)
        x += monitors_.at(i).width;
    return {x, 0, monitors_.at(index).width, monitors_.at(index).height};
}

bool DesktopSession::switchMonitor(size_t index, bool on) const {
    // The dummy driver's outputs are named DUMMY0, DUMMY1, … in monitor order.
    const std::string output = "DUMMY" + std::to_string(index);
    const auto [x, y, width, height] = monitorFrame(index);
    const std::string mode = std::to_string(width) + "x" + std::to_string(height);
    // xrandr's --pos takes "XxY", for example "1920x0".
    const std::string at = std::to_string(x) + "x" + std::to_string(y);
    // Outputs after the first come up without modes of their own.
    runWith({"xrandr", "--addmode", output, mode}, environment());
    std::vector<std::string> argv{"xrandr", "--output", output, "--off"};
    if (on)
        argv = {"xrandr", "--output", output, "--mode", mode, "--pos", at};
    if (on && index == 0)
        argv.push_back("--primary");
    // Each line of `xrandr --listmonitors` ends with the output's name, so the check is for "
    // DUMMYn" followed by a newline.
    const auto listed = [&] {
        const std::string monitors = runWith({"xrandr", "--listmonitors"}, environment()).out;
        return monitors.find(" " + output + "\n") != std::string::npos;
    };
    // Success needs both a clean xrandr exit and the monitor list showing the new state within 5
    // s. Turning a monitor off waits for its name to disappear.
    return runWith(argv, environment()).exitCode == 0 &&
           waitUntil([&] { return listed() == on; }, 5s);
}

// Every output goes off in one xrandr call and back on in a second, so the app sees all screens
// leave and return together. Unlike switchMonitor, this does not wait for the monitor list.
bool DesktopSession::switchMonitorsOffAndOn() const {
    std::vector<std::string> off{"xrandr"}, on{"xrandr"};
    for (size_t i = 0; i < monitors_.size(); ++i) {
        const auto [x, y, width, height] = monitorFrame(i);
        const std::string output = "DUMMY" + std::to_string(i);
        off.insert(off.end(), {"--output", output, "--off"});
        on.insert(on.end(), {"--output", output, "--mode",
                             std::to_string(width) + "x" + std::to_string(height), "--pos",
                             std::to_string(x) + "x0"});
        if (i == 0)
            on.push_back("--primary");
    }
    return runWith(off, environment()).exitCode == 0 && runWith(on, environment()).exitCode == 0;
}

// Pops from the back, so processes stop in reverse start order: the app and clients first, the X
// server (first in the list) last.
DesktopSession::~DesktopSession() {
    while (!processes_.empty())
        processes_.pop_back();
}

std::vector<std::string> DesktopSession::environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env{
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "DISPLAY=" + display_,
        "HOME=" + home_.string(),
        "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
        "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
        "XDG_CACHE_HOME=" + (home_ / ".cache").string(),
        "XDG_RUNTIME_DIR=" + runtime_.string(),
        "TAVRO_HOME=" + library_.string(),
        "QT_QPA_PLATFORM=xcb",
        "LANG=C.UTF-8",
        "DBUS_SESSION_BUS_ADDRESS=" + bus_,
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
    };
    // One entry for all monitors, joined by ';'. For example, two monitors give
    // QT_SCREEN_SCALE_FACTORS=DUMMY0=<scale>;DUMMY1=<scale>.
    std::string scales;
    for (size_t i = 0; i < monitors_.size(); ++i)
        scales += (i ? ";DUMMY" : "QT_SCREEN_SCALE_FACTORS=DUMMY") + std::to_string(i) + "=" +
                  std::to_string(monitors_[i].scale);
    if (!scales.empty())
        env.push_back(scales);
    // "NAME=value" replaces NAME and a bare "NAME" removes it. The match includes the '=', so
    // removing LANG leaves LANGUAGE alone.
    for (const std::string& entry : extra) {
        const auto equals = entry.find('=');
        const std::string name =
            equals == std::string::npos ? entry + "=" : entry.substr(0, equals + 1);
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
        if (equals != std::string::npos)
            env.push_back(entry);
    }
    return env;
}

// The returned reference stays valid while the session lives: the process is held by unique_ptr,
// so growing processes_ does not move it.
BackgroundProcess& DesktopSession::launchTavro(const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& extraEnv) {
    std::vector<std::string> argv{TAVRO_APP};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    processes_.push_back(std::make_unique<BackgroundProcess>(argv, environment(extraEnv),
                                                             folder_.path() / "tavro.log"));
    return *processes_.back();
}

// Blocks until the app exits and gives only its exit code; output is not logged.
int DesktopSession::runTavro(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& extraEnv) {
    std::vector<std::string> argv{TAVRO_APP};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runWith(argv, environment(extraEnv)).exitCode;
}

std::string DesktopSession::xdotool(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runWith(argv, environment()).out;
}

// xdotool prints one window id per line; empty lines are skipped. The pattern is a regular
// expression on window names, so "" matches every visible window.
std::vector<std::string> DesktopSession::windowsNamed(const std::string& pattern) const {
    std::vector<std::string> windows;
    const std::string out = xdotool({"search", "--onlyvisible", "--name", pattern});
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        if (end > start)
            windows.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return windows;
}

bool DesktopSession::waitForWindow(const std::string& pattern,
                                   std::chrono::milliseconds timeout) const {
    return waitUntil([&] { return !windowsNamed(pattern).empty(); }, timeout);
}

std::string DesktopSession::activeWindow() const {
    return trimmed(xdotool({"getactivewindow"}));
}

std::string DesktopSession::activeWindowName() const {
    return trimmed(xdotool({"getactivewindow", "getwindowname"}));
}

// Opens and closes its own connection on each call, so a probe never holds a grab past its return.
bool DesktopSession::keyboardGrabbed() const {
    Display* display = XOpenDisplay(display_.c_str());
    if (!display)
        return false;
    // Another client's grab makes ours fail with AlreadyGrabbed; ours is released at once (the
    // overlay retries its own grab, so probing while it starts does not keep it out).
    const int status = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (status == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    XCloseDisplay(display);
    return status == AlreadyGrabbed;
}

bool DesktopSession::waitForKeyboardGrab(std::chrono::milliseconds timeout) const {
    return waitUntil([&] { return keyboardGrabbed(); }, timeout);
}

// Compares the start of the focused window's id with `window`; an empty `window` never matches.
bool DesktopSession::waitForFocus(const std::string& window,
                                  std::chrono::milliseconds timeout) const {
    return waitUntil(
        [&] {
            const std::string focus = trimmed(xdotool({"getwindowfocus"}));
            return !window.empty() && focus.substr(0, window.size()) == window;
        },
        timeout);
}

void DesktopSession::focusXterm() const {
    activate(xterm_);
}

// Up to four requests, each given 3 s to take effect.
bool DesktopSession::activate(const std::string& window) const {
    // A window the window manager has not taken in yet misses the request, and xdotool's own
    // wait would then run out without asking again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        xdotool({"windowactivate", window});
        if (waitUntil([&] { return activeWindow() == window; }, std::chrono::seconds(3)))
            return true;
    }
    return false;
}

bool DesktopSession::focusXtermOnceTheBoardIsUp() const {
    if (!waitForWindow("^Tavro$"))
        return false;
    const auto board = windowsNamed("^Tavro$");
    if (board.empty())
        return false;
    // The window manager gives a newly mapped board the focus, and under load it may do so after
    // the xterm has taken it; the focus counts only once it stays with the xterm.
    waitUntil([&] { return activeWindow() == board.front(); }, std::chrono::seconds(5));
    const auto xtermInFront = [&] {
        return activeWindow() == xterm_;
    };
    // The xterm counts as focused only if it is active and stays active for a full second, tried
    // up to three times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        focusXterm();
        if (waitUntil(xtermInFront, std::chrono::seconds(5)) &&
            holdsFor(xtermInFront, std::chrono::seconds(1)))
            return true;
    }
    return false;
}

// Fullscreen uses its own atom. Maximising is checked through MAXIMIZED_VERT, one of the two atoms
// a maximised window carries.
bool DesktopSession::fill(const std::string& window, const std::string& state, bool on) const {
    // The window manager's own keys, which toggle the state of the window in front.
    const bool maximised = state == "MAXIMIZED";
    const std::string said = maximised ? "MAXIMIZED_VERT" : state;
    // The key is sent only when the state differs and the window came to the front, because the
    // key acts on the front window.
    if (hasState(window, said) != on && activate(window))
        key(maximised ? "alt+F10" : "alt+F11");
    return waitUntil([&] { return hasState(window, said) == on; }, 5s);
}

// Newlines become commas so that the last atom also ends in ','. The trailing ',' keeps MAXIMIZED
// from matching MAXIMIZED_VERT.
bool DesktopSession::hasState(const std::string& window, const std::string& state) const {
    // "_NET_WM_STATE(ATOM) = _NET_WM_STATE_FOCUSED, _NET_WM_STATE_FULLSCREEN"
    std::string out = runWith({"xprop", "-id", window, "_NET_WM_STATE"}, environment()).out;
    std::replace(out.begin(), out.end(), '\n', ',');
    return out.find("_NET_WM_STATE_" + state + ",") != std::string::npos;
}

bool DesktopSession::minimise(const std::string& window) const {
    // Asked again for the same reason as in activate().
    const auto gone = [&] {
        const auto shown = windowsNamed("");
        return std::find(shown.begin(), shown.end(), window) == shown.end();
    };
    for (int attempt = 0; attempt < 4; ++attempt) {
        xdotool({"windowminimize", window});
        if (waitUntil(gone, std::chrono::seconds(3)))
            return true;
    }
    return false;
}

std::optional<std::array<int, 4>> DesktopSession::windowFrame(const std::string& window) const {
    // "Position: 100,120 (screen: 0)" and "Geometry: 600x400".
    const std::string out = xdotool({"getwindowgeometry", window});
    const auto at = out.find("Position: ");
    const auto size = out.find("Geometry: ");
    // Gives {x, y, width, height}, or nullopt unless both lines parse.
    std::array<int, 4> frame{};
    if (at == std::string::npos || size == std::string::npos ||
        std::sscanf(out.c_str() + at, "Position: %d,%d", &frame[0], &frame[1]) != 2 ||
        std::sscanf(out.c_str() + size, "Geometry: %dx%d", &frame[2], &frame[3]) != 2)
        return std::nullopt;
    return frame;
}

std::optional<std::array<int, 4>> DesktopSession::outerFrame(const std::string& window) const {
    auto frame = windowFrame(window);
    // "_NET_FRAME_EXTENTS(CARDINAL) = 5, 5, 24, 5": left, right, top, bottom.
    const std::string out =
        runWith({"xprop", "-id", window, "_NET_FRAME_EXTENTS"}, environment()).out;
    int left = 0, right = 0, top = 0, bottom = 0;
    const auto at = out.find(" = ");
    // With no extents property, the inner frame is returned unchanged. For example,
    // {100,120,600,400} with extents 5,5,24,5 becomes {95,96,610,429}.
    if (frame && at != std::string::npos &&
        std::sscanf(out.c_str() + at, " = %d, %d, %d, %d", &left, &right, &top, &bottom) == 4)
        *frame = {(*frame)[0] - left, (*frame)[1] - top, (*frame)[2] + left + right,
                  (*frame)[3] + top + bottom};
    return frame;
}

std::optional<std::array<int, 2>> DesktopSession::shownSize(const std::string& window) const {
    // "Window shape extents:  920x1088+0+0", or "No window shape defined": the whole frame shows.
    const std::string out = runWith({"xwininfo", "-shape", "-id", window}, environment()).out;
    std::array<int, 2> size{};
    const auto at = out.find("Window shape extents: ");
    if (at != std::string::npos &&
        std::sscanf(out.c_str() + at, "Window shape extents: %dx%d", &size[0], &size[1]) == 2)
        return size;
    const auto frame = windowFrame(window);
    // Falls back to the frame size only when xwininfo says there is no shape; any other output
    // gives nullopt.
    if (!frame || out.find("No window shape defined") == std::string::npos)
        return std::nullopt;
    return std::array<int, 2>{(*frame)[2], (*frame)[3]};
}

void DesktopSession::drag(int fromX, int fromY, int toX, int toY) const {
    // The pauses let the app see a press, a move and a release as a user makes them: a drag
    // that lands in one burst is coalesced into a click.
    xdotool({"mousemove", std::to_string(fromX), std::to_string(fromY), "mousedown", "1"});
    std::this_thread::sleep_for(100ms);
    // The midpoint step gives the app a move between press and release. For example, from (0,0) to
    // (100,40), it passes through (50,20).
    xdotool({"mousemove", std::to_string((fromX + toX) / 2), std::to_string((fromY + toY) / 2)});
    std::this_thread::sleep_for(100ms);
    xdotool({"mousemove", std::to_string(toX), std::to_string(toY)});
    std::this_thread::sleep_for(100ms);
    xdotool({"mouseup", "1"});
}

void DesktopSession::key(const std::string& keys) const {
    xdotool({"key", keys});
}

void DesktopSession::type(const std::string& text) const {
    // Waits 20 ms between keystrokes.
    xdotool({"type", "--delay", "20", text});
}

void DesktopSession::screenshot(const std::string& name) const {
    const fs::path folder = TAVRO_E2E_SCREENSHOTS;
    fs::create_directories(folder);
    // Only the record of the look waits on time: no test asserts on a screenshot, and a
    // window has no signal for "painted" that xdotool can see.
    std::this_thread::sleep_for(300ms);
    // Captures the whole root window, so every monitor is in the file.
    runWith({"import", "-window", "root", (folder / (name + ".png")).string()}, environment());
}

namespace {

std::optional<Control> lookUp(const DesktopSession& session, bool focus, const std::string& window,
                              const std::string& role, const std::string& name) {
    // The helper script is run with the session's environment, so it reaches the same
    // accessibility bus as the app.
    std::vector<std::string> command{TAVRO_E2E_PYTHON, TAVRO_E2E_ACCESSIBLE};
    if (focus)
        command.emplace_back("--focus");
    command.insert(command.end(), {window, role, name});
    const ProcessResult found = runWith(command, session.environment());
    Control control;
    int focused = 0;
    // The helper prints "x y width height focused". Anything else, or a failing exit, gives
    // nullopt.
    if (found.exitCode != 0 ||
        std::sscanf(found.out.c_str(), "%d %d %d %d %d", &control.x, &control.y, &control.width,
                    &control.height, &focused) != 5)
        return std::nullopt;
    control.focused = focused != 0;
    return control;
}

} // namespace

std::optional<Control> DesktopSession::control(const std::string& window, const std::string& role,
                                               const std::string& name) const {
    return lookUp(*this, false, window, role, name);
}

std::optional<std::string> DesktopSession::controlText(const std::string& window,
                                                       const std::string& role,
                                                       const std::string& name) const {
    // Gives the helper's output as printed, with no trimming.
    const ProcessResult found = runWith(
        {TAVRO_E2E_PYTHON, TAVRO_E2E_ACCESSIBLE, "--text", window, role, name}, environment());
    if (found.exitCode != 0)
        return std::nullopt;
    return found.out;
}

std::optional<Control> DesktopSession::waitForControl(const std::string& window,
                                                      const std::string& role,
                                                      const std::string& name,
                                                      std::chrono::milliseconds timeout) const {
    std::optional<Control> found;
    // Keeps the last lookup, so a timeout gives nullopt and a hit gives the control as it was
    // found.
    waitUntil([&] { return (found = control(window, role, name)).has_value(); }, timeout);
    return found;
}

bool DesktopSession::clickControl(const std::string& window, const std::string& role,
                                  const std::string& name,
                                  std::chrono::milliseconds timeout) const {
    // Read until two reads agree: a window the window manager is still placing reports where it
    // was asked to be, and a click there can miss the control.
    std::optional<Control> found;
    const bool settled = waitUntil(
        [&] {
            // The first read has no earlier one to agree with, so at least two lookups are made.
            const std::optional<Control> last = std::exchange(found, control(window, role, name));
            return found && last && found->x == last->x && found->y == last->y &&
                   found->width == last->width && found->height == last->height;
        },
        timeout);
    if (!settled)
        return false;
    // Clicks the centre. For example, {100,200,80,30} clicks at (140,215).
    xdotool({"mousemove", std::to_string(found->x + found->width / 2),
             std::to_string(found->y + found->height / 2), "click", "1"});
    return true;
}

bool DesktopSession::focusControl(const std::string& window, const std::string& role,
                                  const std::string& name,
                                  std::chrono::milliseconds timeout) const {
    return waitUntil(
        [&] {
            // Asked again until it holds: a control that shows is not always ready to take it.
            const std::optional<Control> found = lookUp(*this, true, window, role, name);
            // Each round requests focus through the helper, then allows up to 1 s for the control
            // to report focused.
            return found && (found->focused || waitForControlFocus(window, role, name, 1s));
        },
        timeout);
}

bool DesktopSession::waitForControlFocus(const std::string& window, const std::string& role,
                                         const std::string& name,
                                         std::chrono::milliseconds timeout) const {
    return waitUntil(
        [&] {
            const std::optional<Control> found = control(window, role, name);
            return found && found->focused;
        },
        timeout);
}

std::optional<std::string> DesktopSession::windowRole(const std::string& window) const {
    const ProcessResult found =
        runWith({TAVRO_E2E_PYTHON, TAVRO_E2E_ACCESSIBLE, "--role", window}, environment());
    if (found.exitCode != 0)
        return std::nullopt;
    std::string role = found.out;
    while (!role.empty() && std::isspace(static_cast<unsigned char>(role.back())))
        role.pop_back();
    return role;
}

void DesktopSession::completeOnboarding() const {
    const fs::path file = home_ / ".config/tavro/Tavro.conf";
    fs::create_directories(file.parent_path());
    // Overwrites any existing file, so only these two keys are set.
    std::ofstream(file) << "[General]\nonboarding.completed=true\n"
                           "migration.importedLegacyDefaults=true\n";
}

bool DesktopSession::waitUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds timeout) {
    return test::waitUntil(condition, timeout);
}

std::vector<Capture> DesktopSession::storedCaptures() const {
    CaptureStore store(database(), std::make_shared<NullStoreChangeNotifier>());
    CaptureQuery everything;
    everything.limit = -1;
    return store.captures(everything);
}

std::optional<Capture> DesktopSession::waitForOneCapture(std::chrono::milliseconds timeout) const {
    std::vector<Capture> captures;
    // Needs exactly one capture: a second one arriving also keeps the wait going until timeout.
    if (!waitUntil([&] { return (captures = storedCaptures()).size() == 1; }, timeout))
        return std::nullopt;
    return captures.front();
}

std::optional<std::string> DesktopSession::openSettingsFromBoard() const {
    const std::vector<std::string> boards = windowsNamed("^Tavro$");
    if (boards.empty())
        return std::nullopt;
    activate(boards.front());
    // Sent to the board just activated, so the shortcut reaches the board.
    key("ctrl+comma");
    if (!waitForWindow("^Tavro Settings$"))
        return std::nullopt;
    const std::string settings = windowsNamed("^Tavro Settings$").front();
    if (!activate(settings) || !waitForFocus(settings))
        return std::nullopt;
    return settings;
}

bool DesktopSession::startRegionCapture() {
    completeOnboarding();
    launchTavro();
    // Each step runs only if the one before it succeeded. The board has to close and a keyboard
    // grab has to appear before the region overlay counts as up.
    return focusXtermOnceTheBoardIsUp() && runTavro({"--capture-region"}) == 0 &&
           waitUntil([&] { return windowsNamed("^Tavro$").empty(); }, 5s) && waitForKeyboardGrab();
}

std::optional<std::array<int, 4>> DesktopSession::openMarkupEditorFromNoteBox() const {
    if (!waitForWindow("^Tavro Note$"))
        return std::nullopt;
    const auto boxes = windowsNamed("^Tavro Note$");
    if (boxes.empty() || !waitForFocus(boxes.front()))
        return std::nullopt;
    const auto box = windowFrame(boxes.front());
    if (!box)
        return std::nullopt;
    // Clicks the box's horizontal centre, 60 px below its top. For example, a box at
    // {200,100,400,300} is clicked at (400,160).
    xdotool({"mousemove", std::to_string((*box)[0] + (*box)[2] / 2), std::to_string((*box)[1] + 60),
             "click", "1"});
    if (!waitForWindow("^Mark up screenshot$", 10s))
        return std::nullopt;
    const auto editors = windowsNamed("^Mark up screenshot$");
    if (editors.empty() || !waitForFocus(editors.front()))
        return std::nullopt;
    return windowFrame(editors.front());
}

// True only if the condition never turned false during the span. A single false reading ends the
// check early with false.
bool DesktopSession::holdsFor(const std::function<bool()>& condition,
                              std::chrono::milliseconds span) {
    return !waitUntil([&] { return !condition(); }, span);
}

} // namespace tavro::test
