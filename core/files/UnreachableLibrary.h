#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavro {

// What stands between the user and the library at `database` when it was not found: a folder on
// the way that does not let them in, or that they may not add the library to, or a file where a
// folder should be. One sentence naming that place and what to do, ending in ", then " and
// `then` ("reconnect this MCP server") and a full stop; nothing when the way is open and the
// library is only missing.
std::optional<std::string> unreachableLibrary(const std::filesystem::path& database,
                                              std::string_view then);

} // namespace tavro
