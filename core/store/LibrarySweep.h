#pragma once

#include "model/Time.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavro {

class CaptureStore;

// Removes the image files no row names (a capture never saved, a crash between a file and its
// row) and the temporaries an interrupted atomic write left; a file a live process holds (a
// screenshot of a capture being composed, LibraryFiles::hold) stays. A screenshot's marked copy
// under its plain name stays: it is this computer's drawing when a pulled one was named apart. Slow
// for a large library: never on the GUI thread.
namespace LibrarySweep {

// Younger files are another program's write in progress, or a capture being composed.
inline constexpr Seconds minimumAge = 15 * 60;

struct Result {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t held = 0; // files left to the live process that holds them

    bool operator==(const Result&) const = default;
};

// Files no row names yet that stay all the same: those of a capture the app kept in the library
// folder, when it could not store it as it ended, for its next start to store. Names as rows
// give them, relative to their folder.
struct Spared {
    std::vector<std::string> captures;
    std::vector<std::string> thumbs;
};

// Only files last written before `now - minimumAge` are candidates; the names are read after
// the folders, so a row committed meanwhile keeps its file, and `spared` is to be read before the
// sweep begins. Never throws.
Result run(CaptureStore& store, Seconds now, const Spared& spared = {});

} // namespace LibrarySweep

} // namespace tavro
