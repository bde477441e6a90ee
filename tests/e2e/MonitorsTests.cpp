// The real program on a desktop of two monitors of different sizes and scales, one of which is
// switched off while the app's windows are on it, as a laptop leaving its dock does.
#include "DesktopSession.h"

#include "TempLibrary.h"
#include "model/Paths.h"
#include "model/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavro::test::DesktopSession;
using tavro::test::Monitor;

TEST(MonitorsTest, TheBoardTheNoteBoxAndTheEditorShowWholeOnTheirMonitorAndComeBackWhenItGoes) {
    // The monitor that stays, then the one that goes, and the least the board and the editor are
    // on the first. 1600 by 1200 at scale 2 is a small screen of 800 by 600; 1920 by 1200 at
    // scale 2 is smaller than the board's smallest size, 1280 by 800 at scale 2 than the editor's.
    // Before them, the least the editor is on the second, whole under the first's taskbar.
    struct Case {
        std::vector<Monitor> monitors;
        std::array<int, 2> editorThere, board, editor;
    };
    const Case cases[] = {
        {{{1280, 800, 1}, {1600, 1200, 2}}, {790, 580}, {1010, 620}, {640, 480}},
        {{{1920, 1200, 2}, {1600, 1200, 1}}, {640, 480}, {900, 540}, {640, 480}},
        {{{1280, 800, 2}, {1600, 1200, 1}}, {640, 480}, {600, 360}, {600, 360}},
    };
    for (const auto& [monitors, editorThere, board, editor] : cases) {
        const std::string name =
            std::to_string(monitors[0].width) + "-scale" + std::to_string(int(monitors[0].scale));
        SCOPED_TRACE(name);
        DesktopSession session({}, monitors);
        // The one window titled `title` shows whole on monitor `index` within seconds, title bar
        // included, at least `points` wide and high at its scale, its shape cut to none of it: a
        // window handed from a screen of another scale keeps its pixels, and its shape, until
        // given them again.
        const auto wholeOn = [&](const std::string& title, size_t index,
                                 std::array<int, 2> points) {
            const auto [x, y, width, height] = session.monitorFrame(index);
            const double scale = monitors[index].scale;
            return DesktopSession::waitUntil(
                [&] {
                    const auto windows = session.windowsNamed("^" + title + "$");
                    const auto frame =
                        windows.size() == 1 ? session.windowFrame(windows[0]) : std::nullopt;
                    const auto shown = frame ? session.shownSize(windows[0]) : std::nullopt;
                    const auto outer = shown ? session.outerFrame(windows[0]) : std::nullopt;
                    if (!outer)
                        return false;
                    const auto [left, top, wide, high] = *outer;
                    const int innerWide = (*frame)[2], innerHigh = (*frame)[3];
                    return left >= x && top >= y && left + wide <= x + width &&
                           top + high <= y + height && innerWide >= points[0] * scale &&
                           innerHigh >= points[1] * scale &&
                           *shown == std::array<int, 2>{innerWide, innerHigh};
                },
                10s);
        };
        const int second = session.monitorFrame(1)[0];
        session.completeOnboarding();
        session.launchTavro();
        EXPECT_TRUE(wholeOn("Tavro", 0, board));
        ASSERT_TRUE(session.focusXtermOnceTheBoardIsUp());
        ASSERT_EQ(session.runTavro({"--capture-region"}), 0);
        ASSERT_TRUE(session.waitForKeyboardGrab());
        session.drag(second + 200, 200, second + 600, 500);

        // The box opens whole on the monitor of the capture, and the editor on the box's.
        ASSERT_TRUE(wholeOn("Tavro Note", 1, {460, 300}));
        session.type("Seen on the second monitor");
        ASSERT_TRUE(session.openMarkupEditorFromNoteBox());
        EXPECT_TRUE(wholeOn("Mark up screenshot", 1, editorThere));

        // Its monitor switched off, the editor comes back whole on the one that stays.
        ASSERT_TRUE(session.switchMonitor(1, false));
        EXPECT_TRUE(wholeOn("Mark up screenshot", 0, editor));
        session.screenshot("monitor-off-editor-" + name);
        session.key("Escape");
        ASSERT_TRUE(wholeOn("Tavro Note", 0, {460, 300}));

        // With the monitor back, a second screenshot there puts the box there again; switched
        // off, the box comes back whole, with what was typed, and saves.
        ASSERT_TRUE(session.switchMonitor(1, true));
        // Pressed from the keyboard: at scale 2 the accessibility interface gives no pixels.
        ASSERT_TRUE(session.focusControl("Tavro Note", "push button", "Add"));
        session.key("space");
        ASSERT_TRUE(session.waitForKeyboardGrab());
        session.drag(second + 300, 300, second + 700, 600);
        ASSERT_TRUE(wholeOn("Tavro Note", 1, {460, 300}));
        // The monitor back, the editor has all of its room there again.
        ASSERT_TRUE(session.openMarkupEditorFromNoteBox());
        EXPECT_TRUE(wholeOn("Mark up screenshot", 1, editorThere));
        session.key("Escape");
        ASSERT_TRUE(wholeOn("Tavro Note", 1, {460, 300}));
        ASSERT_TRUE(session.switchMonitor(1, false));
        EXPECT_TRUE(wholeOn("Tavro Note", 0, {460, 300}));
        session.screenshot("monitor-off-note-box-" + name);
        ASSERT_TRUE(session.waitForFocus(session.windowsNamed("^Tavro Note$").at(0)));
        session.key("ctrl+Return");
        const auto stored = session.waitForOneCapture(10s);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->note, "Seen on the second monitor");
    }
}

// A monitor that goes or comes while the note box is typed into leaves the board as it was and
// the keys with the box; a minimised board, brought back, shows whole where its monitor went.
TEST(MonitorsTest, AMonitorThatGoesOrComesLeavesTheBoardAsItWasAndTheKeysWithTheNoteBox) {
    enum class Board { hidden, shown, minimised };
    // A laptop leaving its dock and docked again, then its own screen switched off. A hidden or
    // minimised board is on the monitor that goes.
    const struct {
        const char* name;
        Board board;
        size_t monitor;
        bool on;
    } rows[] = {
        {"minimised, so hidden by the capture; the second monitor goes", Board::hidden, 1, false},
        {"shown; the second monitor comes", Board::shown, 1, true},
        {"minimised; the first monitor goes", Board::minimised, 0, false},
    };
    for (const auto& monitors : {std::vector<Monitor>{{1280, 800, 1}, {1600, 1200, 2}},
                                 std::vector<Monitor>{{1920, 1200, 2}, {1600, 1200, 1}}}) {
        SCOPED_TRACE("scale" + std::to_string(int(monitors[0].scale)));
        DesktopSession session({}, monitors);
        session.completeOnboarding();
        session.launchTavro();
        ASSERT_TRUE(session.focusXtermOnceTheBoardIsUp());
        const std::string board = session.windowsNamed("^Tavro$").at(0);
        const auto boardShows = [&] {
            const auto shown = session.windowsNamed("");
            return std::find(shown.begin(), shown.end(), board) != shown.end();
        };
        for (size_t saved = 0; const auto& row : rows) {
            SCOPED_TRACE(row.name);
            if (row.board == Board::hidden) {
                // Most of it, where the monitor is narrower than the board.
                const int to = session.monitorFrame(row.monitor)[0];
                session.xdotool({"windowmove", board, std::to_string(to), "100"});
                ASSERT_TRUE(DesktopSession::waitUntil(
                    [&] {
                        const auto frame = session.windowFrame(board);
                        return frame && (*frame)[0] + (*frame)[2] / 2 >= to;
                    },
                    5s));
                ASSERT_TRUE(session.minimise(board));
            }
            // The box opens on the monitor that goes, or beside the one that comes.
            const int left = session.monitorFrame(row.on ? 1 - row.monitor : row.monitor)[0];
            ASSERT_EQ(session.runTavro({"--capture-region"}), 0);
            ASSERT_TRUE(session.waitForKeyboardGrab());
            session.drag(left + 200, 200, left + 600, 500);
            ASSERT_TRUE(session.waitForWindow("^Tavro Note$"));
            const std::string box = session.windowsNamed("^Tavro Note$").at(0);
            if (row.board != Board::hidden) {
                // Brought forward by starting the app again, then left for the box.
                ASSERT_EQ(session.runTavro({}), 0);
                ASSERT_TRUE(DesktopSession::waitUntil(boardShows, 5s));
                if (row.board == Board::minimised) {
                    ASSERT_TRUE(session.minimise(board));
                }
                ASSERT_TRUE(session.activate(box));
            }
            ASSERT_TRUE(session.waitForFocus(box));
            session.type("before ");
            ASSERT_TRUE(session.switchMonitor(row.monitor, row.on));
            EXPECT_TRUE(DesktopSession::holdsFor(
                [&] {
                    return session.activeWindow() == box &&
                           boardShows() == (row.board == Board::shown);
                },
                2s));
            session.type("after");
            session.key("ctrl+Return");
            ASSERT_TRUE(DesktopSession::waitUntil(
                [&, stored = ++saved] { return session.storedCaptures().size() == stored; }, 10s));
            EXPECT_EQ(session.storedCaptures().front().note, "before after");
        }
        // Brought back, the board shows whole, title bar included, on the monitor that stays,
        // all the screen there is now.
        ASSERT_EQ(session.runTavro({}), 0);
        int width = 0, height = 0;
        std::istringstream(session.xdotool({"getdisplaygeometry"})) >> width >> height;
        EXPECT_TRUE(DesktopSession::waitUntil(
            [&] {
                const auto frame = session.outerFrame(board);
                return boardShows() && frame && (*frame)[0] >= 0 && (*frame)[1] >= 0 &&
                       (*frame)[0] + (*frame)[2] <= width && (*frame)[1] + (*frame)[3] <= height;
            },
            10s));
    }
}

// Two monitors side by side, and the ones switched off in turn under the board.
struct Desk {
    std::vector<Monitor> monitors;
    std::vector<size_t> going;
};
void PrintTo(const Desk& desk, std::ostream* out) {
    *out << desk.monitors[0].scale << "-" << desk.monitors[1].scale;
}
class MonitorsBoardTest : public testing::TestWithParam<Desk> {};

// Whichever monitor goes, and whatever state the board is in there, the keys stay with the xterm
// in front. A board that filled its monitor fills the one that stays; once it no longer does, or
// once it is brought back, it shows whole, title bar included.
TEST_P(MonitorsBoardTest, TheBoardComesToTheMonitorThatStaysAsItWasAndTheKeysStayWithTheXterm) {
    const auto& [monitors, going] = GetParam();
    DesktopSession session({}, monitors);
    session.completeOnboarding();
    session.launchTavro();
    ASSERT_TRUE(session.focusXtermOnceTheBoardIsUp());
    const std::string board = session.windowsNamed("^Tavro$").at(0);
    const std::string xterm = session.xtermWindow();
    // Whole on the display, and where it fills it, all of it (bar a maximised window's borders);
    // or not there at all.
    const auto shows = [&](const std::string& filled, bool there) {
        int width = 0, height = 0;
        std::istringstream(session.xdotool({"getdisplaygeometry"})) >> width >> height;
        const bool filling = !filled.empty();
        const auto [x, y, wide, high] =
            (filling ? session.windowFrame(board) : session.outerFrame(board))
                .value_or(std::array<int, 4>{-1, -1, 0, 0});
        const auto shown = session.windowsNamed("");
        if (std::find(shown.begin(), shown.end(), board) == shown.end())
            return !there;
        return there && x >= 0 && y >= 0 && x + wide <= width && y + high <= height &&
               (!filling || (wide == width && high >= height * 9 / 10)) &&
               session.hasState(board, filled == "MAXIMIZED" ? "MAXIMIZED_VERT" : filled) ==
                   filling;
    };
    // The board's state, and the one the window manager names where it fills its monitor.
    using States = std::vector<std::pair<std::string, std::string>>;
    for (const size_t goes : going)
        for (const auto& [state, filled] : States{{"normal", ""},
                                                  {"maximised", "MAXIMIZED"},
                                                  {"full-screen", "FULLSCREEN"},
                                                  {"minimised", ""},
                                                  {"hidden", ""}}) {
            const std::string name = "board-" + state + "-monitor-" + std::to_string(goes) +
                                     "-off-scales-" + testing::PrintToString(GetParam());
            SCOPED_TRACE(name);
            ASSERT_TRUE(DesktopSession::waitUntil(
                [&] {
                    session.xdotool({"windowmove", board, "2000", "100"});
                    const auto [x, y, wide, high] =
                        session.windowFrame(board).value_or(std::array<int, 4>{});
                    return x + wide / 2 >= monitors[0].width;
                },
                10s));
            ASSERT_TRUE(filled.empty() || session.fill(board, filled, true));
            ASSERT_TRUE(state != "minimised" || session.minimise(board));
            if (state == "hidden") {
                // Hidden while the note box is open on the monitor that stays.
                ASSERT_EQ(session.runTavro({"--capture-region"}), 0);
                ASSERT_TRUE(session.waitForKeyboardGrab());
                const int left = session.monitorFrame(1 - goes)[0];
                session.drag(left + 200, 200, left + 600, 500);
                ASSERT_TRUE(session.waitForWindow("^Tavro Note$"));
            }
            ASSERT_TRUE(session.activate(xterm));
            ASSERT_TRUE(session.switchMonitor(goes, false));
            EXPECT_TRUE(
                DesktopSession::holdsFor([&] { return session.activeWindow() == xterm; }, 2s))
                << session.activeWindowName();
            EXPECT_TRUE(DesktopSession::waitUntil(
                [&] { return shows(filled, state != "minimised" && state != "hidden"); }, 10s));
            session.screenshot(name);
            const fs::path witness = session.home() / name;
            session.type("touch " + witness.string());
            session.key("Return");
            EXPECT_TRUE(DesktopSession::waitUntil([&] { return fs::exists(witness); }, 5s));

            ASSERT_TRUE(filled.empty() || session.fill(board, filled, false));
            ASSERT_TRUE(state != "minimised" || session.runTavro({}) == 0);
            if (state == "hidden") {
                ASSERT_TRUE(session.activate(session.windowsNamed("^Tavro Note$").at(0)));
                session.key("ctrl+Return");
            }
            EXPECT_TRUE(DesktopSession::waitUntil([&] { return shows("", true); }, 10s));
            // Both in their places again: the display's corner follows the monitors that show.
            ASSERT_TRUE(session.switchMonitor(0, true) && session.switchMonitor(1, true));
        }
}

INSTANTIATE_TEST_SUITE_P(Scales, MonitorsBoardTest,
                         testing::Values(Desk{{{1280, 800, 1}, {1920, 1200, 1}}, {0, 1}},
                                         Desk{{{1920, 1200, 1}, {1600, 1200, 2}}, {1}},
                                         Desk{{{1920, 1200, 2}, {1600, 1200, 1}}, {1}}),
                         [](const auto& desk) {
                             const auto scale = [&](size_t i) {
                                 return std::to_string(int(desk.param.monitors[i].scale));
                             };
                             return "Scales" + scale(0) + "And" + scale(1);
                         });

// The board in front, filling the second monitor or not, when that monitor goes or every monitor
// goes and comes back: it keeps its state and the keys on a monitor that shows, never cut to a
// strip. Brought forward it still fills it; once it no longer does, its title bar shows.
TEST(MonitorsTest, TheBoardInFrontKeepsItsStateOnAMonitorThatShows) {
    DesktopSession session({}, {{1920, 1200, 1}, {1600, 1200, 2}});
    session.completeOnboarding();
    session.launchTavro();
    ASSERT_TRUE(session.focusXtermOnceTheBoardIsUp());
    const std::string board = session.windowsNamed("^Tavro$").at(0);
    const auto placed = [&](const std::string& filled, size_t showing) {
        const auto inner = session.windowFrame(board), outer = session.outerFrame(board);
        for (size_t i = 0; inner && outer && i < showing; ++i) {
            const auto [x, y, width, height] = session.monitorFrame(i);
            const auto [left, top, wide, high] = filled.empty() ? *outer : *inner;
            if (left >= x && top >= y && left + wide <= x + width && top + high <= y + height &&
                (*inner)[2] >= (filled.empty() ? 600 : width * 9 / 10) &&
                (*inner)[3] >= (filled.empty() ? 360 : height * 9 / 10))
                return filled.empty() || session.hasState(board, filled);
        }
        return false;
    };
    const struct Row {
        std::string state, filled;
        bool every;
    } rows[] = {{"FULLSCREEN", "FULLSCREEN", true},
                {"MAXIMIZED", "MAXIMIZED_VERT", true},
                {"", "", true},
                {"FULLSCREEN", "FULLSCREEN", false}};
    for (const Row& row : rows) {
        const std::string &state = row.state, &filled = row.filled;
        const bool every = row.every;
        SCOPED_TRACE(state + (every ? ", every monitor goes and comes" : ", its monitor goes"));
        ASSERT_TRUE(DesktopSession::waitUntil(
            [&] {
                session.xdotool({"windowmove", board, "2000", "100"});
                return session.windowFrame(board).value_or(std::array<int, 4>{})[0] >= 1920;
            },
            10s));
        ASSERT_TRUE((state.empty() || session.fill(board, state, true)) && session.activate(board));
        ASSERT_TRUE(every ? session.switchMonitorsOffAndOn() : session.switchMonitor(1, false));
        EXPECT_TRUE(DesktopSession::waitUntil([&] { return placed(filled, every ? 2 : 1); }, 10s));
        EXPECT_TRUE(DesktopSession::holdsFor(
            [&] { return session.activeWindow() == board && placed(filled, every ? 2 : 1); }, 2s));
        session.screenshot("board-in-front-" + state + (every ? "-every" : "-one") + "-monitor");
        ASSERT_TRUE(every || session.runTavro({}) == 0);
        EXPECT_TRUE(DesktopSession::holdsFor([&] { return placed(filled, every ? 2 : 1); }, 1s));
        ASSERT_TRUE(state.empty() || session.fill(board, state, false));
        EXPECT_TRUE(DesktopSession::waitUntil([&] { return placed("", every ? 2 : 1); }, 10s));
    }
}

// Where its text lays out otherwise, a save alert takes the size of one opened there.
TEST(MonitorsTest, AnAlertTakenToAMonitorOfAnotherScaleKeepsRoomForItsText) {
    for (const double scale : {2.0, 1.0}) {
        SCOPED_TRACE("from scale " + std::to_string(int(scale)));
        DesktopSession session({}, {{1600, 1200, 3 - scale}, {1600, 1200, scale}});
        // A save the captures folder refuses: its month links out of the library.
        const tavro::test::TempFolder elsewhere;
        const fs::path month =
            session.library() / "captures" /
            fs::path(tavro::TavroPaths::relativeImagePath("x", tavro::now(), "png")).parent_path();
        fs::create_directories(month.parent_path());
        fs::create_directory_symlink(elsewhere.path(), month);
        ASSERT_TRUE(session.startRegionCapture());
        session.drag(1800, 200, 2200, 500);
        // The alert taken from the second monitor to the first, then one opened on the first: its
        // size once it is whole there, narrower than the board, and holds it.
        std::vector<std::array<int, 4>> sizes;
        for (const bool taken : {true, false}) {
            ASSERT_TRUE(session.waitForWindow("^Tavro Note$"));
            ASSERT_TRUE(session.waitForFocus(session.windowsNamed("^Tavro Note$").at(0)));
            session.key("ctrl+Return");
            ASSERT_TRUE(session.waitForControl("Tavro", "push button", "OK"));
            ASSERT_TRUE(!taken || session.switchMonitor(1, false));
            std::optional<std::array<int, 4>> frame;
            ASSERT_TRUE(DesktopSession::waitUntil(
                [&] {
                    const auto alerts = session.windowsNamed("^Tavro$");
                    const auto last = std::exchange(
                        frame, alerts.empty() ? std::nullopt : session.windowFrame(alerts.back()));
                    return frame && last == frame && (*frame)[0] + (*frame)[2] <= 1600 &&
                           (*frame)[2] < 1000;
                },
                10s));
            sizes.push_back({0, 0, (*frame)[2], (*frame)[3]});
            session.key("Return");
        }
        EXPECT_EQ(sizes[0], sizes[1]);
    }
}
