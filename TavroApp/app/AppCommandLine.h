#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavro::AppCommandLine {

// The line that shows every argument `tavro` takes.
std::string_view usage();

// What --help or --version prints on standard output, when it is the only argument: both
// answer without a display, before the toolkit starts.
std::optional<std::string> description(std::span<const char* const> arguments);

} // namespace tavro::AppCommandLine
