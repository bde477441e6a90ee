/*
 * Checks, over a table of argument lists, which lists AppCommandLine::refusal turns away, with a
 * message quoting the argument and followed by the whole usage text. For lists it accepts, the
 * test checks which single argument AppCommandLine::ownArgument picks as tavro's own.
 */
#include "app/AppCommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tavro;

// The toolkit's own options, with their values, are the toolkit's to take; of the rest, tavro
// takes one of its own.
TEST(AppCommandLineTest, AnArgumentTavroDoesNotTakeIsNamed) {
    const std::string usage(AppCommandLine::usage());
    // Builds the expected refusal for an unrecognised argument: the quoted argument on one line,
    // then the usage text.
    const auto unknown = [&](const std::string& argument) {
        return "tavro: unknown argument \"" + argument + "\"\n" + usage;
    };
    struct Case {
        std::vector<std::string> arguments;
        // Empty when the list is accepted; otherwise the exact message expected.
        std::optional<std::string> refused;
        // The argument expected as tavro's own; empty when only toolkit options remain, as with
        // --platform=xcb and -reverse.
        std::optional<std::string> own;
    };
    // In the fourth case fusion is the value of -style, so --new-issue is the only argument left
    // for tavro.
    const Case cases[] = {
        {{"--bogus"}, unknown("--bogus"), {}},
        {{"--capture-region", "--bogus"}, unknown("--bogus"), {}},
        {{"--capture-region", "--new-issue"},
         "tavro: unexpected argument \"--new-issue\" after \"--capture-region\"\n" + usage,
         {}},
        {{"-style", "fusion", "--new-issue"}, std::nullopt, "--new-issue"},
        {{"--platform=xcb", "-reverse"}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string shown = testing::PrintToString(c.arguments);
        EXPECT_EQ(AppCommandLine::refusal(c.arguments), c.refused) << shown;
        // ownArgument is compared only for lists that refusal accepts; refused cases leave own
        // empty and are not checked.
        if (!c.refused) {
            EXPECT_EQ(AppCommandLine::ownArgument(c.arguments), c.own) << shown;
        }
    }
}
