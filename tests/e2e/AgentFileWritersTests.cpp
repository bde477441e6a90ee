// An agent client's file written beside its other writers: the real Claude Code CLI, another user.
#include "agents/MCPConnectionModel.h"

#include "ProcessRunner.h"
#include "TempLibrary.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace tavro;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// `claude mcp add <name>`, with `ours` run as soon as the kernel tells that the CLI took its lock.
void race(const fs::path& home, const std::string& name, const std::function<void()>& ours) {
    const int events = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(events, home.c_str(), IN_CREATE), 0);
    test::ProcessRunner claude({"/usr/bin/env", "-i", "HOME=" + home.string(), "PATH=/usr/bin:/bin",
                                "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1", TAVRO_CLAUDE, "mcp",
                                "add", "--scope", "user", name, "--", "/bin/true"});
    claude.start();
    bool held = false;
    alignas(inotify_event) char buffer[4096];
    for (pollfd ready{events, POLLIN, 0}; !held && ::poll(&ready, 1, 30000) == 1;)
        for (ssize_t at = 0, n = ::read(events, buffer, sizeof buffer); at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            held = held || std::string(event->name) == ".claude.json.lock";
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    ::close(events);
    ours();
    const auto result = claude.wait();
    EXPECT_TRUE(held) << "the CLI never took its lock";
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST(AgentFileWriters, ConnectAndDisconnectKeepTheCLIsWritesAndTheirOwn) {
    test::TempFolder folder;
    const fs::path home = folder.path(), file = home / ".claude.json";
    MCPConnectionModel model(MCPInstaller({home, home / ".config", "/bin/true", ""}));
    constexpr MCPClient claude = MCPClient::claudeCode;
    // A few megabytes of what a client used for a while keeps beside its servers.
    json projects;
    for (int i = 0; i < 14000; ++i)
        projects["/work/p" + std::to_string(i)]["exampleFiles"] = {std::string(200, 'a' + i % 26)};
    test::writeFile(file, json({{"projects", projects}}).dump(2));

    std::vector<std::string> added;
    for (int trial = 0; trial < 20; ++trial)
        for (const bool connect : {true, false}) {
            added.push_back("other-" + std::to_string(added.size()));
            race(home, added.back(),
                 [&] { connect ? model.connect(claude) : model.disconnect(claude); });
            const json servers = json::parse(test::readFile(file))["mcpServers"];
            for (const std::string& name : added)
                EXPECT_TRUE(servers.contains(name)) << name << " of the CLI was lost";
            EXPECT_EQ(servers.contains("tavro"), connect) << "Tavro's write was lost, " << trial;
            EXPECT_EQ(model.row(claude).statusLine,
                      connect ? "Connected" : "Terminal and IDE agent");
        }
    EXPECT_EQ(json::parse(test::readFile(file))["projects"], projects);
    EXPECT_FALSE(fs::exists(home / ".claude.json.lock"));
}

TEST(AgentFileWriters, AnotherUsersFileKeepsItsOwnerOrIsLeftAlone) {
    ASSERT_EQ(::geteuid(), 0u) << "only root makes a file of another user, as CI runs";
    test::TempFolder folder;
    const fs::path home = folder.path(), file = home / ".claude.json";
    test::writeFile(file, R"({"keep": 1})");
    ASSERT_EQ(::chown(home.c_str(), 4343, 4343) | ::chmod(home.c_str(), 0755) |
                  ::chown(file.c_str(), 4242, 4242) | ::chmod(file.c_str(), 0644),
              0);
    const auto owner = [&] {
        struct stat info {};
        ::stat(file.c_str(), &info);
        return std::tuple(info.st_uid, info.st_gid, info.st_mode & 07777);
    };

    // Written by root, the file goes back to its owner.
    MCPInstaller({home, home / ".config", "/opt/tavro/tavro-mcp", ""})
        .install(MCPClient::claudeCode);
    const std::string connected = test::readFile(file);
    EXPECT_NE(connected.find("/opt/tavro/tavro-mcp"), std::string::npos);
    EXPECT_EQ(owner(), std::tuple(4242u, 4242u, 0644u));

    // The home's user cannot give a file away: nothing changes, and the error says why.
    const auto result = test::ProcessRunner::run(
        {"/usr/bin/setpriv", "--reuid=4343", "--regid=4343", "--clear-groups", "/usr/bin/env", "-i",
         "HOME=" + home.string(), TAVRO_E2E_CONNECT, "/opt/tavro/tavro-mcp"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(file.string() + " belongs to the user with id 4242"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(test::readFile(file), connected);
    EXPECT_EQ(owner(), std::tuple(4242u, 4242u, 0644u));
    EXPECT_EQ(std::distance(fs::directory_iterator(home), fs::directory_iterator()), 2)
        << "the file and root's backup: no copy, backup or lock of the user's";
}

} // namespace
