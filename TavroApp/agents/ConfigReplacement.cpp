#include "agents/ConfigReplacement.h"

#include "files/LibraryFiles.h"
#include "model/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace tavro {

namespace {

std::string userName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return "the user " + std::string(found->pw_name);
    return "the user with id " + std::to_string(uid);
}

std::string groupName(gid_t gid) {
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return "the group " + std::string(found->gr_name);
    return "the group with id " + std::to_string(gid);
}

fs::path temporaryBeside(const fs::path& target) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix(8, '0');
    for (char& c : suffix)
        c = digits[random() % (sizeof digits - 1)];
    return target.parent_path() / ("." + target.filename().string() + ".tavro-" + suffix);
}

std::string writeFailure(const fs::path& shownAs, int error) {
    return "Could not write " + shownAs.string() + ": " + std::strerror(error);
}

} // namespace

ConfigReplacement::ConfigReplacement(fs::path temporary, fs::path target, fs::path shownAs)
    : temporary_(std::move(temporary))
    , target_(std::move(target))
    , shownAs_(std::move(shownAs)) {}

ConfigReplacement::ConfigReplacement(ConfigReplacement&& other) noexcept
    : temporary_(std::exchange(other.temporary_, {}))
    , target_(std::move(other.target_))
    , shownAs_(std::move(other.shownAs_)) {}

ConfigReplacement::~ConfigReplacement() {
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

std::variant<ConfigReplacement, std::string>
ConfigReplacement::write(const fs::path& target, std::string_view text, const fs::path& shownAs) {
    struct stat existing {};
    const bool replaces = ::stat(target.c_str(), &existing) == 0;
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = temporaryBeside(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    TavroPaths::privateFileMode);
        if (fd < 0 && errno != EEXIST)
            return writeFailure(shownAs, errno);
    }
    if (fd < 0)
        return writeFailure(shownAs, EEXIST);
    ConfigReplacement copy(temporary, target, shownAs);
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    int error = 0;
    errno = 0;
    if (!LibraryFiles::writeAll(fd, LibraryFiles::Bytes(data, text.size())))
        error = errno ? errno : EIO;
    if (!error && replaces && ::fchmod(fd, existing.st_mode & 07777) != 0)
        error = errno;
    // A file that changed hands would be the client's no more: it might not read it at all.
    const bool otherOwner =
        replaces && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid());
    if (!error && otherOwner && ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        ::close(fd);
        const std::string owner =
            existing.st_uid != ::geteuid() ? userName(existing.st_uid) : groupName(existing.st_gid);
        return shownAs.string() + " belongs to " + owner +
               ", and a copy written by Tavro would not, so it was left as it is. Add the server "
               "by hand instead.";
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error)
        return writeFailure(shownAs, error);
    return copy;
}

std::optional<std::string> ConfigReplacement::commit() {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return writeFailure(shownAs_, errno);
    temporary_.clear();
    return std::nullopt;
}

} // namespace tavro
