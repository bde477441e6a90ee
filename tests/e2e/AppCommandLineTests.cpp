// The real `tavro` where no display can be used: --help and --version answer all the same, an
// argument it does not take is named, and a start without a display says so in one line instead
// of the toolkit's abort.
#include "ProcessRunner.h"
#include "TempLibrary.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace tavro::test;

TEST(AppCommandLine, AnswersWithoutADisplayAndSaysWhenThereIsNone) {
    // No X server ever has this number here.
    const std::string deadDisplay = ":7391";
    ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X7391"));
    struct Case {
        const char* name;
        std::optional<std::string> display;
        std::vector<std::string> arguments;
        int exitCode;
        std::string out; // what standard output starts with
        std::string err;
    };
    const Case cases[] = {
        {"help",
         std::nullopt,
         {"--help"},
         0,
         "usage: tavro [--capture-region | --capture-fullscreen | --new-issue | --help | "
         "--version]\n",
         ""},
        {"help on a dead display", deadDisplay, {"-h"}, 0, "usage: tavro [", ""},
        {"version", std::nullopt, {"--version"}, 0, "tavro " TAVRO_VERSION "\n", ""},
        {"version beside the toolkit's option",
         std::nullopt,
         {"-style", "fusion", "--version"},
         0,
         "tavro " TAVRO_VERSION "\n",
         ""},
        {"no display",
         std::nullopt,
         {},
         1,
         "",
         "Tavro needs a display: start it in an X11 session (DISPLAY is not set).\n"},
        {"a request without a display",
         std::nullopt,
         {"--capture-region"},
         1,
         "",
         "Tavro needs a display: start it in an X11 session (DISPLAY is not set).\n"},
        // What it does not take is named before a display is looked for.
        {"an argument it does not take",
         std::nullopt,
         {"--bogus"},
         2,
         "",
         "tavro: unknown argument \"--bogus\"\n"
         "usage: tavro [--capture-region | --capture-fullscreen | --new-issue | --help | "
         "--version]\n"},
        {"a display nobody answers",
         deadDisplay,
         {"--new-issue"},
         1,
         "",
         "Tavro cannot reach the display " + deadDisplay +
             " that DISPLAY names: start it in a running X11 session.\n"},
    };
    for (const auto& c : cases) {
        TempLibrary library;
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
        ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
        std::vector<std::string> argv{TAVRO_APP};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        auto result = ProcessRunner::run(argv);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
        EXPECT_TRUE(result.out.starts_with(c.out)) << c.name << "\n" << result.out;
        EXPECT_EQ(result.out.empty(), c.out.empty()) << c.name << "\n" << result.out;
        EXPECT_EQ(result.err, c.err) << c.name;
        EXPECT_FALSE(fs::exists(library.root())) << c.name;
    }
}

// Every argument the help names is one the app takes.
TEST(AppCommandLine, TheHelpListsTheRealArguments) {
    ScopedEnv display("DISPLAY", std::nullopt);
    auto help = ProcessRunner::run({TAVRO_APP, "--help"}).out;
    for (const char* argument :
         {"--capture-region", "--capture-fullscreen", "--new-issue", "--help", "--version"})
        EXPECT_NE(help.find(std::string("\n  ") + argument + " "), std::string::npos)
            << argument << "\n"
            << help;
}
