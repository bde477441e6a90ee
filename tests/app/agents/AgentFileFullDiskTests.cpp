// A client's file written on a full disk (a mount namespace of the program's own): nothing changes.
#include "agents/AgentConfigFile.h"
#include "agents/MCPInstaller.h"

#include "SmallDisk.h"
#include "TempLibrary.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace tavro;
using namespace tavro::test;

// Builds a Claude Code config of 12,000 projects on a small disk, connects it, then fills the disk
// so that removing the entry finds first no room at all and then room for the rewritten file but
// not for its backup. Each time the remove must fail with the no-space message, leave the file and
// its backup exactly as they were, and leave no partial copy beside them. Once the disk is freed,
// the same remove succeeds and the backup then holds the connected text.
TEST(AgentFileFullDisk, AWriteWithoutRoomForTheFileAndItsBackupChangesNeither) {
    SmallDisk disk(16 << 20);
    TempFolder home;
    const fs::path file = home.path() / ".claude.json", backup = AgentConfigFile::backupPath(file);
    nlohmann::json projects;
    for (int i = 0; i < 12000; ++i)
        projects["/work/p" + std::to_string(i)] = std::string(220, 'a' + i % 26);
    writeFile(file, nlohmann::json({{"projects", projects}}).dump());
    const MCPInstaller installer({home.path(), home.path() / ".config", "/opt/tavro-mcp", ""});
    installer.install(MCPClient::claudeCode);
    // The backup holds the text from before install's write, so `original` is the file as it was
    // before connecting.
    const std::string connected = readFile(file), original = readFile(backup);

    // No room at all, then room for the new file but not for the backup.
    for (const off_t left : {off_t(0), off_t(connected.size() + (64 << 10))}) {
        SCOPED_TRACE(left);
        disk.fill(left);
        std::string failure = "none";
        try {
            installer.remove(MCPClient::claudeCode);
        } catch (const MCPInstallError& error) {
            failure = error.what();
        }
        EXPECT_NE(failure.find("No space left on device, so the file was left as it is."),
                  std::string::npos)
            << failure;
        EXPECT_EQ(readFile(file), connected);
        EXPECT_EQ(readFile(backup), original);
        // Only the config file and its backup may be in the folder; a third entry would be a
        // temporary copy cut short.
        EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), fs::directory_iterator()), 2)
            << "no copy cut short is left";
        disk.free();
    }
    installer.remove(MCPClient::claudeCode);
    EXPECT_EQ(readFile(backup), connected);
}
