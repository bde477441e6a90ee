/*
 * Checks which display platform chooseDisplaySession picks for each table row, and whether it
 * reports a problem instead. Each row's environment map is read through the first callback. The
 * second callback always answers with the row's `answers` value.
 */
#include "desktop/DisplaySession.h"

#include <gtest/gtest.h>

#include <map>

using namespace tavro;

TEST(DisplaySession, PicksXcbOrExplainsWhatIsMissing) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::optional<std::string> platform;
        bool problem;
        // What the second callback returns for this row. It defaults to true, so only rows that
        // list a fourth value make it answer no.
        bool answers = true;
    };
    // Example: {"DISPLAY", ":0"} picks "xcb" with no problem when the callback answers yes, but
    // gives no platform and a problem when it answers no. An empty DISPLAY beside Wayland counts
    // as no DISPLAY.
    const Case cases[] = {
        {{{"DISPLAY", ":0"}}, "xcb", false},
        {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "xcb", false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, std::nullopt, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}}, std::nullopt, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}, {"WAYLAND_DISPLAY", "wayland-0"}}, std::nullopt, false},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, std::nullopt, false},
        // Without a display Qt aborts the process: the user is told instead.
        {{}, std::nullopt, true},
        {{{"DISPLAY", ":0"}}, std::nullopt, true, false},
        {{{"QT_QPA_PLATFORM", "xcb"}}, std::nullopt, true},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":0"}}, std::nullopt, false},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":0"}}, std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        auto choice = chooseDisplaySession(
            [&](const char* name) -> std::optional<std::string> {
                // An absent name gives nullopt, which the code under test sees differently from a
                // present but empty value such as the empty DISPLAY row.
                auto it = c.environment.find(name);
                if (it == c.environment.end())
                    return std::nullopt;
                return it->second;
            },
            [&](const std::string&) { return c.answers; });
        EXPECT_EQ(choice.platform, c.platform) << ::testing::PrintToString(c.environment);
        EXPECT_EQ(choice.problem.has_value(), c.problem) << ::testing::PrintToString(c.environment);
    }
}
