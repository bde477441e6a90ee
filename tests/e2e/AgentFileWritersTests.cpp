// An agent client's file written beside its other writers: the real Claude Code CLI, another user.
#include "agents/FileAttributes.h"
#include "agents/MCPConnectionModel.h"

#include "ProcessRunner.h"
#include "TempLibrary.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
    // What a run killed while it wrote left behind.
    test::writeFile(home / "..claude.json.tavro-k1lled00", json({{"projects", projects}}).dump());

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
    for (const auto& entry : fs::directory_iterator(home))
        EXPECT_NE(entry.path().filename().string().rfind("..claude.json.tavro-", 0), 0u)
            << entry.path() << " left behind";
}

// A file that may hold secrets, readable by its owner and by one other user through its access
// control list, keeps all of that, and so does its backup.
TEST(AgentFileWriters, AnotherUsersFileKeepsItsOwnerAndWhoMayReadItOrIsLeftAlone) {
    ASSERT_EQ(::geteuid(), 0u) << "only root makes a file of another user, as CI runs";
    test::TempFolder folder;
    const fs::path home = folder.path(), file = home / ".claude.json";
    test::writeFile(file, R"({"keep": 1})");
    ASSERT_EQ(::chown(home.c_str(), 4343, 4343) | ::chmod(home.c_str(), 0755) |
                  ::chown(file.c_str(), 4242, 100) | ::chmod(file.c_str(), 0600),
              0);
    // setfacl -m u:4343:r: the owner may read and write, 4343 read, the group and others nothing.
    const std::uint16_t acl[] = {2,      0,      0x01, 6, 0xffff, 0xffff, 0x02, 4,
                                 4343,   0,      0x04, 0, 0xffff, 0xffff, 0x10, 4,
                                 0xffff, 0xffff, 0x20, 0, 0xffff, 0xffff};
    ASSERT_EQ(::setxattr(file.c_str(), "system.posix_acl_access", acl, sizeof acl, 0), 0);
    ASSERT_EQ(::setxattr(file.c_str(), "user.note", "mine", 4, 0), 0);
    const auto attributesOf = [](const fs::path& at) {
        return std::get<FileAttributes>(FileAttributes::of(at, at));
    };
    const FileAttributes before = attributesOf(file);
    ASSERT_EQ(before.mode, 0640u) << "the mask shows as the group's bits";
    ASSERT_EQ(before.extended.size(), 2u);

    // Written by root, the file and its backup are the owner's, with the same access.
    MCPInstaller({home, home / ".config", "/opt/tavro/tavro-mcp", ""})
        .install(MCPClient::claudeCode);
    const std::string connected = test::readFile(file);
    EXPECT_NE(connected.find("/opt/tavro/tavro-mcp"), std::string::npos);
    EXPECT_EQ(attributesOf(file), before);
    EXPECT_EQ(attributesOf(home / ".claude.json.tavro-backup"), before);

    // The home's user cannot give a file away: nothing changes, and the error says why.
    const auto result = test::ProcessRunner::run(
        {"/usr/bin/setpriv", "--reuid=4343", "--regid=4343", "--clear-groups", "/usr/bin/env", "-i",
         "HOME=" + home.string(), TAVRO_E2E_CONNECT, "/opt/tavro/tavro-mcp"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(file.string() + " belongs to the user with id 4242"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(test::readFile(file), connected);
    EXPECT_EQ(attributesOf(file), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(home), fs::directory_iterator()), 2)
        << "the file and root's backup: no copy, backup or lock of the user's";
}

} // namespace
