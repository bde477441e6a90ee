#include "library/FailureText.h"

#include "files/ScreenshotFiles.h"
#include "model/Paths.h"
#include "store/DatabaseError.h"
#include "values/CaptureError.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;

namespace tavro {

namespace {

// How the store's errors begin (DatabaseError).
constexpr std::string_view storePrefixes[] = {
    "SQL execution failed: ",
    "SQL prepare failed: ",
    "Could not open the Tavro database: ",
};

// A place in the library as a person finds it: under "~" when it lies in the home folder.
std::string shownPath(const fs::path& path) {
    const char* home = std::getenv("HOME");
    const std::string text = path.lexically_normal().string();
    if (home && *home) {
        const std::string prefix = fs::path(home).lexically_normal().string();
        if (text.starts_with(prefix + "/"))
            return "~" + text.substr(prefix.size());
    }
    return text;
}

bool meansDamaged(std::string_view sqlite) {
    return sqlite.starts_with("database disk image is malformed") ||
           sqlite.starts_with("file is not a database");
}

// SQLite's own message in one of the store's descriptions.
std::optional<std::string_view> sqliteMessageOf(std::string_view description) {
    for (std::string_view prefix : storePrefixes)
        if (description.starts_with(prefix))
            return description.substr(prefix.size());
    return std::nullopt;
}

int systemErrorOf(const std::exception& error) {
    if (const auto* folder = dynamic_cast<const fs::filesystem_error*>(&error))
        return folder->code().value();
    if (const auto* file = dynamic_cast<const ScreenshotFiles::WriteError*>(&error))
        return file->systemError();
    return 0;
}

// The first symbolic link on the way from the library folder to the file, if any.
std::optional<fs::path> linkOnTheWay(const fs::path& file) {
    const fs::path root = TavroPaths::libraryRoot();
    fs::path walked = root;
    for (const auto& part : file.lexically_relative(root)) {
        walked /= part;
        std::error_code error;
        if (fs::is_symlink(walked, error))
            return walked;
    }
    return std::nullopt;
}

// The nearest folder on the way to the file that is there: the one that refused a new entry.
fs::path nearestFolder(const fs::path& file) {
    fs::path folder = file.parent_path();
    std::error_code error;
    while (folder.has_relative_path() && !fs::is_directory(folder, error))
        folder = folder.parent_path();
    return folder;
}

// `then` is what the user does once it is put right ("save again").
std::string reasonInWords(int systemError, const fs::path& file, std::string_view then) {
    const std::string next = ", then " + std::string(then) + ".";
    switch (systemError) {
    case ELOOP:
        if (const auto link = linkOnTheWay(file))
            return shownPath(*link) +
                   " is a link to another place, and Tavro does not write through links in its "
                   "library. Put a plain folder in its place" +
                   next;
        break;
    case ENOSPC:
    case EDQUOT:
        return "the disk is full. Free some space" + next;
    case EROFS:
        return "the disk that holds " + shownPath(TavroPaths::libraryRoot()) +
               " can only be read. Make it writable" + next;
    case EACCES:
    case EPERM:
        return "Tavro may not write into " + shownPath(nearestFolder(file)) +
               ". Check that the folder is yours and writable" + next;
    default:
        break;
    }
    std::string again(then);
    again[0] = char(std::toupper(static_cast<unsigned char>(again[0])));
    return "it could not be written into " + shownPath(TavroPaths::libraryRoot()) + ". " + again +
           " to try once more.";
}

// The words for a screenshot's original that could not be written, or nothing when the failure
// names no system error; the system's own words go to the log.
std::optional<std::string> writeFailureInWords(const std::exception& error,
                                               const std::string& relativePath,
                                               std::string_view then) {
    const int systemError = systemErrorOf(error);
    if (systemError == 0 && dynamic_cast<const ScreenshotFiles::WriteError*>(&error))
        return std::nullopt;
    std::fprintf(stderr, "[tavro] a screenshot could not be written into the library: %s\n",
                 error.what());
    const auto file = TavroPaths::imageFilePath(relativePath);
    return reasonInWords(systemError, file.value_or(TavroPaths::capturesRoot()), then);
}

} // namespace

std::string screenshotWriteFailure(const std::exception& error, const std::string& relativePath) {
    const auto words = writeFailureInWords(error, relativePath, "save again");
    return CaptureError::writeFailed(words.value_or(error.what())).what();
}

std::string addScreenshotFailure(const std::exception& error, const std::string& relativePath) {
    if (dynamic_cast<const DatabaseError*>(&error))
        return userFacingFailure(error.what());
    auto words = writeFailureInWords(error, relativePath, "choose Try Again");
    if (!words)
        return CaptureError::writeFailed(error.what()).what();
    (*words)[0] = char(std::toupper(static_cast<unsigned char>((*words)[0])));
    return *words;
}

std::string boardReadFailure(const std::string& loadError) {
    if (const auto sqlite = sqliteMessageOf(loadError)) {
        const std::string words = DatabaseError::plainMessageFor(*sqlite);
        if (meansDamaged(*sqlite))
            return words + " Quit Tavro, then " + damagedLibraryAdvice("open Tavro again");
        // SQLite's own message ends without a full stop.
        return words + (words.ends_with('.') ? "" : ".") + " Tavro tries again by itself.";
    }
    return "The library could not be read (" + loadError.substr(0, loadError.find('\n')) +
           "). Tavro tries again by itself.";
}

std::string partReadFailure(std::string_view part, const std::string& readError) {
    return "The " + std::string(part) + " can't be read. " + boardReadFailure(readError);
}

// Moved away alone, the database would leave the screenshots to a new library's sweep: the folder
// goes whole.
std::string damagedLibraryAdvice(std::string_view then) {
    return "put a good copy of " + shownPath(TavroPaths::databasePath()) +
           " in its place, or move the folder " + shownPath(TavroPaths::libraryRoot()) +
           " away to start a new library, and " + std::string(then) + ".";
}

std::string libraryOpenFailure(const std::string& description) {
    std::string words = userFacingFailure(description);
    if (const auto sqlite = sqliteMessageOf(description); sqlite && meansDamaged(*sqlite)) {
        std::string advice = damagedLibraryAdvice("open Tavro again");
        advice[0] = char(std::toupper(static_cast<unsigned char>(advice[0])));
        words += " " + advice;
    }
    return words;
}

std::string userFacingFailure(const std::string& description) {
    for (std::string_view prefix : storePrefixes) {
        if (!description.starts_with(prefix))
            continue;
        std::fprintf(stderr, "[tavro] %s\n", description.c_str());
        return DatabaseError::plainMessageFor(std::string_view(description).substr(prefix.size()));
    }
    return description;
}

} // namespace tavro
