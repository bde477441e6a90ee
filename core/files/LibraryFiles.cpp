/*
 * Writes, reads, measures, claims and removes image files under the captures and thumbs roots,
 * with each name resolved through the TavroPaths guard before any system call. Every write goes
 * through writeFile, which works on an open descriptor of the parent folder. It creates a fresh
 * temporary with O_EXCL, writes it, gives it the old file's mode, syncs and closes it, then
 * renames it over the name; on any failure the temporary is unlinked. Removal is coordinated with
 * flock: hold() takes a shared lock and claim() an exclusive one. removeClaimed() then checks that
 * the locked file is still the one at the name before unlinking it.
 */
#include "files/LibraryFiles.h"

#include "model/LibraryOpen.h"
#include "model/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tavro::LibraryFiles {

namespace {

fs::path root(Folder folder) {
    return folder == Folder::captures ? TavroPaths::capturesRoot() : TavroPaths::thumbsRoot();
}

// Without the last "." of the last segment and what follows; a name that only starts with a dot
// has no extension.
std::string_view stem(std::string_view name) {
    // Only a dot after the last slash counts: "a.b/c" has its dot at 1, which is not past
    // nameStart 4, so it stays whole. "dir/x.png" gives "dir/x", and ".hidden" stays whole because
    // its dot is at nameStart 0.
    const auto slash = name.rfind('/');
    const auto nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot <= nameStart)
        return name;
    return name.substr(0, dot);
}

// A non-empty link means a link was refused on the way: the text names it and the error becomes
// ELOOP, whatever `error` was.
WriteFailure failure(const fs::path& file, int error, const std::string& link = {}) {
    return {
        "Could not write " + file.filename().string() + ": " +
            (link.empty() ? std::string(std::strerror(error)) : TavroPaths::refusedLinkText(link)),
        link.empty() ? error : ELOOP};
}

// A fresh hidden name beside `name`; O_EXCL makes a clash fail instead of sharing a file.
std::string temporaryName(const std::string& name) {
    // thread_local gives each thread its own generator, seeded once, so no locking is needed.
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix(8, '0');
    for (char& c : suffix)
        c = digits[random() % (sizeof digits - 1)];
    return "." + name + "." + suffix;
}

// The library-relative name of `file`, for a link refused in its place.
std::string relativeToLibrary(const fs::path& file) {
    return file.lexically_normal()
        .lexically_relative(TavroPaths::libraryRoot().lexically_normal())
        .string();
}

} // namespace

std::string originalName(std::string_view imageID, Seconds date) {
    return TavroPaths::relativeImagePath(imageID, date, "png");
}

std::string withExtension(std::string_view name, std::string_view ext) {
    std::string out(stem(name));
    out += '.';
    out += ext;
    return out;
}

std::string thumbnailName(std::string_view imageID, Seconds date) {
    return TavroPaths::relativeImagePath(imageID, date, "jpg");
}

std::string markedCopyName(std::string_view originalName) {
    return std::string(stem(originalName)) + "-marked.png";
}

std::optional<fs::path> locate(Folder folder, std::string_view name) {
    return TavroPaths::resolveInside(root(folder), name);
}

namespace {

std::optional<WriteFailure> writeFile(const fs::path& file, Bytes data) {
    const auto located = TavroPaths::openFolderOf(file, false);
    if (!located.folder.fd)
        return failure(file, located.folder.error, located.folder.link);
    const int folder = located.folder.fd.get();
    const char* name = located.name.c_str();
    struct stat existing {};
    // Inside the library the name is examined without following a link, so a link shows as
    // S_ISLNK; outside it, a link's target is examined. `replaces` records whether there is an old
    // mode to copy.
    const bool replaces =
        ::fstatat(folder, name, &existing, located.inside ? AT_SYMLINK_NOFOLLOW : 0) == 0;
    // A link in the file's place inside the library is neither followed nor replaced.
    if (replaces && located.inside && S_ISLNK(existing.st_mode))
        return failure(file, ELOOP, relativeToLibrary(file));
    std::string temporary;
    int fd = -1;
    // Only EEXIST tries again with a new name; any other open error returns at once. Sixteen
    // clashes in a row are reported as EEXIST.
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = temporaryName(located.name);
        // Private from the start; a file that replaces another takes the old one's mode below.
        fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      TavroPaths::privateFileMode);
        if (fd < 0 && errno != EEXIST)
            return failure(file, errno);
    }
    if (fd < 0)
        return failure(file, EEXIST);
    int error = 0;
    // Cleared so that a writeAll() failure that set no errno is reported as EIO rather than as a
    // stale value.
    errno = 0;
    if (!writeAll(fd, data))
        error = errno ? errno : EIO;
    // The & 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits of st_mode.
    if (!error && replaces && ::fchmod(fd, existing.st_mode & 07777) != 0)
        error = errno;
    // The data is synced before the rename, so the name never points at a file whose contents have
    // not reached the disk.
    if (!error && ::fsync(fd) != 0)
        error = errno;
    // The close runs even after an earlier error, so the descriptor is never leaked; its own error
    // is kept only when nothing failed before it.
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::renameat(folder, temporary.c_str(), folder, name) != 0)
        error = errno;
    if (error) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return failure(file, error);
    }
    return std::nullopt;
}

} // namespace

bool writeAll(int fd, Bytes data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // pwrite at the offset `done` writes from the start of the file, whatever the descriptor's
        // position.
        const ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write is turned into EIO so that the loop cannot spin forever without
        // progress.
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

std::optional<std::string> writeAtomically(const fs::path& file, Bytes data) {
    if (auto failed = writeFile(file, data))
        return std::move(failed->text);
    return std::nullopt;
}

std::optional<WriteFailure> write(Folder folder, std::string_view name, Bytes data) {
    const auto target = locate(folder, name);
    if (!target)
        return WriteFailure{"Could not write " + std::string(name) +
                            ": the name leaves its folder"};
    // This may throw, which writeThumbnail() catches; writeFile() itself reports failures only
    // through its result.
    TavroPaths::ensureParentDirectory(*target);
    return writeFile(*target, data);
}

bool writeThumbnail(std::string_view name, Bytes jpeg) {
    try {
        return !write(Folder::thumbs, name, jpeg);
    } catch (const fs::filesystem_error&) {
        // No folder, no thumbnail: callers fall back to the original, as for any failed write.
        return false;
    }
}

void remove(Folder folder, std::string_view name) {
    if (const auto file = locate(folder, name))
        removeFile(*file);
}

void removeFile(const fs::path& file) {
    const auto located = TavroPaths::openFolderOf(file, false);
    struct stat status {};
    // The name is examined without following a link, so a link is unlinked itself and its target
    // stays; a folder is skipped.
    if (!located.folder.fd ||
        ::fstatat(located.folder.fd.get(), located.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
            0 ||
        S_ISDIR(status.st_mode))
        return;
    ::unlinkat(located.folder.fd.get(), located.name.c_str(), 0);
}

TavroPaths::FileDescriptor hold(Folder folder, std::string_view name) {
    const auto file = locate(folder, name);
    if (!file)
        return {};
    auto opened = TavroPaths::openFile(*file, O_RDONLY | O_NONBLOCK);
    // The shared lock lasts as long as the returned descriptor stays open. It fails while a claim
    // holds the exclusive lock, and returning {} then closes the file.
    if (opened.fd && ::flock(opened.fd.get(), LOCK_SH | LOCK_NB) != 0)
        return {};
    return std::move(opened.fd);
}

std::variant<Claim, Removal> claim(const fs::path& file, Seconds writtenFrom) {
    auto located = TavroPaths::openFolderOf(file, false);
    if (!located.folder.fd)
        return Removal::failed;
    Claim claimed{std::move(located.folder.fd), std::move(located.name), {}};
    claimed.file =
        TavroPaths::FileDescriptor(::openat(claimed.folder.get(), claimed.name.c_str(),
                                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A link fails to open under O_NOFOLLOW, and an unreadable file fails too. The claim is still
    // returned without a file, so that removeClaimed() can remove the name.
    if (!claimed.file)
        return claimed;
    if (::flock(claimed.file.get(), LOCK_EX | LOCK_NB) != 0) {
        // A file system without locks cannot tell who needs the file: it stays.
        if (errno != EWOULDBLOCK)
            return Removal::failed;
        // Holders share the lock; a claim takes it whole.
        return ::flock(claimed.file.get(), LOCK_SH | LOCK_NB) == 0 ? Removal::held : Removal::busy;
    }
    struct stat status {};
    // The modification time is compared as fractional seconds. When fstat fails, the file counts
    // as not written since then.
    if (::fstat(claimed.file.get(), &status) == 0 &&
        double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9 >= writtenFrom)
        return Removal::written;
    return claimed;
}

Removal removeClaimed(const Claim& claim) {
    struct stat status {};
    struct stat locked {};
    if (::fstatat(claim.folder.get(), claim.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISDIR(status.st_mode))
        return Removal::failed;
    // If a different file has been renamed into the name since the claim, for example by
    // writeFile(), its inode or device differs from the locked one and it stays.
    if (claim.file && (::fstat(claim.file.get(), &locked) != 0 || locked.st_ino != status.st_ino ||
                       locked.st_dev != status.st_dev))
        return Removal::failed;
    return ::unlinkat(claim.folder.get(), claim.name.c_str(), 0) == 0 ? Removal::removed
                                                                      : Removal::failed;
}

Contents read(Folder folder, std::string_view name) {
    using Status = Contents::Status;
    const auto file = locate(folder, name);
    if (!file)
        return {Status::refusedName};
    const auto opened = TavroPaths::openFile(*file, O_RDONLY | O_NONBLOCK);
    if (!opened.fd) {
        if (!opened.link.empty())
            return {Status::failed, {}, TavroPaths::refusedLinkText(opened.link)};
        if (opened.error == ENOENT || opened.error == ENOTDIR || opened.error == EISDIR)
            return {Status::missing};
        return {Status::failed, {}, std::strerror(opened.error)};
    }
    struct stat status {};
    if (::fstat(opened.fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {Status::missing};
    Contents contents{Status::read};
    // st_size is only the first guess. When the buffer fills, it grows by 64 KiB and reading goes
    // on until it returns 0, so a file reported as 0 bytes or one that grew is still read whole.
    contents.bytes.resize(std::size_t(status.st_size));
    std::size_t done = 0;
    for (;;) {
        if (done == contents.bytes.size())
            contents.bytes.resize(done + 64 * 1024);
        const ssize_t n =
            ::read(opened.fd.get(), contents.bytes.data() + done, contents.bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {Status::failed, {}, std::strerror(errno)};
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    // This trims to the bytes actually read, so a file that shrank after fstat returns only what
    // was read.
    contents.bytes.resize(done);
    return contents;
}

bool isTemporaryName(std::string_view fileName) {
    // Eleven is the shortest possible temporary name: a dot, a one-character name, a dot and eight
    // suffix characters, as in ".a.k3x9q0zz".
    if (fileName.size() < 11 || fileName.front() != '.')
        return false;
    const auto suffix = fileName.substr(fileName.size() - 9);
    return suffix.front() == '.' &&
           suffix.substr(1).find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz") ==
               std::string_view::npos;
}

std::optional<std::int64_t> byteCount(Folder folder, std::string_view name) {
    const auto file = locate(folder, name);
    if (!file)
        return std::nullopt;
    const auto located = TavroPaths::openFolderOf(*file, false);
    struct stat status {};
    if (!located.folder.fd ||
        ::fstatat(located.folder.fd.get(), located.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
            0 ||
        !S_ISREG(status.st_mode))
        return std::nullopt;
    return std::int64_t(status.st_size);
}

std::int64_t imageFolderBytes() {
    std::int64_t total = 0;
    for (const Folder folder : {Folder::captures, Folder::thumbs}) {
        std::error_code error;
        // The error_code forms are used so that a missing root or a failing step ends that
        // folder's walk instead of throwing.
        fs::recursive_directory_iterator it(root(folder),
                                            fs::directory_options::skip_permission_denied, error);
        for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
            const fs::path& entry = it->path();
            std::error_code statusError;
            // symlink_status does not follow links, so a link is never counted as the regular file
            // it points to.
            const fs::file_status status = it->symlink_status(statusError);
            if (const auto name = entry.filename().string();
                name.starts_with('.') && !isTemporaryName(name)) {
                if (fs::is_directory(status))
                    it.disable_recursion_pending();
                continue;
            }
            if (statusError || !fs::is_regular_file(status))
                continue;
            std::error_code sizeError;
            const auto size = it->file_size(sizeError);
            if (!sizeError)
                total += std::int64_t(size);
        }
    }
    return total;
}

} // namespace tavro::LibraryFiles
