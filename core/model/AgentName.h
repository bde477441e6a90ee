#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro {

// The name an agent acts under, as the board stores it: on one line, trimmed of spaces and tabs,
// cut to TextLimits::agentNameCharacters characters. Nothing when that leaves it blank.
std::optional<std::string> agentName(std::string_view given);

} // namespace tavro
