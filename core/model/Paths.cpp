/*
 * Works out where the library lives on disk and makes its folders. libraryRoot() takes TAVRO_HOME
 * when it is not blank, with ~ expanded and the path made absolute and normalized; otherwise it
 * uses a Tavro folder under XDG_DATA_HOME or ~/.local/share. The captures, thumbs and logs folders
 * and the database file all hang off that root, and the environment is read again on every call.
 * Relative names are joined to the captures or thumbs folder only through resolveInside, which
 * refuses anything that could leave the root. migrateLegacyLibraryIfNeeded moves an older library
 * into place and renames its database files.
 */
#include "model/Paths.h"

#include "model/LibraryOpen.h"
#include "model/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace tavro::TavroPaths {

namespace {

fs::path homeFolder() {
    // HOME counts only when set and non-empty; next comes the password entry of the real user id,
    // and "/" is the last resort.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

// Only "~" alone or a leading "~/" is expanded; "~name/x" comes back unchanged and so stays
// relative.
fs::path expandTilde(const std::string& value) {
    if (value == "~")
        return homeFolder();
    if (value.starts_with("~/"))
        return homeFolder() / value.substr(2);
    return value;
}

// True when `folder` holds nothing but (recursively) empty folders: what ensureDirectories()
// leaves behind before the first database exists.
bool holdsOnlyEmptyFolders(const fs::path& folder) {
    std::error_code error;
    // symlink_status makes a link count as not a folder, so a linked root gives false.
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return false;
    // The iterator does not descend through folder links, and any link or file inside gives false;
    // an iteration error ends the loop and gives false through !error.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!fs::is_directory(it->symlink_status(error)))
            return false;
    }
    return !error;
}

// Makes the missing folders of `folder` one by one, each private from the start, so no other
// user can open one in the moment between its creation and a later chmod.
void createPrivateFolders(const fs::path& folder, std::error_code& error) {
    std::vector<fs::path> missing;
    // Walks upward, collecting each path that does not exist, until it reaches one that does (a
    // dangling link counts as existing). For /a/b/c with only /a present, it collects /a/b/c, then
    // /a/b.
    for (fs::path at = folder; !at.empty() && !fs::exists(fs::symlink_status(at, error));
         at = at.parent_path()) {
        missing.push_back(at);
        // Stops at "/", whose parent is itself; a relative path instead ends when its parent
        // becomes empty.
        if (at == at.parent_path())
            break;
    }
    // The error symlink_status set on the missing paths is not a failure.
    error.clear();
    // Creates from the outermost missing folder inward; EEXIST is accepted, so a folder made
    // meanwhile by someone else does not fail the call.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), privateFolderMode) != 0 && errno != EEXIST) {
            error.assign(errno, std::generic_category());
            return;
        }
}

} // namespace

fs::path userDataFolder() {
    // A relative XDG_DATA_HOME is ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data && data[0] == '/')
        return data;
    return homeFolder() / ".local" / "share";
}

fs::path libraryRoot() {
    // An unset TAVRO_HOME, or one holding only spaces and tabs, falls back to the default; a
    // relative value is resolved against the current working folder.
    if (const char* value = std::getenv("TAVRO_HOME")) {
        std::string raw = value;
        if (!text::isBlank(raw, text::Whitespace::Horizontal))
            // "/a/../b" names /b: the folders are made from that, never through a stray /a.
            return fs::absolute(expandTilde(raw)).lexically_normal();
    }
    return userDataFolder() / "Tavro";
}

// Gives a message only when TAVRO_HOME is set, not blank and not absolute after ~ expansion;
// `then` ends its last sentence.
std::optional<std::string> relativeHomeRefusal(std::string_view then) {
    const char* value = std::getenv("TAVRO_HOME");
    if (!value || text::isBlank(value, text::Whitespace::Horizontal) ||
        expandTilde(value).is_absolute())
        return std::nullopt;
    // The value is shown as one line of valid UTF-8, cut to 200 characters, with an ellipsis added
    // when cut.
    constexpr size_t shownLength = 200;
    const std::string line = text::validUTF8(text::singleLine(value));
    std::string shown = text::prefixCharacters(line, shownLength);
    if (shown.size() < line.size())
        shown += "…";
    // A shell would take "~name/" for name's home folder; Tavro takes only the user's own.
    if (value[0] == '~')
        return "TAVRO_HOME is set to \"" + shown +
               "\": Tavro takes ~ only as your own home folder, followed by /. Set TAVRO_HOME to "
               "an absolute path (one that starts with / or ~/), then " +
               std::string(then) + ".";
    return "TAVRO_HOME is set to \"" + shown +
           "\", a relative path: Tavro and its agents would each take it from their own working "
           "folder, and use two different libraries. Set TAVRO_HOME to an absolute path (one that "
           "starts with / or ~/), then " +
           std::string(then) + ".";
}

fs::path capturesRoot() {
    return libraryRoot() / "captures";
}
fs::path thumbsRoot() {
    return libraryRoot() / "thumbs";
}
fs::path logsRoot() {
    return libraryRoot() / "logs";
}
fs::path databasePath() {
    return libraryRoot() / std::string(databaseFileName);
}
fs::path legacySupport() {
    return userDataFolder() / "Koldar";
}

// Refuses empty input, NUL bytes, rooted paths, any ".." part, and paths made only of "." or empty
// parts such as "./". "a/b.png" gives root/a/b.png.
std::optional<fs::path> resolveInside(const fs::path& root, std::string_view relative) {
    if (relative.empty() || relative.find('\0') != std::string_view::npos)
        return std::nullopt;
    fs::path path{std::string(relative)};
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory())
        return std::nullopt;
    bool hasName = false;
    for (const auto& part : path) {
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            hasName = true;
    }
    if (!hasName)
        return std::nullopt;
    return root / path;
}

std::optional<fs::path> imageFilePath(std::string_view relative) {
    return resolveInside(capturesRoot(), relative);
}

std::optional<fs::path> thumbFilePath(std::string_view relative) {
    return resolveInside(thumbsRoot(), relative);
}

// Builds a year folder of four digits and a month folder of two, from the local month of `date`,
// then "id.ext".
std::string relativeImagePath(std::string_view id, Seconds date, std::string_view ext) {
    auto month = localYearMonth(date);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%04d/%02d/", month.year, month.month);
    std::string out = prefix;
    out += id;
    out += '.';
    out += ext;
    return out;
}

// Stops with false at the first folder that cannot be made or is not a folder; the folders made
// before it stay.
bool ensureDirectories() {
    for (const auto& folder : {libraryRoot(), capturesRoot(), thumbsRoot(), logsRoot()}) {
        std::error_code error;
        createPrivateFolders(folder, error);
        if (error || !fs::is_directory(folder, error))
            return false;
        // A library made by an earlier release is open to every local user: close it.
        tightenToOwner(folder);
    }
    return true;
}

void ensureParentDirectory(const fs::path& file) {
    auto parent = file.parent_path();
    if (parent.empty())
        return;
    std::error_code error;
    // Inside the library the folders are made one by one from the library folder, none through
    // a link; the library folder itself, and folders elsewhere, are made as paths.
    auto located = openFolderOf(file, true);
    // When the library folder itself is missing, it is made as a path and the lookup is tried once
    // more.
    if (located.inside && !located.folder.fd && located.folder.error == ENOENT) {
        createPrivateFolders(libraryRoot(), error);
        if (!error)
            located = openFolderOf(file, true);
    }
    if (!located.inside) {
        createPrivateFolders(parent, error);
    } else if (!located.folder.fd && !error) {
        error.assign(located.folder.error, std::generic_category());
        if (!located.folder.link.empty())
            throw fs::filesystem_error(
                "cannot create folder: " + refusedLinkText(located.folder.link), parent, error);
    }
    if (error)
        throw fs::filesystem_error("cannot create folder", parent, error);
}

void tightenToOwner(const fs::path& path) {
    struct stat status {};
    // lstat never follows a link: links, and paths that cannot be read, are left as they are.
    if (::lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode))
        return;
    // Keeps the owner and special bits and clears the group and other bits, so 0755 becomes 0700.
    if (status.st_mode & 077)
        ::chmod(path.c_str(), status.st_mode & 07700);
}

LegacyMove migrateLegacyLibraryIfNeeded() {
    // Any TAVRO_HOME, even a blank one, skips the move.
    if (std::getenv("TAVRO_HOME"))
        return LegacyMove::none;
    std::error_code error;
    const auto legacy = legacySupport();
    if (!fs::exists(legacy / "koldar.sqlite", error))
        return LegacyMove::none;
    const auto target = libraryRoot();
    if (fs::exists(target / std::string(databaseFileName), error))
        return LegacyMove::none;
    // An existing target with no database may hold only empty folders, which are removed before
    // the rename.
    if (fs::exists(fs::symlink_status(target, error))) {
        // Only the empty folders of an earlier ensureDirectories() may be replaced; anything the
        // user put there stays and the move is abandoned.
        if (!holdsOnlyEmptyFolders(target))
            return LegacyMove::leftInPlace;
        fs::remove_all(target, error);
        if (error)
            return LegacyMove::failed;
    }
    fs::create_directories(target.parent_path(), error);
    fs::rename(legacy, target, error);
    if (error)
        return LegacyMove::failed;
    // The database and its -wal and -shm files are renamed to the new file name, and missing ones
    // are skipped; a failure here returns failed with the folder already moved.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        auto from = target / (std::string("koldar.sqlite") + suffix);
        if (!fs::exists(from, error))
            continue;
        fs::rename(from, target / (std::string(databaseFileName) + suffix), error);
        if (error)
            return LegacyMove::failed;
    }
    return LegacyMove::moved;
}

// The notice for LegacyMove::leftInPlace.
std::string legacyLibraryLeftNotice() {
    return "The library of the former release at " + legacySupport().string() +
           " was not moved into " + libraryRoot().string() +
           ", which already holds files of yours. Move those files elsewhere and start Tavro "
           "again to bring the old library over.";
}

} // namespace tavro::TavroPaths
