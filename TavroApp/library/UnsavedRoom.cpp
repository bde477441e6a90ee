#include "library/UnsavedRoom.h"

#include "files/LibraryFiles.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace tavro::UnsavedRoom {

namespace {

using TavroPaths::FileDescriptor;

// A room this process holds: its file, open and locked for as long as it is held.
struct Held {
    std::mutex mutex; // its growing and its writing, one at a time
    FileDescriptor fd;
    std::uint64_t bytes = 0;
};

std::mutex heldMutex;
std::map<std::string, std::shared_ptr<Held>> held; // by the room's path

fs::path roomOf(const fs::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".room");
}

std::string keyOf(const fs::path& room) {
    return room.lexically_normal().string();
}

std::shared_ptr<Held> heldRoom(const fs::path& room) {
    std::lock_guard lock(heldMutex);
    const auto found = held.find(keyOf(room));
    return found == held.end() ? nullptr : found->second;
}

std::string failure(const fs::path& file, int error) {
    return "Could not write " + file.filename().string() + ": " + std::strerror(error);
}

// Whether `fd` is the file `name` of `folder` still: a sweep may have removed the file between
// its opening and its locking.
bool stillNamed(int folder, const char* name, int fd) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

struct Opened {
    std::shared_ptr<Held> room;
    bool fresh = false;
    int error = 0;
};

// The room, made when missing, opened and locked as this process's. A sweep that claimed it a
// moment before removes it: it is made again.
Opened openRoom(int folder, const char* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const bool fresh = ::faccessat(folder, name, F_OK, AT_SYMLINK_NOFOLLOW) != 0;
        FileDescriptor fd(::openat(folder, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                                   TavroPaths::privateFileMode));
        if (!fd)
            return {nullptr, false, errno};
        // A file system without locks holds the room all the same, unowned as before.
        const bool locked = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
        if ((!locked && errno != EWOULDBLOCK && errno != EINTR) ||
            (locked && stillNamed(folder, name, fd.get()))) {
            auto room = std::make_shared<Held>();
            room->fd = std::move(fd);
            return {std::move(room), fresh, 0};
        }
        fd = {};
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {nullptr, false, EWOULDBLOCK};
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
    std::shared_ptr<Held> holding = heldRoom(room);
    bool fresh = false;
    if (!holding) {
        Opened opened = openRoom(folder, name);
        if (!opened.room)
            return failure(room, opened.error);
        holding = std::move(opened.room);
        fresh = opened.fresh;
    }
    std::lock_guard growing(holding->mutex);
    if (holding->bytes < bytes) {
        // The blocks themselves, not a size: a sparse file would leave the write to find them.
        if (const int error = ::posix_fallocate(holding->fd.get(), 0, off_t(bytes))) {
            if (fresh)
                ::unlinkat(folder, name, 0);
            return failure(room, error);
        }
        holding->bytes = bytes;
    } else if (holding->bytes > bytes && ::ftruncate(holding->fd.get(), off_t(bytes)) == 0) {
        holding->bytes = bytes;
    }
    std::lock_guard lock(heldMutex);
    held.emplace(keyOf(room), holding);
    return std::nullopt;
}

std::optional<std::string> write(const fs::path& file, std::span<const std::uint8_t> data) {
    if (auto failed = take(file, data.size()))
        return failed;
    const fs::path room = roomOf(file);
    const auto located = TavroPaths::openFolderOf(room, false);
    const std::shared_ptr<Held> holding = heldRoom(room);
    if (!located.folder.fd || !holding)
        return failure(file, located.folder.fd ? ENOENT : located.folder.error);
    std::lock_guard writing(holding->mutex);
    const int fd = holding->fd.get();
    // Cut to size before the bytes go in: a kill meanwhile leaves no whole-looking file.
    int error = 0;
    errno = 0;
    if (::ftruncate(fd, off_t(data.size())) != 0)
        error = errno;
    holding->bytes = std::min<std::uint64_t>(holding->bytes, data.size());
    if (!error && (!LibraryFiles::writeAll(fd, data) || ::fsync(fd) != 0))
        error = errno ? errno : EIO;
    if (!error && ::renameat(located.folder.fd.get(), located.name.c_str(), located.folder.fd.get(),
                             file.filename().c_str()) != 0)
        error = errno;
    if (error)
        return failure(file, error);
    // The file is in its place: its lock goes with the room's descriptor.
    std::lock_guard lock(heldMutex);
    if (const auto found = held.find(keyOf(room)); found != held.end() && found->second == holding)
        held.erase(found);
    return std::nullopt;
}

void note(const fs::path& file, std::span<const std::uint8_t> data) {
    const std::shared_ptr<Held> holding = heldRoom(roomOf(file));
    if (!holding)
        return;
    std::lock_guard writing(holding->mutex);
    if (data.size() >= holding->bytes)
        return;
    std::vector<std::uint8_t> noted(data.begin(), data.end());
    noted.push_back(0);
    LibraryFiles::writeAll(holding->fd.get(), noted);
}

void release(const fs::path& file) {
    const fs::path room = roomOf(file);
    std::shared_ptr<Held> holding;
    {
        std::lock_guard lock(heldMutex);
        const auto found = held.find(keyOf(room));
        if (found == held.end())
            return;
        holding = std::move(found->second);
        held.erase(found);
    }
    // Removed while still locked, so that no sweep takes it for one left unfinished.
    LibraryFiles::removeFile(room);
}

std::optional<FileDescriptor> claim(int folder, const fs::path& hidden) {
    // This process's own rooms whatever the file system makes of locks.
    if (heldRoom(hidden))
        return std::nullopt;
    const std::string name = hidden.filename().string();
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (!S_ISREG(status.st_mode))
        return FileDescriptor();
    FileDescriptor fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return std::nullopt;
    if (!stillNamed(folder, name.c_str(), fd.get()))
        return std::nullopt;
    return fd;
}

} // namespace tavro::UnsavedRoom
