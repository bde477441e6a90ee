/*
 * Writes one diagnostic line to standard error, prefixed and newline-ended.
 */
#include "sync/SyncDiagnostics.h"

#include <cstdio>

namespace tavro::SyncDiagnostics {

void write(std::string_view line) {
    // Precision limits printing to the view's bytes, so no null terminator is needed.
    std::fprintf(stderr, "[tavro] %.*s\n", int(line.size()), line.data());
}

} // namespace tavro::SyncDiagnostics
