#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::AppCommandLine {

// The line that shows every argument `tavro` takes.
std::string_view usage();

// What --help or --version prints on standard output, when it is the only argument beside the
// toolkit's options: both answer without a display, before the toolkit starts.
std::optional<std::string> description(const std::vector<std::string>& arguments);

// What standard error says when the command line holds an argument `tavro` does not take, or one
// of its own after another: that argument named, then the usage line. Nothing when it takes them
// all. The toolkit's own options (Qt's -platform, -style and the like, with their values) are
// left to the toolkit, which takes them off before the app reads the rest; with or without a
// display, the answer is the same.
std::optional<std::string> refusal(const std::vector<std::string>& arguments);
// The one argument of the app's own among them, once refusal() found nothing.
std::optional<std::string> ownArgument(const std::vector<std::string>& arguments);

} // namespace tavro::AppCommandLine
