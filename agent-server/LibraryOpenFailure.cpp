/*
 * Builds the message shown when the library database cannot be opened: a first line naming its
 * path, then one cause with what to do about it. When the file did not exist before the open,
 * unreachableLibrary is asked for a reason, and if it gives none the user is told to launch the
 * app once. Otherwise whatIsWrong checks the file system before it looks at the exception, so a
 * folder in the file's place or a read-only mount is reported ahead of whatever error the open
 * raised.
 */
#include "LibraryOpenFailure.h"

#include "files/UnreachableLibrary.h"
#include "store/DatabaseError.h"

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <system_error>

namespace tavro {

namespace {

constexpr std::string_view reconnect = ", then reconnect this MCP server.";

bool onReadOnlyFileSystem(const std::filesystem::path& folder) {
    struct statvfs facts {};
    // When statvfs fails, for instance because the folder is missing, the folder is taken as not
    // read-only and the later checks decide.
    return ::statvfs(folder.c_str(), &facts) == 0 && (facts.f_flag & ST_RDONLY) != 0;
}

std::string whatIsWrong(const std::filesystem::path& database, const std::exception& error) {
    // The error_code overload never throws. A missing path gives a status that is not a directory,
    // and symlink_status means a link that points to a folder is not taken for one.
    std::error_code ignored;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(database, ignored)))
        return "There is a folder where its database file should be. Move the folder away" +
               std::string(reconnect);
    if (onReadOnlyFileSystem(database.parent_path()))
        return "It is on a read-only file system, where Tavro cannot write. Make it writable" +
               std::string(reconnect);
    if (auto file = dynamic_cast<const std::filesystem::filesystem_error*>(&error))
        return "Its folder cannot be used (" + file->code().message() +
               "). Check that the folder is yours and writable" + std::string(reconnect);
    auto databaseError = dynamic_cast<const DatabaseError*>(&error);
    if (!databaseError)
        return std::string("The file there cannot be used (") + error.what() + "). Put it right" +
               std::string(reconnect);
    // Extended result codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT (517,
    // which is 5 + (2 << 8)) masks to SQLITE_BUSY (5).
    switch (databaseError->resultCode() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // The file is fine: bringing it up to date waited too long for another program's write.
        return "The library is busy: another program is writing to it. Wait a moment" +
               std::string(reconnect);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "The file there is not a Tavro database, or it is damaged. Move it away to start "
               "a new library, or put a good copy in its place" +
               std::string(reconnect);
    case SQLITE_READONLY:
        return "The file there cannot be written to. Check that it and its folder are yours and "
               "writable" +
               std::string(reconnect);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "The file there cannot be opened. Check that it and its folder are yours and "
               "can be read and written" +
               std::string(reconnect);
    // Here the store's own wording is passed on, so the closing is written out instead of using
    // the reconnect suffix.
    default:
        return "The file there cannot be used. " + databaseError->plainMessage() +
               " Reconnect this MCP server when it is put right.";
    }
}

} // namespace

std::string libraryOpenFailure(const std::filesystem::path& database, bool existed,
                               const std::exception& error) {
    std::string text = "Tavro could not open its library at " + database.string() + ".\n";
    // Only for a file absent before the open; when it existed, the exception decides the message
    // through whatIsWrong.
    if (!existed) {
        if (auto why = unreachableLibrary(database, "reconnect this MCP server"))
            return text + *why + "\n";
        return text + "Launch the Tavro app once to create it, then reconnect this MCP server.\n";
    }
    return text + whatIsWrong(database, error) + "\n";
}

} // namespace tavro
