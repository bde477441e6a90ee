#include "library/LibraryOpenAlert.h"

#include "files/UnreachableLibrary.h"
#include "library/FailureText.h"
#include "store/DatabaseError.h"

#include <cstdio>

namespace tavro {

namespace {

constexpr std::string_view openAgain = "open Tavro again";

void logFailure(const std::exception& error) {
    std::fprintf(stderr, "[tavro] the library cannot be opened: %s\n", error.what());
}

} // namespace

LibraryOpenAlert libraryOpenAlert(const std::filesystem::path& database,
                                  const std::exception& error) {
    if (auto blocked = unreachableLibrary(database, openAgain)) {
        logFailure(error);
        return {*blocked};
    }
    if (const auto* store = dynamic_cast<const DatabaseError*>(&error); store && store->isBusy()) {
        logFailure(error);
        return {"The library is busy: another program is writing to it. Wait a moment, then "
                "choose Try Again.",
                true};
    }
    if (const auto* folder = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        logFailure(error);
        return {"Its folder cannot be used (" + folder->code().message() +
                "). Check that the folder is yours and writable, then " + std::string(openAgain) +
                "."};
    }
    // The store's failures are logged as they are put in words.
    return {userFacingFailure(error.what())};
}

} // namespace tavro
