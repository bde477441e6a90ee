#pragma once

#include "agents/FileAttributes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tavro {

// A new copy of a file, written in full beside it and renamed over it at the end, so that readers
// see the old file or the whole new one. It takes the attributes it is given (those of the file it
// replaces): a user's file written by root stays the user's, and keeps who else may read it.
// Removed unless committed; a copy left by a process that was killed is removed the next time
// that file is written.
class ConfigReplacement {
public:
    // Writes `text` beside `target` (no link: the file itself) with `attributes`, or a new
    // private file's when there are none. Returns the copy, or why not, for the user, with
    // `shownAs` naming the file.
    static std::variant<ConfigReplacement, std::string>
    write(const std::filesystem::path& target, std::string_view text,
          const std::filesystem::path& shownAs, const std::optional<FileAttributes>& attributes);

    // Removes the copies beside `target` that no live process is writing any more.
    static void removeLeftovers(const std::filesystem::path& target);

    ConfigReplacement(ConfigReplacement&& other) noexcept;
    ConfigReplacement& operator=(ConfigReplacement&&) = delete;
    ConfigReplacement(const ConfigReplacement&) = delete;
    ConfigReplacement& operator=(const ConfigReplacement&) = delete;
    ~ConfigReplacement();

    // Renames the copy over the target. Returns the error text, when the target is as it was.
    std::optional<std::string> commit();

private:
    ConfigReplacement(int fd, std::filesystem::path temporary, std::filesystem::path target,
                      std::filesystem::path shownAs);
    void close();

    // Open, and locked (flock), while the copy is ours: what tells a live copy from a leftover.
    int fd_ = -1;
    std::filesystem::path temporary_;
    std::filesystem::path target_;
    std::filesystem::path shownAs_;
};

} // namespace tavro
