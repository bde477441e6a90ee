#include "agents/MCPInstaller.h"

#include "agents/AgentConfigFile.h"
#include "agents/ShellQuote.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace tavro {

namespace {

constexpr const char* entryName = "tavro";

bool present(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

bool isExecutableFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool onSearchPath(std::string_view program, std::string_view searchPath) {
    while (!program.empty()) {
        const auto colon = searchPath.find(':');
        const std::string_view folder = searchPath.substr(0, colon);
        if (!folder.empty() && isExecutableFile(fs::path(folder) / program))
            return true;
        if (colon == std::string_view::npos)
            return false;
        searchPath.remove_prefix(colon + 1);
    }
    return false;
}

// A moved or older copy of the server is another server; the same file under another name (the
// build folder's link beside the app, a link the user made, the server it links to) is this one.
// A relative command would be found from the client's own working folder: never ours.
bool namesServer(const std::string& command, const fs::path& server) {
    if (command == server.string())
        return true;
    std::error_code error;
    return fs::path(command).is_absolute() && fs::equivalent(command, server, error);
}

// The same library folder however it is spelled (a trailing slash, "..", a link on the way); an
// entry without one names the server's own default, as does an app without one.
bool sameLibrary(const std::optional<std::string>& named, const std::optional<fs::path>& ours) {
    if (!named || !ours)
        return !named && !ours;
    if (*named == ours->string())
        return true;
    std::error_code error;
    return fs::path(*named).is_absolute() && fs::equivalent(*named, *ours, error);
}

// Why a servers member that is there cannot take the entry, in words that follow "the file":
// replacing a list or a text with an object would lose what it holds. Null holds nothing.
std::optional<std::string> serversProblem(const json& root, std::string_view key) {
    const auto found = root.find(key);
    if (found == root.end() || found->is_object() || found->is_null())
        return std::nullopt;
    const char* kind = found->is_array()    ? "a list"
                       : found->is_string() ? "text"
                       : found->is_number() ? "a number"
                                            : "true or false";
    return "has \"" + std::string(key) + "\" as " + kind + " where an object of servers belongs";
}

} // namespace

MCPInstaller::MCPInstaller(AgentHome home, std::chrono::milliseconds lockWait)
    : home_(std::move(home))
    , lockWait_(lockWait) {}

std::optional<std::chrono::milliseconds> MCPInstaller::lockWait(Client client) const {
    if (!mcpClientInfo(client).locksItsFile)
        return std::nullopt;
    return lockWait_;
}

bool MCPInstaller::serverIsExecutable() const {
    return isExecutableFile(home_.server);
}

fs::path MCPInstaller::configPath(Client client) const {
    const MCPClientInfo& info = mcpClientInfo(client);
    const fs::path& base = info.base == ConfigBase::home ? home_.home : home_.configHome;
    return base / info.configFile;
}

bool MCPInstaller::isLikelyInstalled(Client client) const {
    const MCPClientInfo& info = mcpClientInfo(client);
    const fs::path& base = info.base == ConfigBase::home ? home_.home : home_.configHome;
    return onSearchPath(info.program, home_.searchPath) || present(configPath(client)) ||
           present(base / info.markerFolder);
}

json MCPInstaller::serverEntry(Client client) const {
    const MCPClientInfo& info = mcpClientInfo(client);
    json env = {{"TAVRO_AGENT", std::string(info.agentName)}};
    if (home_.library)
        env["TAVRO_HOME"] = home_.library->string();
    json entry = {{"command", home_.server.string()}, {"args", json::array()}, {"env", env}};
    if (info.namesTransport)
        entry["type"] = "stdio";
    return entry;
}

std::string MCPInstaller::configSnippet(Client client) const {
    const MCPClientInfo& info = mcpClientInfo(client);
    json snippet = {{std::string(info.serversKey), {{entryName, serverEntry(client)}}}};
    try {
        return snippet.dump(2);
    } catch (const json::exception&) {
        // Text that is not valid UTF-8: no snippet to show rather than a broken one.
        return {};
    }
}

std::string MCPInstaller::claudeCodeCommand() const {
    std::string command = "claude mcp add --scope user tavro --env TAVRO_AGENT=" +
                          std::string(mcpClientInfo(Client::claudeCode).agentName);
    if (home_.library)
        command += " --env " + shellQuoted("TAVRO_HOME=" + home_.library->string());
    return command + " -- " + shellQuoted(home_.server.string());
}

MCPInstaller::Status MCPInstaller::status(Client client) const {
    const auto contents = AgentConfigFile::read(configPath(client));
    if (contents.state == AgentConfigFile::Contents::State::unreadable)
        return Status::unreadable(contents.reason);
    if (auto problem = serversProblem(contents.root, mcpClientInfo(client).serversKey))
        return Status::unreadable(*problem);
    const json& servers = contents.root.value(mcpClientInfo(client).serversKey, json());
    if (!servers.is_object())
        return Status::notConnected();
    const json& entry = servers.value(entryName, json());
    if (!entry.is_object())
        return Status::notConnected();
    const json& command = entry.value("command", json());
    if (!command.is_string())
        return Status::notConnected();
    const std::string& path = command.get_ref<const std::string&>();
    if (!namesServer(path, home_.server))
        return Status::stale(path);
    // An entry that sends the agent to another library is as wrong as one of another copy.
    const json& env = entry.value("env", json());
    const json& library = env.is_object() ? env.value("TAVRO_HOME", json()) : json();
    const std::optional<std::string> named =
        library.is_string() ? std::optional(library.get<std::string>()) : std::nullopt;
    return sameLibrary(named, home_.library) ? Status::connected() : Status::otherLibrary(path);
}

// Ours over what the user added to an entry there before: other members and variables stay.
json MCPInstaller::mergedEntry(const json& existing, Client client) const {
    json entry = serverEntry(client);
    if (!existing.is_object())
        return entry;
    json merged = existing;
    json env = existing.value("env", json());
    if (!env.is_object())
        env = json::object();
    env.erase("TAVRO_HOME");
    for (const auto& variable : entry["env"].items())
        env[variable.key()] = variable.value();
    for (const auto& member : entry.items())
        merged[member.key()] = member.value();
    merged["env"] = std::move(env);
    return merged;
}

fs::path MCPInstaller::install(Client client) const {
    const MCPClientInfo& info = mcpClientInfo(client);
    const fs::path file = configPath(client);
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error)
        throw MCPInstallError("The folder " + file.parent_path().string() + " can't be created (" +
                              error.message() + ")");
    const auto failure = AgentConfigFile::update(
        file, lockWait(client), [&](const AgentConfigFile::Contents& contents) {
            if (contents.state == AgentConfigFile::Contents::State::unreadable)
                throw MCPInstallError(contents.problem +
                                      ", so it was left as it is. Add the server by hand instead.");
            const std::string key(info.serversKey);
            if (auto problem = serversProblem(contents.root, key))
                throw MCPInstallError(file.string() + " " + *problem +
                                      ", so it was left as it is. Add the server by hand instead.");
            json root = contents.root;
            if (!root.contains(key) || !root[key].is_object())
                root[key] = json::object();
            root[key][entryName] = mergedEntry(root[key].value(entryName, json()), client);
            return std::optional(std::move(root));
        });
    if (failure)
        throw MCPInstallError(*failure);
    return file;
}

void MCPInstaller::remove(Client client) const {
    const MCPClientInfo& info = mcpClientInfo(client);
    const fs::path file = configPath(client);
    const AgentConfigFile::Change edit =
        [&](const AgentConfigFile::Contents& contents) -> std::optional<json> {
        if (contents.state != AgentConfigFile::Contents::State::object)
            return std::nullopt;
        json root = contents.root;
        auto servers = root.find(info.serversKey);
        if (servers == root.end() || !servers->is_object() || !servers->contains(entryName))
            return std::nullopt;
        servers->erase(entryName);
        return root;
    };
    // Nothing to take out: neither the file nor the client's lock is touched.
    if (!edit(AgentConfigFile::read(file)))
        return;
    const auto failure = AgentConfigFile::update(file, lockWait(client), edit);
    if (failure)
        throw MCPInstallError(*failure);
}

} // namespace tavro
