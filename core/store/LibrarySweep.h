#pragma once

#include "model/Time.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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
// Files decided together, each locked meanwhile: one fresh read of the names serves them all,
// and the descriptors held at once stay few.
inline constexpr std::size_t filesPerRead = 128;

struct Result {
    std::int64_t files = 0; // removed
    std::int64_t bytes = 0;
    std::int64_t held = 0; // files left to the live process that holds them
    std::int64_t busy = 0; // files left to another sweep deciding them at the same time
    // The library is of a newer version, whose rows may name files in ways this one cannot
    // read: nothing was removed.
    bool newerLibrary = false;

    bool operator==(const Result&) const = default;
};

// Files no row names yet that stay all the same: those of a capture the app kept in the library
// folder, when it could not store it as it ended, for its next start to store. Names as rows
// give them, relative to their folder.
struct Spared {
    std::vector<std::string> captures;
    std::vector<std::string> thumbs;
};
// Reads them as they are now.
using SparedNow = std::function<Spared()>;

// Only files last written before `now - minimumAge` are candidates. Each is decided under its
// lock, which a process composing a capture holds until the capture's rows are in or it is kept
// for the next start: once the lock is had, the spared names and then the rows are read afresh
// (the rows again whenever the library changed since they were last read), so that a capture
// stored or kept while the sweep runs keeps its files. `listed` runs once the folders are listed
// and the rows first read, before any file is decided: for tests that act in between. Reads
// outside any transaction of the store's connection; never throws.
Result run(CaptureStore& store, Seconds now, const SparedNow& spared = {},
           const std::function<void()>& listed = {});

} // namespace LibrarySweep

} // namespace tavro
