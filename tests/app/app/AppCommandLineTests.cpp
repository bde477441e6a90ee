#include "app/AppCommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tavro;

TEST(AppCommandLineTest, AnArgumentTavroDoesNotTakeIsNamed) {
    const std::string usage(AppCommandLine::usage());
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> refused;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"--new-issue"}, std::nullopt},
        {{"--bogus"}, "tavro: unknown argument \"--bogus\"\n" + usage},
        {{"capture-region"}, "tavro: unknown argument \"capture-region\"\n" + usage},
        {{"--capture-region", "--bogus"}, "tavro: unknown argument \"--bogus\"\n" + usage},
        {{"--capture-region", "--new-issue"},
         "tavro: unexpected argument \"--new-issue\" after \"--capture-region\"\n" + usage},
        // The toolkit's own options, with their values, are the toolkit's to take.
        {{"-style", "fusion", "--new-issue"}, std::nullopt},
        {{"--platform=xcb", "-reverse"}, std::nullopt},
        {{"-style", "fusion", "--bogus"}, "tavro: unknown argument \"--bogus\"\n" + usage},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& argument : c.arguments)
            shown += argument + " ";
        EXPECT_EQ(AppCommandLine::refusal(c.arguments), c.refused) << shown;
    }
    EXPECT_EQ(AppCommandLine::ownArgument({"-style", "fusion", "--new-issue"}), "--new-issue");
    EXPECT_EQ(AppCommandLine::ownArgument({"-reverse"}), std::nullopt);
}
