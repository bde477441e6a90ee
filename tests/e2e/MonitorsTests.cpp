// The real program on a desktop of two monitors of different sizes and scales, one of which is
// switched off while the app's windows are on it, as a laptop leaving its dock does.
#include "DesktopSession.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

using namespace std::chrono_literals;
using namespace tavro;
using tavro::test::DesktopSession;
using tavro::test::Monitor;

namespace {

using Frame = std::array<int, 4>;

bool whole(const Frame& window, const Frame& monitor) {
    return window[0] >= monitor[0] && window[1] >= monitor[1] &&
           window[0] + window[2] <= monitor[0] + monitor[2] &&
           window[1] + window[3] <= monitor[1] + monitor[3];
}

// The one window titled `pattern` shows whole on `monitor` within a few seconds, at least
// `points` wide and high at the monitor's scale (the note box's width is fixed): a window handed
// from a screen of another scale keeps its pixels, and its shape, until given them again.
bool showsWholeOn(const DesktopSession& session, const std::string& pattern, const Frame& monitor,
                  double scale, std::array<int, 2> points) {
    return DesktopSession::waitUntil(
        [&] {
            const auto windows = session.windowsNamed(pattern);
            if (windows.size() != 1)
                return false;
            const auto frame = session.windowFrame(windows.front());
            const auto shown = session.shownSize(windows.front());
            return frame && shown && whole(*frame, monitor) && (*frame)[2] >= points[0] * scale &&
                   (*frame)[3] >= points[1] * scale && (*shown)[0] == (*frame)[2] &&
                   (*shown)[1] == (*frame)[3];
        },
        10s);
}

std::string frameOf(const DesktopSession& session, const std::string& pattern) {
    std::string text;
    for (const auto& window : session.windowsNamed(pattern))
        if (const auto frame = session.windowFrame(window)) {
            text += std::to_string((*frame)[0]) + "," + std::to_string((*frame)[1]) + " " +
                    std::to_string((*frame)[2]) + "x" + std::to_string((*frame)[3]);
            if (const auto shown = session.shownSize(window))
                text +=
                    " showing " + std::to_string((*shown)[0]) + "x" + std::to_string((*shown)[1]);
            text += "; ";
        }
    return text;
}

} // namespace

TEST(MonitorsTest, TheNoteBoxAndTheEditorShowWholeOnTheirMonitorAndComeBackWhenItGoes) {
    struct Case {
        const char* name;
        Monitor staying;
        Monitor leaving;
    };
    // 1600 by 1200 at scale 2 is a small screen of 800 by 600.
    const Case cases[] = {
        {"scale1", {1280, 800, 1}, {1600, 1200, 2}},
        {"scale2", {1920, 1200, 2}, {1600, 1200, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        DesktopSession session(std::vector<Monitor>{c.staying, c.leaving});
        const Frame first = session.monitorFrame(0);
        const Frame second = session.monitorFrame(1);
        const auto box = [&](const Frame& monitor) {
            const double scale = monitor == first ? c.staying.scale : c.leaving.scale;
            return showsWholeOn(session, "^Tavro Note$", monitor, scale, {460, 300});
        };
        const auto editor = [&](const Frame& monitor) {
            const double scale = monitor == first ? c.staying.scale : c.leaving.scale;
            return showsWholeOn(session, "^Mark up screenshot$", monitor, scale, {640, 480});
        };
        ASSERT_TRUE(session.startRegionCapture());
        session.drag(second[0] + 200, 200, second[0] + 600, 500);

        // The box opens whole on the monitor of the capture, and the editor on the box's.
        ASSERT_TRUE(box(second)) << frameOf(session, "^Tavro Note$");
        session.type("Seen on the second monitor");
        ASSERT_TRUE(session.openMarkupEditorFromNoteBox());
        EXPECT_TRUE(editor(second)) << frameOf(session, "^Mark up screenshot$");

        // Its monitor switched off, the editor comes back whole on the one that stays.
        ASSERT_TRUE(session.switchMonitor(1, false));
        EXPECT_TRUE(editor(first)) << frameOf(session, "^Mark up screenshot$");
        session.screenshot("monitor-off-editor-" + name);
        session.key("Escape");
        ASSERT_TRUE(box(first)) << frameOf(session, "^Tavro Note$");

        // With the monitor back, a second screenshot there puts the box there again; switched
        // off, the box comes back whole, with what was typed, and saves.
        ASSERT_TRUE(session.switchMonitor(1, true));
        // Pressed from the keyboard: at scale 2 the accessibility interface gives no pixels.
        ASSERT_TRUE(session.focusControl("Tavro Note", "push button", "Add"));
        session.key("space");
        ASSERT_TRUE(session.waitForKeyboardGrab());
        session.drag(second[0] + 300, 300, second[0] + 700, 600);
        ASSERT_TRUE(box(second)) << frameOf(session, "^Tavro Note$");
        ASSERT_TRUE(session.switchMonitor(1, false));
        EXPECT_TRUE(box(first)) << frameOf(session, "^Tavro Note$");
        session.screenshot("monitor-off-note-box-" + name);
        const auto boxes = session.windowsNamed("^Tavro Note$");
        ASSERT_EQ(boxes.size(), 1u);
        ASSERT_TRUE(session.waitForFocus(boxes.front()));
        session.key("ctrl+Return");
        const auto stored = session.waitForOneCapture(10s);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->note, "Seen on the second monitor");
    }
}
