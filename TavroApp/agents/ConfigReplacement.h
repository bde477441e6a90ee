#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tavro {

// A new copy of a configuration file, written in full beside it and renamed over it at the end,
// so that readers see the old file or the whole new one. It takes the old file's mode and owner:
// a user's file written by root stays the user's, and a file of another user that this process
// cannot give back is refused. Removed unless committed.
class ConfigReplacement {
public:
    // Writes `text` beside `target` (no link: the file itself). Returns the copy, or why not,
    // for the user, with `shownAs` naming the file.
    static std::variant<ConfigReplacement, std::string> write(const std::filesystem::path& target,
                                                              std::string_view text,
                                                              const std::filesystem::path& shownAs);

    ConfigReplacement(ConfigReplacement&& other) noexcept;
    ConfigReplacement& operator=(ConfigReplacement&&) = delete;
    ConfigReplacement(const ConfigReplacement&) = delete;
    ConfigReplacement& operator=(const ConfigReplacement&) = delete;
    ~ConfigReplacement();

    // Renames the copy over the target. Returns the error text, when the target is as it was.
    std::optional<std::string> commit();

private:
    ConfigReplacement(std::filesystem::path temporary, std::filesystem::path target,
                      std::filesystem::path shownAs);

    std::filesystem::path temporary_;
    std::filesystem::path target_;
    std::filesystem::path shownAs_;
};

} // namespace tavro
