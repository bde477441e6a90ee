#pragma once

#include "agents/MCPInstaller.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavro {

// What the agent connection list shows and does, apart from drawing it: the last read state of
// each client, the last failure, the order of the rows and the texts of each row.
class MCPConnectionModel {
public:
    enum class Tone { tertiary, connected, stale };
    enum class Action { connect, repair, disconnect };

    struct Row {
        MCPClient client;
        std::string name;
        bool notDetected = false;
        std::string statusLine;
        Tone tone = Tone::tertiary;
        Action action = Action::connect;
        // An action of the client's runs, and the status line says so.
        bool busy = false;

        bool operator==(const Row&) const = default;
    };
    using Statuses = std::map<MCPClient, MCPInstaller::Status>;
    using Clock = std::chrono::steady_clock;

    explicit MCPConnectionModel(MCPInstaller installer);

    // Each client's state as its file holds it now: it reads every file, on any thread.
    Statuses read() const;
    // Takes what a read begun at `readAt` found, client by client, unless a read begun later
    // was taken already.
    void take(const Statuses& statuses, Clock::time_point readAt);
    // Reads every client's file again.
    void refresh();

    // What the button named `action` does to the client's file as it is now, on any thread:
    // Connect and Repair make the entry this app's, changing nothing where it is already;
    // Disconnect takes it out. Returns the failure, in words for the user.
    std::optional<std::string> perform(MCPClient client, Action action) const;
    // An action of the client's that began: an earlier failure of it is no longer current.
    void began(MCPClient client, Action action);
    // The action ended, having failed as `failure` says or not.
    void ended(MCPClient client, const std::optional<std::string>& failure);
    bool running(MCPClient client) const { return running_.contains(client); }
    bool anyRunning() const { return !running_.empty(); }

    // Each does what its name says, keeps or clears the failure, then refreshes.
    void connect(MCPClient client);
    void disconnect(MCPClient client);
    // Connect, repair or disconnect, as the row's button says.
    void act(MCPClient client);

    MCPInstaller::Status status(MCPClient client) const;
    const std::optional<std::string>& error() const { return error_; }
    // Installed clients first, each group by name.
    std::vector<MCPClient> orderedClients() const;
    Row row(MCPClient client) const;

    std::filesystem::path configPath(MCPClient client) const {
        return installer_.configPath(client);
    }
    bool serverMissing() const { return !installer_.serverIsExecutable(); }
    std::string manualCommand() const { return installer_.claudeCodeCommand(); }
    // For the client whose file could not be written last, so that a pasted entry has that
    // client's shape and agent name; the Claude desktop app's until then.
    std::string manualSnippet() const { return installer_.configSnippet(manualClient_); }

private:
    void run(MCPClient client, Action action);

    MCPInstaller installer_;
    Statuses statuses_;
    std::map<MCPClient, Clock::time_point> readAt_;
    std::map<MCPClient, Action> running_;
    std::optional<std::string> error_;
    MCPClient errorClient_ = MCPClient::claudeCode;
    MCPClient manualClient_ = MCPClient::claudeDesktop;
};

} // namespace tavro
