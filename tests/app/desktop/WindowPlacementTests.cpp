#include "desktop/WindowPlacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

using namespace tavro;
using WindowPlacement::Keep;
using WindowPlacement::Screen;
using WindowPlacement::Window;

namespace {

// Monitors side by side, as Qt lays them out: a screen at scale 2 keeps its corner and halves its
// size. The desktop's bottom panel (26 pixels) is on the laptop; its one work area takes the
// same band from the others, which a scale of 2 halves again.
const Screen laptop{{0, 0, 1280, 800}, {0, 0, 1280, 774}};
const Screen laptopAtScale2{{0, 0, 640, 400}, {0, 0, 640, 387}};
const Screen small{{1280, 0, 800, 600}, {1280, 0, 800, 600}};
const Screen smallBesidePanel{{1280, 0, 800, 600}, {1280, 0, 800, 387}};
const Screen big{{1280, 0, 1920, 1200}, {1280, 0, 1920, 1200}};
const Screen narrow{{0, 0, 400, 300}, {0, 0, 400, 287}};
// The note box packs down to 300 by 384, its preview given way.
const QSize boxLeast{300, 384};

} // namespace

// A new note box shows whole above the middle of its screen, and the mark-up editor opens whole,
// made smaller where it must, below its smallest size on a screen smaller than that; where even
// the packed box cannot show whole, its buttons show.
TEST(WindowPlacement, ANewWindowShowsWholeOnItsScreen) {
    struct Case {
        const char* name;
        Screen screen;
        QRect box;
        QRect editor;
    };
    const Case cases[] = {
        {"room enough", big, {2010, 232, 460, 544}, {1760, 230, 960, 740}},
        {"a small screen", small, {1450, 0, 460, 544}, {1280, 0, 800, 600}},
        // Too tall for the work area, they show whole on the screen, under no panel.
        {"beside a panel", smallBesidePanel, {1450, 0, 460, 544}, {1280, 0, 800, 520}},
        {"a screen smaller than either", laptopAtScale2, {90, 0, 460, 387}, {0, 0, 640, 387}},
        {"a screen narrower than the box", narrow, {0, -97, 400, 384}, {0, 0, 400, 287}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowPlacement::noteBox(c.screen, {460, 544}, boxLeast), c.box) << c.name;
        EXPECT_EQ(WindowPlacement::opened(c.screen, {960, 740}, {660, 520}), c.editor) << c.name;
    }
}

// Where no screen shows it whole any more, a window is kept whole on the one that holds most of
// it, else it comes to the primary screen at the place it had on the screen it was on.
TEST(WindowPlacement, AWindowWhoseScreenGoesComesBackWholeOnOneThatStays) {
    struct Case {
        const char* name;
        Window window;
        Screen former;
        std::vector<Screen> screens;
        std::optional<QRect> placed;
        size_t primary = 0;
    };
    const Window box{{1450, 0, 460, 544}, {460, 544}, Keep::bottom, boxLeast};
    const Window editor{{1290, 10, 780, 580}, {660, 520}, Keep::top};
    const Window keptSmall{{0, 0, 640, 387}, {1020, 668}, Keep::top};
    const Window underPanel{{0, 0, 640, 400}, {1020, 668}, Keep::top};
    const Window framed{{100, 100, 600, 400}, {300, 200}, Keep::top};
    const Window lowRight{{900, 500, 600, 400}, {300, 200}, Keep::top};
    const Case cases[] = {
        {"the box, to its place", box, small, {laptop}, QRect(411, 80, 460, 544)},
        {"the box, packed", box, big, {laptopAtScale2}, QRect(0, 0, 460, 387)},
        {"the editor, made smaller", editor, big, {laptopAtScale2}, QRect(0, 0, 640, 387)},
        {"given back its size", keptSmall, laptopAtScale2, {laptop}, QRect(0, 0, 1020, 668)},
        {"kept small where it must", keptSmall, laptopAtScale2, {laptopAtScale2}, std::nullopt},
        {"out of its panel", underPanel, laptopAtScale2, {laptopAtScale2}, QRect(0, 0, 640, 387)},
        {"wherever the primary lies", framed, laptop, {small, big}, QRect(1581, 266, 600, 400), 1},
        // Moved the least, and out of the panel.
        {"partly on a screen that stays", lowRight, laptop, {laptop}, QRect(680, 374, 600, 400)},
        {"whole on a screen that stays", framed, small, {laptop}, std::nullopt},
        {"no screen at all", box, small, {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::afterScreensChanged(c.window, c.former.available, c.screens,
                                                       c.primary),
                  c.placed)
            << c.name;
}

// A screen's part of the desktop's work area, which the desktop gives in pixels over all screens.
TEST(WindowPlacement, EachScreenLosesWhatThePanelsTakeOfTheWorkArea) {
    struct Case {
        const char* name;
        QRect geometry;
        double scale;
        QRect workArea;
        QRect available;
    };
    const Case cases[] = {
        {"the panel's, at scale 2", {0, 0, 640, 400}, 2, {0, 0, 2080, 774}, {0, 0, 640, 387}},
        {"beside it, at scale 2", {1280, 0, 800, 600}, 2, {0, 0, 2880, 1174}, {1280, 0, 800, 587}},
        {"at scale 1.5", {0, 0, 853, 533}, 1.5, {0, 0, 1280, 774}, {0, 0, 853, 516}},
        {"outside it", {2080, 0, 800, 600}, 1, {0, 0, 2080, 774}, {}},
        // The area of a desktop whose monitors all went, kept a while after they came back.
        {"a few pixels of it", {0, 0, 1920, 1200}, 1, {0, 0, 64, 38}, {}},
        {"under half of it", {1280, 0, 800, 600}, 2, {0, 0, 2000, 1174}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::inWorkArea(c.geometry, c.scale, c.workArea), c.available)
            << c.name;
}

// Not the band a panel on another screen takes from the desktop's one work area beside it.
TEST(WindowPlacement, EachScreenLosesOnlyWhatItsOwnPanelsTake) {
    using Panel = WindowPlacement::Panel;
    const std::vector<Panel> panels{{{0, 774, 1280, 26}, Panel::Edge::bottom},
                                    {{1280, 0, 48, 1200}, Panel::Edge::left}};
    const QRect laptop{0, 0, 1280, 800}, big{1280, 0, 1600, 1200}, work{0, 0, 2880, 774};
    const std::tuple<const char*, QRect, size_t, QRect> cases[] = {
        {"beside the laptop's panel", big, 1, big},
        {"under its own panel", laptop, 2, {0, 0, 1280, 774}},
        {"beside its own dock", big, 2, {1328, 0, 1552, 1200}},
        {"no panel known", big, 0, {1280, 0, 1600, 774}},
    };
    for (const auto& [name, screen, known, area] : cases)
        EXPECT_EQ(WindowPlacement::screenWorkArea(screen, work, std::span(panels).first(known)),
                  area)
            << name;
}

// A window that fills its screen is left where it fills one that shows, and otherwise taken to
// the one that holds most of it, else to the primary; with no screen, it waits.
TEST(WindowPlacement, AFilledWindowFillsAScreenThatShows) {
    const std::vector<Screen> both{laptop, big}, bigFirst{big, laptop};
    const std::tuple<const char*, QRect, std::vector<Screen>, size_t, std::optional<size_t>>
        cases[] = {
            {"on a screen that stays", big.geometry, both, 0, std::nullopt},
            {"where a screen went", {3200, 0, 1600, 1200}, both, 0, 0},
            {"wherever the primary lies", {3200, 0, 1600, 1200}, bigFirst, 1, 1},
            {"mostly off one that stays", {1000, 0, 1600, 1200}, {laptop}, 0, 0},
            {"no screen at all", {3200, 0, 1600, 1200}, {}, 0, std::nullopt},
        };
    for (const auto& [name, filled, screens, primary, to] : cases)
        EXPECT_EQ(WindowPlacement::screenToFill(filled, screens, primary), to) << name;
}
