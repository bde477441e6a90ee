/*
 * Turns what opening the library threw into the alert the user sees, trying the causes in a fixed
 * order: a folder on the path that cannot be reached, a store busy with another program's write, a
 * folder that cannot take new files, a filesystem error, and last the store's own words. The
 * folder checks look at the disk as it is now rather than at the exception, so they win over
 * whatever the store reported. Every case before the last logs the raw error to stderr.
 */
#include "library/LibraryOpenAlert.h"

#include "files/UnreachableLibrary.h"
#include "library/FailureText.h"
#include "store/DatabaseError.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tavro {

namespace {

constexpr std::string_view openAgain = "open Tavro again";

void logFailure(const std::exception& error) {
    std::fprintf(stderr, "[tavro] the library cannot be opened: %s\n", error.what());
}

// A library folder that is there but takes no new file (the database's journal among them).
std::optional<std::string> unwritableFolder(const std::filesystem::path& folder) {
    struct statvfs facts {};
    // When statvfs fails (the folder is missing, say), no answer is given here, so the caller goes
    // on to its later checks.
    if (::statvfs(folder.c_str(), &facts) != 0)
        return std::nullopt;
    const std::string then = ", then " + std::string(openAgain) + ".";
    if (facts.f_flag & ST_RDONLY)
        return "It is on a read-only file system, where Tavro cannot write. Make it writable" +
               then;
    // Creating a file in a folder needs both write and search permission, hence W_OK | X_OK; only
    // EACCES counts, so any other failure of access falls through.
    if (::access(folder.c_str(), W_OK | X_OK) != 0 && errno == EACCES)
        return "Tavro may not write into the folder " + folder.string() +
               " (permission denied). Check that the folder is yours and writable" + then;
    return std::nullopt;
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
        // The second member sets busy, which makes the alert offer Try Again instead of asking to
        // reopen.
        return {"The library is busy: another program is writing to it. Wait a moment, then "
                "choose Try Again.",
                true};
    }
    // The parent folder is checked because the database's journal is created beside the database
    // file.
    if (auto readOnly = unwritableFolder(database.parent_path())) {
        logFailure(error);
        return {*readOnly};
    }
    if (const auto* folder = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        logFailure(error);
        return {"Its folder cannot be used (" + folder->code().message() +
                "). Check that the folder is yours and writable, then " + std::string(openAgain) +
                "."};
    }
    // The store's failures are logged as they are put in words.
    return {libraryOpenFailure(error.what())};
}

} // namespace tavro
