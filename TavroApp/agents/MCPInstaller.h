#pragma once

#include "agents/AgentHome.h"
#include "agents/ClientFileLock.h"
#include "agents/MCPClient.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavro {

// A configuration file that could not be written or was left alone; `what()` says why, for the
// user.
class MCPInstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Connects agent clients to tavro-mcp by editing their own configuration files: one server entry
// named "tavro" under the client's servers member, and nothing else in the file changed. Every
// call reads the file again; nothing is remembered between calls.
class MCPInstaller {
public:
    using Client = MCPClient;

    struct Status {
        // `unreadable`: a file that is there but cannot be used, so nobody can tell.
        // `otherLibrary`: this server, sent to another library than the app's.
        enum class Kind { stale, notConnected, connected, unreadable, otherLibrary };
        Kind kind = Kind::notConnected;
        // The command of an entry that names another server, for `stale`.
        std::string existingPath;
        // What is wrong with the file, for `unreadable`, in words that follow "the file".
        std::string problem;

        static Status stale(std::string path) { return {Kind::stale, std::move(path), {}}; }
        static Status otherLibrary(std::string path) {
            return {Kind::otherLibrary, std::move(path), {}};
        }
        static Status notConnected() { return {}; }
        static Status connected() { return {Kind::connected, {}, {}}; }
        static Status unreadable(std::string why) { return {Kind::unreadable, {}, std::move(why)}; }
        bool operator==(const Status&) const = default;
    };

    // `lockWait`: how long a write waits for a client that holds its own file.
    explicit MCPInstaller(AgentHome home,
                          std::chrono::milliseconds lockWait = ClientFileLock::defaultWait);

    const std::filesystem::path& serverExecutable() const { return home_.server; }
    // Whether the server is there to be started: an executable file.
    bool serverIsExecutable() const;

    std::filesystem::path configPath(Client client) const;
    // A hint for ordering and labels only: every operation works for every client.
    bool isLikelyInstalled(Client client) const;

    // Names the library too when the server would not find the app's by itself, and the
    // transport for the clients whose documented entries do.
    nlohmann::json serverEntry(Client client) const;
    // The entry Connect and Repair write over `existing`: ours, keeping the other members and
    // environment variables the user gave it.
    nlohmann::json mergedEntry(const nlohmann::json& existing, Client client) const;
    // The servers member with the entry alone, as a user pastes it into a client's file; empty
    // when the server's path cannot be written as JSON.
    std::string configSnippet(Client client) const;
    // The Claude Code command line that adds the server for every project of the user, the path
    // quoted for a POSIX shell.
    std::string claudeCodeCommand() const;

    Status status(Client client) const;
    // Writes the entry, after a backup of the file, and returns the file's path. A file that is
    // not a plain JSON object is left byte for byte as it was, and the error says so. Each write
    // keeps what the client writes meanwhile: under its lock where it has one, and only over the
    // file as read.
    std::filesystem::path install(Client client) const;
    // Deletes the entry when there is one; a missing or unreadable file, or one without the
    // entry, is no error and is not touched.
    void remove(Client client) const;

private:
    std::optional<std::chrono::milliseconds> lockWait(Client client) const;

    AgentHome home_;
    std::chrono::milliseconds lockWait_;
};

} // namespace tavro
