#include "desktop/WindowPlacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tavro;
using WindowPlacement::Keep;
using WindowPlacement::Screen;
using WindowPlacement::Window;

namespace {

// Monitors side by side, as Qt lays them out: a screen at scale 2 keeps its corner and halves its
// size. The desktop's bottom panel (26 pixels) is on the first; its one work area takes the same
// band from the second, which a scale of 2 halves again.
const Screen laptop{{0, 0, 1280, 800}, {0, 0, 1280, 774}};
const Screen laptopAtScale2{{0, 0, 640, 400}, {0, 0, 640, 387}};
const Screen smallMonitor{{1280, 0, 800, 600}, {1280, 0, 800, 600}};
const Screen smallMonitorBesidePanel{{1280, 0, 800, 600}, {1280, 0, 800, 387}};
const Screen bigMonitor{{1280, 0, 1920, 1200}, {1280, 0, 1920, 1200}};

} // namespace

TEST(WindowPlacement, ANewNoteBoxShowsWholeAboveTheMiddleOfItsScreen) {
    struct Case {
        const char* name;
        Screen screen;
        QSize box;
        QRect placed;
    };
    const Case cases[] = {
        {"room enough", laptop, {460, 544}, {410, 53, 460, 544}},
        {"a box without a screenshot", bigMonitor, {460, 280}, {2010, 364, 460, 280}},
        // Its centre 8% above the middle would put its top above the screen.
        {"a small screen", smallMonitor, {460, 544}, {1450, 0, 460, 544}},
        // Too tall for the work area, it shows whole on the screen, under no panel.
        {"a screen the panel of another narrows",
         smallMonitorBesidePanel,
         {460, 544},
         {1450, 0, 460, 544}},
        // Where it cannot show whole, its buttons do.
        {"a screen smaller than the box", laptopAtScale2, {460, 544}, {90, -144, 460, 544}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::noteBox(c.screen, c.box), c.placed) << c.name;
}

TEST(WindowPlacement, AWindowIsKeptWholeOnItsScreen) {
    struct Case {
        const char* name;
        Screen screen;
        Window window;
        QRect kept;
    };
    const Case cases[] = {
        {"whole already",
         laptop,
         {{100, 100, 600, 400}, {300, 200}, Keep::top},
         {100, 100, 600, 400}},
        {"past the right edge",
         smallMonitor,
         {{1900, 100, 600, 400}, {300, 200}, Keep::top},
         {1480, 100, 600, 400}},
        {"under the panel",
         laptop,
         {{100, 600, 600, 400}, {300, 200}, Keep::top},
         {100, 374, 600, 400}},
        {"larger than the screen, made smaller",
         smallMonitor,
         {{1200, -20, 960, 740}, {660, 520}, Keep::top},
         {1280, 0, 800, 600}},
        {"its smallest larger than the screen: its title bar shows",
         laptopAtScale2,
         {{-50, -50, 960, 740}, {660, 520}, Keep::top},
         {0, 0, 660, 520}},
        {"a panel taller than the screen: its buttons show",
         laptopAtScale2,
         {{10, 10, 460, 544}, {460, 544}, Keep::bottom},
         {10, -144, 460, 544}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::keptWhole(c.window, c.screen), c.kept) << c.name;

    // The mark-up editor opens centred at its own size where there is room, cut to the screen
    // where there is not.
    EXPECT_EQ(WindowPlacement::opened(bigMonitor, {960, 740}, {660, 520}),
              QRect(1760, 230, 960, 740));
    EXPECT_EQ(WindowPlacement::opened(smallMonitor, {960, 740}, {660, 520}),
              QRect(1280, 0, 800, 600));
    EXPECT_EQ(WindowPlacement::opened(laptopAtScale2, {960, 740}, {660, 520}),
              QRect(0, 0, 660, 520));
}

TEST(WindowPlacement, AWindowWhoseScreenGoesComesBackWholeOnOneThatStays) {
    struct Case {
        const char* name;
        Window window;
        QRect former;
        std::vector<Screen> screens;
        size_t primary;
        std::optional<QRect> placed;
    };
    const Window box{{1450, 0, 460, 544}, {460, 544}, Keep::bottom};
    const Window editor{{1290, 10, 780, 580}, {660, 520}, Keep::top};
    const Case cases[] = {
        {"the note box comes to the same place on the primary screen",
         box,
         smallMonitor.available,
         {laptop},
         0,
         QRect(411, 80, 460, 544)},
        {"onto a primary screen too small for it: its buttons show",
         box,
         bigMonitor.available,
         {laptopAtScale2},
         0,
         QRect(0, -144, 460, 544)},
        {"the editor, made smaller for a small screen",
         editor,
         bigMonitor.available,
         {laptopAtScale2},
         0,
         QRect(0, 0, 660, 520)},
        {"the primary is the one that stays, wherever it lies",
         {{100, 100, 600, 400}, {600, 400}, Keep::top},
         laptop.available,
         {smallMonitor, bigMonitor},
         1,
         QRect(1581, 266, 600, 400)},
        // A screen made smaller keeps what shows of it where it was.
        {"its screen shrank",
         {{900, 500, 600, 400}, {300, 200}, Keep::top},
         {0, 0, 1920, 1200},
         {laptop},
         0,
         QRect(680, 374, 600, 400)},
        {"whole on a screen that stays",
         {{100, 100, 600, 400}, {300, 200}, Keep::top},
         smallMonitor.available,
         {laptop},
         0,
         std::nullopt},
        {"no screen at all", box, smallMonitor.available, {}, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::afterScreensChanged(c.window, c.former, c.screens, c.primary),
                  c.placed)
            << c.name;
}
