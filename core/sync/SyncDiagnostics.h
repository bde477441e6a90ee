#pragma once

#include <string_view>

namespace tavro::SyncDiagnostics {

// One line on standard error, "[tavro] " first: what the sync log cannot take or is not for
// (the transport's own words, lines a busy library kept out), for whoever reads the app's log.
void write(std::string_view line);

} // namespace tavro::SyncDiagnostics
