#include "files/UnreachableLibrary.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro {

std::optional<std::string> unreachableLibrary(const std::filesystem::path& database,
                                              std::string_view then) {
    const std::string afterwards = ", then " + std::string(then) + ".";
    // Each step of the path in turn: the first that cannot be looked at says why.
    std::filesystem::path walked;
    for (const auto& part : database) {
        const auto next = walked / part;
        struct stat facts {};
        if (::lstat(next.c_str(), &facts) == 0) {
            walked = next;
            continue;
        }
        const int error = errno;
        if (walked.empty())
            return std::nullopt;
        switch (error) {
        case ENOENT:
            // Missing, so it is made at the next start: unless the folder it goes in is closed.
            if (::access(walked.c_str(), W_OK | X_OK) != 0 && errno == EACCES)
                return "It cannot be made: the folder " + walked.string() +
                       " does not let you add to it (permission denied). Check that the folder "
                       "is yours" +
                       afterwards;
            return std::nullopt;
        case EACCES:
            return "It cannot be reached: the folder " + walked.string() +
                   " does not let you in (permission denied). Check that the folder is yours" +
                   afterwards;
        case ENOTDIR:
            return "It cannot be reached: " + walked.string() +
                   " is a file, not a folder. Move the file away" + afterwards;
        default:
            return "It cannot be reached (" + std::string(std::strerror(error)) +
                   "). Check the folders on its way" + afterwards;
        }
    }
    return std::nullopt;
}

} // namespace tavro
