#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavro {

// One agent client's JSON configuration file as the installer reads and writes it. The file
// belongs to the user and to the client: what cannot be edited safely is left as it is.
namespace AgentConfigFile {

struct Contents {
    enum class State {
        missing,
        object,
        // Present but not a plain JSON object (comments, a trailing comma, an array, unreadable
        // bytes): editing it would lose what the user keeps there.
        unreadable,
    };
    State state = State::missing;
    // The top-level object; an empty object for a missing or blank file.
    nlohmann::json root = nlohmann::json::object();
    // Why an unreadable file could not be used, for the user: `reason` after the file's path.
    std::string problem;
    // What is wrong with it, in words that follow "the file" ("isn't plain JSON …").
    std::string reason;
};

Contents read(const std::filesystem::path& file);

// "<file>.tavro-backup" beside the file.
std::filesystem::path backupPath(const std::filesystem::path& file);

// Pretty printed with sorted keys, slashes as they are, and a final line break; nothing when the
// value holds text that is not UTF-8.
std::optional<std::string> serialise(const nlohmann::json& value);

// Why the file must be left alone although it could be replaced: a file the user made read-only
// (its owner may not write it; a rename would replace it all the same). Nothing otherwise.
std::optional<std::string> writeProtection(const std::filesystem::path& file);

// What an update makes of the file as read: the new top-level object, or nothing to leave the
// file as it is. It may throw to refuse, which leaves the file as it is too.
using Change = std::function<std::optional<nlohmann::json>(const Contents&)>;

// Reads the file, hands it to `change` and replaces the file atomically with what comes back,
// together with its backup, which then holds the file as it was (no backup, no write). The new
// copies are written first; then, with `lockWait` under the client's own lock on the file
// (ClientFileLock), waiting that long at most for it, the file is replaced only while it is still
// what was read; otherwise it is read and changed again. A symbolic link is written through to
// its target, so the link stays; the file and its backup keep the file's owner, permission bits
// and extended attributes (a file whose owner or attributes cannot be kept is refused). Copies
// left by an earlier run that was killed are removed first. Returns the error text on failure,
// when the file and its backup are as they were.
std::optional<std::string> update(const std::filesystem::path& file,
                                  std::optional<std::chrono::milliseconds> lockWait,
                                  const Change& change);

} // namespace AgentConfigFile

} // namespace tavro
