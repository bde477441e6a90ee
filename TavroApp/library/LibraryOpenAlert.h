#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace tavro {

// What the alert "Tavro can't open its library" says before the library's location.
struct LibraryOpenAlert {
    std::string text;
    // Another program held the library's write lock while it was to be brought up to date. That
    // passes: the alert offers to try again.
    bool busy = false;
    // Off where the library's place is itself what is wrong.
    bool showsLocation = true;
};

// Why the library at `database` could not be opened, from what opening it threw, in words with
// what to do: a folder on the way that does not let the user in or add to it, or a file where a
// folder should be (named); a library busy with another program's write; a folder on a read-only
// disk, or one the user may not write into; a folder that cannot be used; else the store's own
// plain words, with what to do about a damaged database. The system's and the store's own words go
// to the log.
LibraryOpenAlert libraryOpenAlert(const std::filesystem::path& database,
                                  const std::exception& error);

} // namespace tavro
