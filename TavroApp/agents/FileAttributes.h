#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tavro {

// What a new copy of a file must keep of the file it replaces, beside its bytes: its owner, its
// permission bits and its extended attributes, the access control list among them. A client's
// file may hold secrets: a copy that let one more user read it, or one user fewer, is refused.
struct FileAttributes {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    // Name and value of each extended attribute the file has.
    std::vector<std::pair<std::string, std::string>> extended;

    bool operator==(const FileAttributes&) const = default;

    // The attributes of `file` (no link: the file itself), or why they can't be read, for the
    // user, with `shownAs` naming the file.
    static std::variant<FileAttributes, std::string> of(const std::filesystem::path& file,
                                                        const std::filesystem::path& shownAs);

    // Gives the open file `fd` these attributes, the permission bits last. Returns why not, for
    // the user, when the file cannot have them (another owner that this process cannot give it,
    // an attribute it may not set), with `shownAs` naming the file.
    std::optional<std::string> applyTo(int fd, const std::filesystem::path& shownAs) const;
};

} // namespace tavro
