// The real program on a desktop of two monitors of different sizes and scales, one of which is
// switched off while the app's windows are on it, as a laptop leaving its dock does.
#include "DesktopSession.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using tavro::test::DesktopSession;
using tavro::test::Monitor;

TEST(MonitorsTest, TheBoardTheNoteBoxAndTheEditorShowWholeOnTheirMonitorAndComeBackWhenItGoes) {
    // The monitor that stays, then the one that goes, and the least the board and the editor are
    // on the first. 1600 by 1200 at scale 2 is a small screen of 800 by 600; 1920 by 1200 at
    // scale 2 is smaller than the board's smallest size, 1280 by 800 at scale 2 than the editor's.
    struct Case {
        std::vector<Monitor> monitors;
        std::array<int, 2> board, editor;
    };
    const Case cases[] = {
        {{{1280, 800, 1}, {1600, 1200, 2}}, {1010, 620}, {640, 480}},
        {{{1920, 1200, 2}, {1600, 1200, 1}}, {900, 540}, {640, 480}},
        {{{1280, 800, 2}, {1600, 1200, 1}}, {600, 360}, {600, 360}},
    };
    for (const auto& [monitors, board, editor] : cases) {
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
        EXPECT_TRUE(wholeOn("Mark up screenshot", 1, {640, 480}));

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
