// How long "Add screenshot" in the note box takes to freeze the screen: the real app under Xvfb
// and icewm, a note box opened over an xterm, its button clicked through XTEST, timed from the
// button's release to the frozen frame on screen (the xterm's white showing dimmed where the box
// was). The xterm sits still, or redraws all the time (a line every 10 ms). Each overlay is
// cancelled with Escape, and the note box that comes back is discarded with Escape.
// Goals (median): under 60 ms in both cases, well inside the 250 ms the overlay waits at most.
#include "DesktopSession.h"
#include "XDriver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tavro::bench::XDriver;
using tavro::test::DesktopSession;
namespace keys = tavro::bench::keys;

namespace {

// The xterm's white with 0.38 black over it, as the frozen frame shows it.
constexpr std::uint32_t dimmedWhite = 0x9f9f9f;
constexpr int tolerance = 8;

bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int delta = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
        if (std::abs(delta) > tolerance)
            return false;
    }
    return true;
}

void clickToFrozenFrame(benchmark::State& state, bool redrawing) {
    DesktopSession session;
    session.completeOnboarding();
    session.launchTavro();
    if (!session.waitForWindow("^Tavro$")) {
        state.SkipWithError("the board did not open");
        return;
    }
    session.xdotool({"windowactivate", "--sync", session.windowsNamed("^Tavro$").front()});
    session.key("ctrl+w");
    DesktopSession::waitUntil([&] { return session.windowsNamed("^Tavro$").empty(); }, 5s);
    // White under the whole box, its prompt far above it.
    session.xdotool({"windowsize", "--sync", session.xtermWindow(), "1200", "760"});
    session.xdotool({"windowmove", "--sync", session.xtermWindow(), "20", "20"});
    session.focusXterm();
    // Its lines stay at the left edge, away from the probe.
    if (redrawing)
        session.type("while :; do date +%N; sleep 0.01; done\n");
    std::this_thread::sleep_for(500ms);
    XDriver driver(session);
    std::vector<double> samples;
    for (auto _ : state) {
        if (session.runTavro({"--new-issue"}) != 0 || !session.waitForWindow("^Tavro Note$")) {
            state.SkipWithError("no note box came up");
            return;
        }
        const std::string box = session.windowsNamed("^Tavro Note$").front();
        session.waitForFocus(box);
        const auto button = session.waitForControl("Tavro Note", "push button", "Add screenshot");
        const auto frame = session.windowFrame(box);
        if (!button || !frame) {
            state.SkipWithError("the note box showed no \"Add screenshot\"");
            return;
        }
        const int buttonX = button->x + button->width / 2;
        const int buttonY = button->y + button->height / 2;
        // Off the overlay's guides, which cross at the pointer.
        int probeX = (*frame)[0] + (*frame)[2] * 3 / 4;
        int probeY = (*frame)[1] + (*frame)[3] / 2;
        if (std::abs(probeX - buttonX) < 4)
            probeX -= (*frame)[2] / 4;
        if (std::abs(probeY - buttonY) < 4)
            probeY += (*frame)[3] / 4;
        driver.moveTo(buttonX, buttonY);
        std::this_thread::sleep_for(200ms);
        if (near(driver.pixel(probeX, probeY), dimmedWhite)) {
            state.SkipWithError("the note box looks like the frozen frame at the probe");
            return;
        }
        driver.drain();
        driver.leftButton(true);
        driver.leftButton(false);
        const auto released = Clock::now();
        if (!driver.waitForPixel(probeX, probeY, dimmedWhite, tolerance, 5s)) {
            state.SkipWithError("the overlay never showed the xterm frozen");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - released).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
        session.waitForKeyboardGrab();
        std::this_thread::sleep_for(200ms);
        driver.press({keys::escape});
        // The box comes back with its draft, and goes for good.
        if (!session.waitForWindow("^Tavro Note$", 5s)) {
            state.SkipWithError("the note box did not come back");
            return;
        }
        session.waitForFocus(session.windowsNamed("^Tavro Note$").front());
        driver.press({keys::escape});
        DesktopSession::waitUntil([&] { return session.windowsNamed("^Tavro Note$").empty(); }, 5s);
        std::this_thread::sleep_for(300ms);
    }
    state.counters["median_ms"] = tavro::bench::median(samples);
}

void BM_AddScreenshotToFrozenFrame_StillWindow(benchmark::State& state) {
    clickToFrozenFrame(state, false);
}
void BM_AddScreenshotToFrozenFrame_RedrawingWindow(benchmark::State& state) {
    clickToFrozenFrame(state, true);
}

} // namespace

BENCHMARK(BM_AddScreenshotToFrozenFrame_StillWindow)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddScreenshotToFrozenFrame_RedrawingWindow)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
