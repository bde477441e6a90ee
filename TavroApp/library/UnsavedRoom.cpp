#include "library/UnsavedRoom.h"

#include "files/LibraryFiles.h"
#include "model/LibraryOpen.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tavro::UnsavedRoom {

namespace {

std::mutex heldMutex;
std::set<std::string> held;

fs::path roomOf(const fs::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".room");
}

void hold(const fs::path& room, bool holding) {
    std::lock_guard lock(heldMutex);
    if (holding)
        held.insert(room.lexically_normal().string());
    else
        held.erase(room.lexically_normal().string());
}

std::string failure(const fs::path& file, int error) {
    return "Could not write " + file.filename().string() + ": " + std::strerror(error);
}

bool writeAll(int fd, std::span<const std::uint8_t> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

std::optional<std::string> take(const fs::path& file, std::uint64_t bytes) {
    const fs::path room = roomOf(file);
    const auto located = TavroPaths::openFolderOf(room, true);
    if (!located.folder.fd)
        return located.folder.link.empty() ? failure(room, located.folder.error)
                                           : TavroPaths::refusedLinkText(located.folder.link);
    const int folder = located.folder.fd.get();
    const char* name = located.name.c_str();
    const bool fresh = ::faccessat(folder, name, F_OK, AT_SYMLINK_NOFOLLOW) != 0;
    const TavroPaths::FileDescriptor fd(::openat(
        folder, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, TavroPaths::privateFileMode));
    if (!fd)
        return failure(room, errno);
    // The blocks themselves, not a size: a sparse file would leave the write to find them.
    if (const int error = ::posix_fallocate(fd.get(), 0, off_t(bytes))) {
        if (fresh)
            ::unlinkat(folder, name, 0);
        return failure(room, error);
    }
    hold(room, true);
    return std::nullopt;
}

std::optional<std::string> write(const fs::path& file, std::span<const std::uint8_t> data) {
    const fs::path room = roomOf(file);
    const auto located = TavroPaths::openFolderOf(room, false);
    TavroPaths::FileDescriptor fd;
    if (located.folder.fd)
        fd = TavroPaths::FileDescriptor(::openat(located.folder.fd.get(), located.name.c_str(),
                                                 O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || std::uint64_t(status.st_size) < data.size()) {
        fd = {};
        release(file);
        TavroPaths::ensureParentDirectory(file);
        return LibraryFiles::writeAtomically(file, data);
    }
    // Cut to size before the bytes go in: a kill meanwhile leaves no whole-looking file.
    int error = 0;
    errno = 0;
    if (::ftruncate(fd.get(), off_t(data.size())) != 0 || !writeAll(fd.get(), data) ||
        ::fsync(fd.get()) != 0)
        error = errno ? errno : EIO;
    if (::close(fd.release()) != 0 && !error)
        error = errno;
    if (!error && ::renameat(located.folder.fd.get(), located.name.c_str(), located.folder.fd.get(),
                             file.filename().c_str()) != 0)
        error = errno;
    if (error)
        return failure(file, error);
    hold(room, false);
    return std::nullopt;
}

void release(const fs::path& file) {
    const fs::path room = roomOf(file);
    LibraryFiles::removeFile(room);
    hold(room, false);
}

bool isHeld(const fs::path& hidden) {
    std::lock_guard lock(heldMutex);
    return held.count(hidden.lexically_normal().string()) > 0;
}

} // namespace tavro::UnsavedRoom
