#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

namespace tavro {

// The lock an agent client takes on its own configuration file while it changes it: the folder
// "<file>.lock" beside the file (beside a link, not its target), made to take the lock and
// removed to give it back. A holder touches the folder while it works; one left untouched for
// longer than `staleAfter` belongs to a holder that is gone and is taken over, so a crash of
// either side never blocks the other for long.
class ClientFileLock {
public:
    static constexpr std::chrono::milliseconds staleAfter{10000};
    // Longer than `staleAfter`, so that a lock left by a crash is always taken over in time.
    static constexpr std::chrono::milliseconds defaultWait{15000};

    static std::filesystem::path lockPath(const std::filesystem::path& file);

    // Takes the lock on `file`, waiting at most `wait` for its holder.
    ClientFileLock(const std::filesystem::path& file, std::chrono::milliseconds wait);
    // Gives the lock back when it is still this one's.
    ~ClientFileLock();
    ClientFileLock(const ClientFileLock&) = delete;
    ClientFileLock& operator=(const ClientFileLock&) = delete;

    bool held() const { return held_; }
    // Why the lock could not be taken, for the user.
    const std::string& failure() const { return failure_; }
    // Touches the lock so that nobody takes it for stale; false when another holder has taken
    // it over meanwhile, when it is this one's no more.
    bool renew();

private:
    bool stillOurs() const;

    std::filesystem::path path_;
    bool held_ = false;
    std::string failure_;
    // The folder's modification time as this holder last set it.
    timespec stamp_{};
};

} // namespace tavro
