/*
 * Turns installer results into what the Agent tab shows and runs a client's connect, repair or
 * disconnect. read and perform only call the installer and can run on a copy off the GUI thread;
 * take, began and ended fold their results back into the statuses, the running actions and the
 * last error. row derives each client's status line, tone, action and busy flag from that state,
 * and orderedClients sorts the clients for display.
 */
#include "agents/MCPConnectionModel.h"

#include "agents/AgentTexts.h"

#include <algorithm>

namespace tavro {

namespace {

// Joins lead, display name, tail and reason into one message.
std::string failure(std::string_view lead, MCPClient client, std::string_view why) {
    return std::string(lead) + std::string(mcpClientInfo(client).displayName) +
           std::string(AgentTexts::configFailedTail) + std::string(why);
}

} // namespace

MCPConnectionModel::MCPConnectionModel(MCPInstaller installer)
    : installer_(std::move(installer)) {}

MCPConnectionModel::Statuses MCPConnectionModel::read() const {
    Statuses statuses;
    for (const MCPClientInfo& info : mcpClients())
        statuses[info.client] = installer_.status(info.client);
    return statuses;
}

void MCPConnectionModel::take(const Statuses& statuses, Clock::time_point readAt) {
    for (const auto& [client, status] : statuses) {
        // try_emplace records the first read's time for a client; after that, a read older than
        // the stored time is skipped (stored 10, read at 9), so a slow earlier read cannot
        // overwrite a newer one, while an equal time is taken.
        auto [last, fresh] = readAt_.try_emplace(client, readAt);
        if (!fresh && last->second > readAt)
            continue;
        last->second = readAt;
        statuses_[client] = status;
    }
}

void MCPConnectionModel::refresh() {
    const auto readAt = Clock::now();
    take(read(), readAt);
}

std::optional<std::string> MCPConnectionModel::perform(MCPClient client, Action action) const {
    // Disconnect needs no server check, and any exception becomes an update-failed message.
    if (action == Action::disconnect) {
        try {
            installer_.remove(client);
            return std::nullopt;
        } catch (const std::exception& error) {
            return failure(AgentTexts::updateFailed, client, error.what());
        }
    }
    // Connect and repair both take this path: check the server, then install only when the file
    // does not already read as connected.
    try {
        // An entry naming a program that is not there would read "Connected" and start nothing.
        if (!installer_.serverIsExecutable())
            throw MCPInstallError(std::string(AgentTexts::serverNotThere) +
                                  installer_.serverExecutable().string());
        // A second Connect, from a double click or a screen reader, is not a reason to rewrite.
        if (installer_.status(client) != MCPInstaller::Status::connected())
            installer_.install(client);
        return std::nullopt;
    } catch (const std::exception& error) {
        return failure(AgentTexts::writeFailed, client, error.what());
    }
}

void MCPConnectionModel::began(MCPClient client, Action action) {
    // A new action clears the error only when it was this client's, so another client's failure
    // stays shown.
    running_[client] = action;
    if (error_ && errorClient_ == client)
        error_.reset();
}

void MCPConnectionModel::ended(MCPClient client, const std::optional<std::string>& failure) {
    const auto action = running_.find(client);
    // A missing entry counts as connecting, and the flag is taken before the entry is erased.
    const bool connecting = action == running_.end() || action->second != Action::disconnect;
    if (action != running_.end())
        running_.erase(action);
    if (!failure) {
        // Any success clears the error, whichever client it belonged to.
        error_.reset();
        return;
    }
    // The Agent tab shows the failure beside the client.
    error_ = failure;
    errorClient_ = client;
    // Only a failed connect or repair points the manual set-up at this client; a failed disconnect
    // leaves it as it was.
    if (connecting)
        manualClient_ = client;
}

// Runs on the calling thread, in the same began, perform, ended order that the list spreads across
// threads, then reads again.
void MCPConnectionModel::run(MCPClient client, Action action) {
    began(client, action);
    ended(client, perform(client, action));
    refresh();
}

void MCPConnectionModel::connect(MCPClient client) {
    run(client, Action::connect);
}

void MCPConnectionModel::disconnect(MCPClient client) {
    run(client, Action::disconnect);
}

// Performs whatever the row offers at the moment: connect, repair or disconnect.
void MCPConnectionModel::act(MCPClient client) {
    run(client, row(client).action);
}

MCPInstaller::Status MCPConnectionModel::status(MCPClient client) const {
    const auto found = statuses_.find(client);
    // A client that has not been read yet counts as not connected.
    return found == statuses_.end() ? MCPInstaller::Status::notConnected() : found->second;
}

std::vector<MCPClient> MCPConnectionModel::orderedClients() const {
    struct Entry {
        MCPClient client;
        bool installed;
        std::string_view name;
    };
    std::vector<Entry> entries;
    for (const MCPClientInfo& info : mcpClients())
        entries.push_back(
            {info.client, installer_.isLikelyInstalled(info.client), info.displayName});
    // Clients likely installed come first, then the rest by display name compared byte by byte;
    // equal keys keep table order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.installed != b.installed)
            return a.installed;
        return a.name < b.name;
    });
    std::vector<MCPClient> clients;
    for (const Entry& entry : entries)
        clients.push_back(entry.client);
    return clients;
}

MCPConnectionModel::Row MCPConnectionModel::row(MCPClient client) const {
    const MCPClientInfo& info = mcpClientInfo(client);
    // Starts from a not-connected line, tertiary tone and Connect; the status kind then refines
    // these.
    Row row{client,
            std::string(info.displayName),
            !installer_.isLikelyInstalled(client),
            std::string(info.description),
            Tone::tertiary,
            Action::connect};
    switch (status(client).kind) {
    case MCPInstaller::Status::Kind::notConnected:
        break;
    case MCPInstaller::Status::Kind::connected:
        // A connected entry whose server program is not executable reads as a Repair case.
        if (!installer_.serverIsExecutable()) {
            row.statusLine = AgentTexts::serverGone;
            row.tone = Tone::stale;
            row.action = Action::repair;
            break;
        }
        row.statusLine = AgentTexts::connected;
        row.tone = Tone::connected;
        row.action = Action::disconnect;
        break;
    case MCPInstaller::Status::Kind::otherLibrary:
        row.statusLine = AgentTexts::otherLibrary;
        row.tone = Tone::stale;
        row.action = Action::repair;
        break;
    case MCPInstaller::Status::Kind::stale:
        row.statusLine = AgentTexts::stale;
        row.tone = Tone::stale;
        row.action = Action::repair;
        break;
    case MCPInstaller::Status::Kind::unreadable:
        // Connect stays offered: its refusal says what to do instead.
        row.statusLine = std::string(AgentTexts::brokenFile) + status(client).problem;
        row.tone = Tone::stale;
        break;
    }
    // A running action replaces the line and tone with its progress but keeps the action, so the
    // row's button stays offered while busy.
    if (const auto action = running_.find(client); action != running_.end()) {
        row.busy = true;
        row.statusLine = action->second == Action::disconnect ? AgentTexts::disconnecting
                                                              : AgentTexts::connecting;
        row.tone = Tone::tertiary;
    }
    return row;
}

} // namespace tavro
