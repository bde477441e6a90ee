/*
 * Writes a file's replacement under a hidden, randomly named sibling, keeps an exclusive flock on
 * it while the object lives, and renames it over the target on commit. The copy sits in the
 * target's own folder, so the rename stays on one file system and replaces the file in one step.
 * An uncommitted copy is unlinked by the destructor. removeLeftovers deletes the siblings whose
 * lock it can take, which only copies without a live writer allow.
 */
#include "agents/ConfigReplacement.h"

#include "files/LibraryFiles.h"
#include "model/Paths.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace tavro {

namespace {

// 36 symbols, so eight of them give 36^8, about 2.8 trillion, names; `sizeof digits - 1` leaves
// out the terminating NUL.
constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t suffixLength = 8;

// For "config.json" this is ".config.json.tavro-"; the leading dot hides the copy from plain
// listings.
std::string temporaryPrefix(const fs::path& target) {
    return "." + target.filename().string() + ".tavro-";
}

fs::path temporaryBeside(const fs::path& target) {
    // One generator per thread, seeded once, so threads never share its state.
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string suffix(suffixLength, '0');
    for (char& c : suffix)
        c = digits[random() % (sizeof digits - 1)];
    return target.parent_path() / (temporaryPrefix(target) + suffix);
}

std::string writeFailure(const fs::path& shownAs, int error) {
    return "Could not write " + shownAs.string() + ": " + std::strerror(error);
}

// Whether the path still names the file open as `fd`: a leftover sweep of another process may
// have taken a copy for its own between its creation and its lock.
bool stillNamed(int fd, const fs::path& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

ConfigReplacement::ConfigReplacement(int fd, fs::path temporary, fs::path target, fs::path shownAs)
    : fd_(fd)
    , temporary_(std::move(temporary))
    , target_(std::move(target))
    , shownAs_(std::move(shownAs)) {}

// The moved-from object keeps fd -1 and an empty path, so its destructor neither unlinks nor
// closes anything.
ConfigReplacement::ConfigReplacement(ConfigReplacement&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , temporary_(std::exchange(other.temporary_, {}))
    , target_(std::move(other.target_))
    , shownAs_(std::move(other.shownAs_)) {}

ConfigReplacement::~ConfigReplacement() {
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    close();
}

void ConfigReplacement::close() {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

std::variant<ConfigReplacement, std::string>
ConfigReplacement::write(const fs::path& target, std::string_view text, const fs::path& shownAs,
                         const std::optional<FileAttributes>& attributes) {
    fs::path temporary;
    int fd = -1;
    // O_EXCL guarantees a name nobody had; a clash (EEXIST) tries a fresh name, up to 16 times,
    // and any other error fails at once.
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = temporaryBeside(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    TavroPaths::privateFileMode);
        if (fd < 0 && errno != EEXIST)
            return writeFailure(shownAs, errno);
        // A sweep in another process may have opened and locked the new file first, or already
        // unlinked it; either way this name is dropped.
        if (fd >= 0 && (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(fd, temporary))) {
            ::close(fd);
            fd = -1;
        }
    }
    // All 16 names clashed or were lost, reported as EEXIST.
    if (fd < 0)
        return writeFailure(shownAs, EEXIST);
    // From here the object owns the descriptor and the name, so each early return below unlinks
    // the half-written copy.
    ConfigReplacement copy(fd, temporary, target, shownAs);
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    // Cleared so that a write failure which sets no errno is reported as EIO.
    errno = 0;
    if (!LibraryFiles::writeAll(fd, LibraryFiles::Bytes(data, text.size())))
        return writeFailure(shownAs, errno ? errno : EIO);
    // Applied before fsync so the attributes reach the disk with the bytes; without them the copy
    // keeps the private mode it was opened with.
    if (attributes)
        if (auto refusal = attributes->applyTo(fd, shownAs))
            return *refusal;
    if (::fsync(fd) != 0)
        return writeFailure(shownAs, errno);
    return copy;
}

void ConfigReplacement::removeLeftovers(const fs::path& target) {
    const std::string prefix = temporaryPrefix(target);
    // A bare file name has an empty parent, which opendir fails on, so nothing is swept then.
    DIR* folder = ::opendir(target.parent_path().c_str());
    if (!folder)
        return;
    const int at = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        // Only names of exactly the prefix plus eight symbols from `digits` are candidates, e.g.
        // ".config.json.tavro-a1b2c3d4"; the target and other files are never touched.
        if (name.size() != prefix.size() + suffixLength ||
            name.substr(0, prefix.size()) != prefix ||
            name.find_first_not_of(digits, prefix.size()) != std::string_view::npos)
            continue;
        // O_NOFOLLOW keeps a link of that name from being followed, and O_NONBLOCK keeps a FIFO
        // from blocking the open; the regular-file check below then skips both.
        const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        // A copy still being written is locked by its writer; one whose writer is gone is not.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(at, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(folder);
}

std::optional<std::string> ConfigReplacement::commit() {
    // On failure `temporary_` is kept, so the destructor removes the copy and the target keeps its
    // old bytes.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return writeFailure(shownAs_, errno);
    // Cleared first, so the destructor does not unlink the name that is now the target's.
    temporary_.clear();
    close();
    return std::nullopt;
}

} // namespace tavro
