/*
 * Takes and gives back the client's lock folder by making and removing it with mkdir and rmdir,
 * where only one of several racing processes can succeed. The folder's modification time, recorded
 * right after taking it and after each renew, lets the holder tell later whether the lock is still
 * its own. A holder whose folder was taken over as stale neither renews it nor removes it.
 */
#include "agents/ClientFileLock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace tavro {

namespace {

// Turns a stat time into time since the Unix epoch, which is system_clock's epoch too, so the
// lock's age can be found by subtraction.
nanoseconds sinceEpoch(const timespec& time) {
    return seconds(time.tv_sec) + nanoseconds(time.tv_nsec);
}

// Exact field comparison: a touch by another holder that differs only in nanoseconds still counts
// as a change.
bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

fs::path ClientFileLock::lockPath(const fs::path& file) {
    fs::path lock = file;
    lock += ".lock";
    return lock;
}

ClientFileLock::ClientFileLock(const fs::path& file, milliseconds wait)
    : path_(lockPath(file)) {
    // The deadline runs on steady_clock, so a change of the wall clock cannot shorten or lengthen
    // the wait; only the lock's age uses wall time.
    const auto deadline = steady_clock::now() + wait;
    milliseconds pause(10);
    for (;;) {
        // Success means this process made the folder, and so holds the lock.
        if (::mkdir(path_.c_str(), 0777) == 0) {
            struct stat info {};
            held_ = ::stat(path_.c_str(), &info) == 0;
            stamp_ = info.st_mtim;
            if (held_)
                return;
        } else if (errno != EEXIST) {
            failure_ = path_.string() + " can't be made (" + std::strerror(errno) +
                       "), so the file was left as it is.";
            return;
        } else {
            struct stat info {};
            if (::stat(path_.c_str(), &info) != 0) {
                // Given back between the two calls: try again at once.
                if (errno == ENOENT)
                    continue;
            } else {
                // Example: a folder last touched 12 s ago has an age of 12000 ms, more than
                // `staleAfter`, so it is removed and made again.
                const auto age = system_clock::now().time_since_epoch() - sinceEpoch(info.st_mtim);
                // A holder that is gone: the client takes such a lock over, and so do we.
                if (age > staleAfter && (::rmdir(path_.c_str()) == 0 || errno == ENOENT))
                    continue;
            }
        }
        const auto now = steady_clock::now();
        if (now >= deadline) {
            failure_ = "Another program is changing the file and holds " + path_.string() +
                       ", so the file was left as it is. Try again in a moment.";
            return;
        }
        // Never sleeps past the deadline; the pauses run 10, 20, 40, 80, 160, 320 ms, then 500 ms
        // each.
        std::this_thread::sleep_for(std::min<steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, milliseconds(500));
    }
}

ClientFileLock::~ClientFileLock() {
    // A lock that was taken over after it went stale carries the new holder's time and is left to
    // them.
    if (held_ && stillOurs())
        ::rmdir(path_.c_str());
}

bool ClientFileLock::stillOurs() const {
    struct stat info {};
    return ::stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           sameTime(info.st_mtim, stamp_);
}

bool ClientFileLock::renew() {
    if (!held_ || !stillOurs()) {
        held_ = false;
        return false;
    }
    // Ours still, and given back as ours, even where the touch fails.
    struct stat info {};
    // A null time list sets both times to now; the time read back becomes the new stamp that later
    // checks compare with.
    if (::utimensat(AT_FDCWD, path_.c_str(), nullptr, 0) == 0 && ::stat(path_.c_str(), &info) == 0)
        stamp_ = info.st_mtim;
    return true;
}

} // namespace tavro
