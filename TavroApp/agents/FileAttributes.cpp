#include "agents/FileAttributes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tavro {

namespace {

constexpr const char* accessList = "system.posix_acl_access";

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

std::string attributeName(const std::string& name) {
    return name == accessList ? std::string("access control list") : "extended attribute " + name;
}

// Calls `get(buffer, size)` until the buffer is large enough for what it gives (which may grow
// between a call for the size and the next): the bytes, or the errno.
template <typename Get> std::variant<std::string, int> sized(Get get) {
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return errno;
        std::string bytes(std::size_t(size), '\0');
        const ssize_t got = get(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(std::size_t(got));
            return bytes;
        }
        if (errno != ERANGE)
            return errno;
    }
}

std::vector<std::string> names(const std::string& list) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\0', at);
        names.push_back(list.substr(at, end - at));
        at = end == std::string::npos ? list.size() : end + 1;
    }
    return names;
}

bool unsupported(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP;
}

} // namespace

std::variant<FileAttributes, std::string> FileAttributes::of(const fs::path& file,
                                                             const fs::path& shownAs) {
    const auto failure = [&](int error) {
        return shownAs.string() + " can't be read (" + std::strerror(error) + ")";
    };
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return failure(errno);
    FileAttributes attributes{info.st_uid, info.st_gid, mode_t(info.st_mode & 07777), {}};
    const auto list = sized(
        [&](char* buffer, std::size_t size) { return ::listxattr(file.c_str(), buffer, size); });
    if (const int* error = std::get_if<int>(&list))
        return unsupported(*error) ? std::variant<FileAttributes, std::string>(attributes)
                                   : failure(*error);
    for (const std::string& name : names(std::get<std::string>(list))) {
        const auto value = sized([&](char* buffer, std::size_t size) {
            return ::getxattr(file.c_str(), name.c_str(), buffer, size);
        });
        if (const int* error = std::get_if<int>(&value)) {
            // Removed between the two calls.
            if (*error == ENODATA)
                continue;
            return failure(*error);
        }
        attributes.extended.emplace_back(name, std::get<std::string>(value));
    }
    // In one order whatever the file system lists them in, so that two files compare.
    std::sort(attributes.extended.begin(), attributes.extended.end());
    return attributes;
}

std::optional<std::string> FileAttributes::applyTo(int fd, const fs::path& shownAs) const {
    const auto refusal = [&](const std::string& what, int error) {
        return shownAs.string() + " has " + what +
               ", which a copy written by Tavro could not keep (" + std::strerror(error) +
               "), so it was left as it is. Add the server by hand instead.";
    };
    // A file that changed hands would be the client's no more: it might not read it at all.
    if ((owner != ::geteuid() || group != ::getegid()) && ::fchown(fd, owner, group) != 0) {
        const std::string holder = owner != ::geteuid() ? userName(owner) : groupName(group);
        return shownAs.string() + " belongs to " + holder +
               ", and a copy written by Tavro would not, so it was left as it is. Add the server "
               "by hand instead.";
    }
    // What the new file got from its folder (a default access list) but the old one lacks goes.
    const auto had =
        sized([&](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); });
    if (const auto* list = std::get_if<std::string>(&had))
        for (const std::string& name : names(*list)) {
            const bool kept = std::any_of(extended.begin(), extended.end(),
                                          [&](const auto& entry) { return entry.first == name; });
            if (!kept && ::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA &&
                name.rfind("security.", 0) != 0)
                return refusal("no " + attributeName(name), errno);
        }
    for (const auto& entry : extended) {
        // A plain reference: clang before 16 cannot capture a structured binding.
        const std::string& name = entry.first;
        const std::string& value = entry.second;
        const auto current = sized([&](char* buffer, std::size_t size) {
            return ::fgetxattr(fd, name.c_str(), buffer, size);
        });
        if (const auto* same = std::get_if<std::string>(&current); same && *same == value)
            continue;
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return refusal("its " + attributeName(name), errno);
    }
    // Last: a change of owner clears the set-id bits, and an access list sets the group's.
    if (::fchmod(fd, mode) != 0)
        return "Could not write " + shownAs.string() + ": " + std::strerror(errno);
    return std::nullopt;
}

} // namespace tavro
