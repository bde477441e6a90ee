/*
 * Tests the installer that adds, repairs and removes a "tavro" server entry in each client's JSON
 * configuration file. The parameterised fixture runs every TEST_P once per row of clientCases.
 * Each test builds an AgentHome inside a temporary folder, drives MCPInstaller's status, install
 * and remove, and compares the file and its backup with nlohmann::json. The plain tests cover how
 * AgentHome is derived from the environment, where the server lies, client detection, the snippet
 * and shell command, and the client's lock. The rest cover concurrent writers through
 * AgentConfigFile::update, copies left beside the file, and FileAttributes refusing a copy.
 */
#include "agents/AgentConfigFile.h"
#include "agents/FileAttributes.h"
#include "agents/MCPInstaller.h"

#include "ProcessRunner.h"
#include "TempLibrary.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

using namespace tavro;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// What each client expects, written out here rather than taken from the installer's table.
struct ClientCase {
    MCPClient client;
    const char* file; // relative to the temporary home
    // Top-level member that holds the servers; entry() and every expected document are built under
    // this key.
    const char* serversKey;
    // Expected value of TAVRO_AGENT in the entry's env.
    const char* agentName;
    bool namesTransport; // "type": "stdio" in the entry, where the client documents it
};

// One row per client; INSTANTIATE_TEST_SUITE_P below names each instance by the client's id.
const ClientCase clientCases[] = {
    {MCPClient::claudeCode, ".claude.json", "mcpServers", "claude-code", true},
    {MCPClient::claudeDesktop, ".config/Claude/claude_desktop_config.json", "mcpServers",
     "claude-desktop", false},
    {MCPClient::cursor, ".cursor/mcp.json", "mcpServers", "cursor", false},
    {MCPClient::vsCode, ".config/Code/User/mcp.json", "servers", "vscode", true},
};

// Absolute server path given to most installers here; the tests expect it verbatim as the entry's
// command.
const std::string serverPath = "/opt/tavro/bin/tavro-mcp";

// A fresh temporary home per test, so each test starts with no configuration file and no backup.
class MCPInstallerTest : public ::testing::TestWithParam<ClientCase> {
protected:
    // Both the home and the configuration home lie inside folder_, so everything the installer
    // writes goes away with it.
    AgentHome where() const { return {folder_.path(), folder_.path() / ".config", serverPath, ""}; }
    fs::path file() const { return folder_.path() / GetParam().file; }
    // The backup name comes from AgentConfigFile, so the tests never spell it out.
    fs::path backup() const { return AgentConfigFile::backupPath(file()); }
    void put(const std::string& text) const {
        // Nested client files such as .config/Code/User/mcp.json need their folders made first.
        fs::create_directories(file().parent_path());
        test::writeFile(file(), text);
    }
    json stored() const { return json::parse(test::readFile(file())); }
    // Builds the entry the installer is expected to write. json equality ignores key order, so
    // adding "type" last does not matter.
    json entry(const std::string& command) const {
        json entry = {{"command", command},
                      {"args", json::array()},
                      {"env", {{"TAVRO_AGENT", GetParam().agentName}}}};
        if (GetParam().namesTransport)
            entry["type"] = "stdio";
        return entry;
    }

    // Must stay declared before installer_: members are built in declaration order, and
    // installer_'s initializer calls where(), which reads folder_.
    test::TempFolder folder_;
    MCPInstaller installer_{where()};
};

TEST_P(MCPInstallerTest, FreshInstallWritesOnlyTheEntry) {
    // Status moves from notConnected to connected around the install, and install returns the path
    // it wrote.
    EXPECT_EQ(installer_.status(GetParam().client), MCPInstaller::Status::notConnected());
    EXPECT_EQ(installer_.install(GetParam().client), file());
    EXPECT_EQ(stored(), json({{GetParam().serversKey, {{"tavro", entry(serverPath)}}}}));
    EXPECT_FALSE(fs::exists(backup())) << "no file was there to back up";
    EXPECT_EQ(installer_.status(GetParam().client), MCPInstaller::Status::connected());
    const std::string text = test::readFile(file());
    // Searches the raw text for a space after the colon, so the file must be written indented
    // rather than as a compact dump.
    EXPECT_NE(text.find("\"command\": \"/opt/tavro/bin/tavro-mcp\""), std::string::npos) << text;
}

TEST_P(MCPInstallerTest, InstallKeepsOtherServersAndMembersAndBacksUp) {
    // Holds both "mcpServers" and "servers", so whichever key the client uses, the other is
    // foreign data that must survive. The float and the negative number must also come back
    // unchanged.
    const json before = {
        {"theme", "dark"},
        {"numbers", {1, 2.5, -3}},
        {"mcpServers", {{"other", {{"command", "/usr/bin/other"}, {"args", {"--x"}}}}}},
        {"servers", {{"mine", {{"type", "http"}, {"url", "http://localhost:1/"}}}}},
    };
    // The backup must equal these exact bytes, not a re-serialisation of the parsed document.
    const std::string original = before.dump(4);
    put(original);
    installer_.install(GetParam().client);

    json expected = before;
    expected[GetParam().serversKey]["tavro"] = entry(serverPath);
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(test::readFile(backup()), original);
}

TEST_P(MCPInstallerTest, RepairReplacesAnEntryOfAnotherCopy) {
    // An entry pointing at another server copy, with a member the installer does not write and a
    // sibling entry.
    json before = {{GetParam().serversKey,
                    {{"tavro", {{"command", "/old/place/tavro-mcp"}, {"extra", true}}},
                     {"kept", {{"command", "kept"}}}}}};
    put(before.dump());
    // A foreign command is reported as stale together with the path it names.
    EXPECT_EQ(installer_.status(GetParam().client),
              MCPInstaller::Status::stale("/old/place/tavro-mcp"));
    installer_.install(GetParam().client);
    EXPECT_EQ(installer_.status(GetParam().client), MCPInstaller::Status::connected());
    // The entry's other members are the user's: they stay.
    json repaired = entry(serverPath);
    repaired["extra"] = true;
    EXPECT_EQ(stored()[GetParam().serversKey]["tavro"], repaired);
    EXPECT_EQ(stored()[GetParam().serversKey]["kept"], json({{"command", "kept"}}));
    EXPECT_EQ(json::parse(test::readFile(backup())), before);
}

TEST_P(MCPInstallerTest, DisconnectRemovesOnlyTheEntry) {
    // The other server must outlive both the install and the removal.
    put(json({{GetParam().serversKey, {{"other", {{"command", "x"}}}}}}).dump());
    installer_.install(GetParam().client);
    const std::string installed = test::readFile(file());
    installer_.remove(GetParam().client);
    EXPECT_EQ(stored(), json({{GetParam().serversKey, {{"other", {{"command", "x"}}}}}}));
    // The backup holds the file as install left it, that is, the state just before the removing
    // write.
    EXPECT_EQ(test::readFile(backup()), installed);
    EXPECT_EQ(installer_.status(GetParam().client), MCPInstaller::Status::notConnected());

    // Nothing left to remove: the file and its backup stay as they are.
    fs::remove(backup());
    const std::string after = test::readFile(file());
    // With no entry present, remove must not write: the file keeps its bytes and no new backup
    // appears.
    installer_.remove(GetParam().client);
    EXPECT_EQ(test::readFile(file()), after);
    EXPECT_FALSE(fs::exists(backup()));
}

TEST_P(MCPInstallerTest, DisconnectOfTheOnlyServerLeavesAnEmptyServersMember) {
    installer_.install(GetParam().client);
    installer_.remove(GetParam().client);
    // Removing the last entry leaves an empty servers object rather than deleting the member.
    EXPECT_EQ(stored(), json({{GetParam().serversKey, json::object()}}));
}

TEST_P(MCPInstallerTest, BackupHoldsTheFileBeforeTheLastWrite) {
    installer_.install(GetParam().client);
    const std::string first = test::readFile(file());
    // The second install writes identical content, yet it still backs up. With no file before the
    // first install, this backup can only come from the second one.
    installer_.install(GetParam().client);
    EXPECT_EQ(test::readFile(file()), first) << "installing twice gives the same file";
    EXPECT_EQ(test::readFile(backup()), first);
}

// Each with the true reason: a rewrite would drop comments, change a number or text, or cut what
// follows the value.
TEST_P(MCPInstallerTest, FileThatIsNotAPlainObjectIsLeftByteForByteSayingWhy) {
    // Substituted into the last two cases so the wrong-type check hits the member this client
    // actually reads.
    const std::string key = GetParam().serversKey;
    // Each text pairs with the exact reason expected in both status and the error. In "{"a": 1}
    // {"b": 2}" the first object takes 8 bytes, a space follows, and the second begins at byte 10.
    const std::pair<std::string, std::string> bad[] = {
        {"{\n  // my servers\n  \"servers\": {\"mine\": {\"command\": \"x\"}}\n}\n",
         "isn't plain JSON (it may hold comments or a trailing comma)"},
        {"{\"servers\": {\"mine\": {\"command\": \"x\"},},}",
         "isn't plain JSON (it may hold comments or a trailing comma)"},
        {"[{\"servers\": {}}]", "doesn't hold a JSON object at its top level"},
        {"\"just text\"", "doesn't hold a JSON object at its top level"},
        {"{\"servers\": {\"mine\": \"\xff\xfe\"}}", "holds bytes that aren't UTF-8 text"},
        {"{\"limit\": 1e400}", "holds a number too large to keep exactly"},
        {"{\"id\": 123456789012345678901234567890}",
         "holds a number too large to keep exactly (123456789012345678901234567890)"},
        {"{\"name\": \"\\ud800x\"}",
         "holds text that isn't valid Unicode (half of a \\u surrogate pair)"},
        {"{\"a\": 1} {\"b\": 2}", "has something after the end of its JSON (at byte 10)"},
        {"{\"" + key + "\": [\"keep-me\", {\"x\": 1}], \"other\": 1}",
         "has \"" + key + "\" as a list where an object of servers belongs"},
        {"{\"" + key + "\": \"keep-me\"}",
         "has \"" + key + "\" as text where an object of servers belongs"},
    };
    // For every case the file stays byte-for-byte as written, no backup is made, and remove stays
    // silent instead of throwing.
    for (const auto& [text, reason] : bad) {
        SCOPED_TRACE(text);
        put(text);
        // Clearing the backup first lets the check below catch one made during this case.
        fs::remove(backup());
        EXPECT_EQ(installer_.status(GetParam().client), MCPInstaller::Status::unreadable(reason));
        try {
            installer_.install(GetParam().client);
            ADD_FAILURE() << "installed over a file it could not read";
        } catch (const MCPInstallError& error) {
            // The message is the file path, a space, the reason, then a fixed closing sentence.
            EXPECT_EQ(std::string(error.what()),
                      file().string() + " " + reason +
                          ", so it was left as it is. Add the server by hand instead.");
        }
        EXPECT_EQ(test::readFile(file()), text);
        EXPECT_FALSE(fs::exists(backup()));
        EXPECT_NO_THROW(installer_.remove(GetParam().client));
        EXPECT_EQ(test::readFile(file()), text);
    }
}

TEST_P(MCPInstallerTest, BlankFileIsTakenAsEmpty) {
    // Whitespace alone is expected to count as an empty object, not as unreadable.
    put(" \n");
    installer_.install(GetParam().client);
    EXPECT_EQ(stored(), json({{GetParam().serversKey, {{"tavro", entry(serverPath)}}}}));
}

// A null holds nothing to keep; any other value that is not an object is refused above.
TEST_P(MCPInstallerTest, NullServersMemberIsReplaced) {
    // "keep" checks that replacing the null member leaves the rest of the document alone.
    put(json({{GetParam().serversKey, nullptr}, {"keep", 1}}).dump());
    installer_.install(GetParam().client);
    EXPECT_EQ(stored(),
              json({{GetParam().serversKey, {{"tavro", entry(serverPath)}}}, {"keep", 1}}));
}

TEST_P(MCPInstallerTest, LinkedFileIsWrittenThroughToItsTargetKeepingItsMode) {
    // The real file lives in a dotfiles folder with mode 0640, and the client path is a relative
    // symlink to it.
    const fs::path dotfiles = folder_.path() / "dotfiles";
    fs::create_directories(dotfiles);
    const fs::path target = dotfiles / "agent.json";
    test::writeFile(target, R"({"keep": true})");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_directories(file().parent_path());
    // A relative link, as dotfile managers make them.
    fs::create_symlink(fs::relative(target, file().parent_path()), file());

    installer_.install(GetParam().client);
    ASSERT_TRUE(fs::is_symlink(file()));
    // The link itself must be left untouched, including its relative target text.
    EXPECT_EQ(fs::read_symlink(file()), fs::relative(target, file().parent_path()));
    EXPECT_EQ(json::parse(test::readFile(target)),
              json({{"keep", true}, {GetParam().serversKey, {{"tavro", entry(serverPath)}}}}));
    // The mask drops file-type bits, so only the permission bits are compared.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, fs::perms(0640));
    // The backup sits beside the link path but holds the target's original text.
    EXPECT_EQ(test::readFile(backup()), R"({"keep": true})");

    installer_.remove(GetParam().client);
    ASSERT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(json::parse(test::readFile(target)),
              json({{"keep", true}, {GetParam().serversKey, json::object()}}));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, fs::perms(0640));
}

// A link whose target does not exist yet (a fresh dotfiles checkout) stays a link, and the
// entry lands in the file it names.
TEST_P(MCPInstallerTest, DanglingLinkIsWrittenThroughToTheFileItNames) {
    // Neither dotfiles nor not-yet exists, so writing through the link requires the installer to
    // create the target's folders.
    const fs::path target = folder_.path() / "dotfiles/not-yet/agent.json";
    fs::create_directories(file().parent_path());
    fs::create_symlink(target, file());

    installer_.install(GetParam().client);
    ASSERT_TRUE(fs::is_symlink(file()));
    // The absolute link text stays as it was.
    EXPECT_EQ(fs::read_symlink(file()), target);
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(json::parse(test::readFile(target)),
              json({{GetParam().serversKey, {{"tavro", entry(serverPath)}}}}));
}

TEST_P(MCPInstallerTest, ReplacedFileKeepsItsMode) {
    put("{}");
    // Mode 0600 must survive the install's replacement and the later removal.
    ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
    installer_.install(GetParam().client);
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::mask, fs::perms(0600));
    // The backup may hold the client's secrets too: no wider than the file.
    EXPECT_EQ(fs::status(backup()).permissions() & fs::perms::mask, fs::perms(0600));
    installer_.remove(GetParam().client);
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::mask, fs::perms(0600));
}

TEST_P(MCPInstallerTest, FolderThatCannotBeMadeIsReported) {
    // A plain file where the home and the configuration folder would have to be made.
    const fs::path blocker = folder_.path() / "blocker";
    test::writeFile(blocker, "not a folder");
    MCPInstaller installer({blocker / "home", blocker / "config", serverPath, ""});
    try {
        installer.install(GetParam().client);
        ADD_FAILURE() << "wrote below a plain file";
    } catch (const MCPInstallError& error) {
        EXPECT_NE(std::string(error.what()).find("can't be created"), std::string::npos)
            << error.what();
    }
    // The failed attempt must not disturb the blocking file.
    EXPECT_EQ(test::readFile(blocker), "not a folder");
}

TEST_P(MCPInstallerTest, ReadOnlyFileIsRefusedAndLeftAlone) {
    // A stale entry gives both install and remove something to change, so each refusal must come
    // from the mode check.
    put(json({{GetParam().serversKey, {{"tavro", {{"command", "/old/tavro-mcp"}}}}}}).dump());
    const std::string before = test::readFile(file());
    ASSERT_EQ(::chmod(file().c_str(), 0444), 0);
    // Wrapping both lambdas in std::function gives the initializer list a single element type to
    // iterate.
    for (const auto& change :
         {std::function<void()>([&] { installer_.install(GetParam().client); }),
          std::function<void()>([&] { installer_.remove(GetParam().client); })}) {
        try {
            change();
            ADD_FAILURE() << "wrote a read-only file";
        } catch (const MCPInstallError& error) {
            EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(test::readFile(file()), before);
        // The refused write must not loosen the 0444 mode either.
        EXPECT_EQ(fs::status(file()).permissions() & fs::perms::mask, fs::perms(0444));
        EXPECT_FALSE(fs::exists(backup()));
    }
}

TEST_P(MCPInstallerTest, AnotherLibraryIsNamedInTheEntryAndChecked) {
    // A second installer pointing at a non-default library, while installer_ keeps the default.
    AgentHome elsewhere = where();
    elsewhere.library = folder_.path() / "other library";
    fs::create_directories(*elsewhere.library);
    const MCPInstaller installer(elsewhere);
    installer_.install(GetParam().client);
    // installer_ writes no TAVRO_HOME, so the other installer sees the entry as pointing at
    // another library.
    EXPECT_EQ(installer.status(GetParam().client), MCPInstaller::Status::otherLibrary(serverPath))
        << "an entry without the library sends the agent to the default one";

    // Repair keeps the variables and members the user added, and drops only another library.
    json added = stored();
    // Members added by hand, including a TAVRO_HOME naming yet another library, which repair is
    // expected to replace with its own.
    added[GetParam().serversKey]["tavro"]["env"]["RUST_LOG"] = "debug";
    added[GetParam().serversKey]["tavro"]["env"]["TAVRO_HOME"] = "/srv/elsewhere";
    added[GetParam().serversKey]["tavro"]["timeout"] = 30;
    put(added.dump());
    installer.install(GetParam().client);
    json expected = entry(serverPath);
    expected["env"]["TAVRO_HOME"] = elsewhere.library->string();
    expected["env"]["RUST_LOG"] = "debug";
    expected["timeout"] = 30;
    EXPECT_EQ(stored()[GetParam().serversKey]["tavro"], expected);
    EXPECT_EQ(installer.status(GetParam().client), MCPInstaller::Status::connected());
    // Once TAVRO_HOME is set, the default installer reports the entry as belonging to another
    // library.
    EXPECT_EQ(installer_.status(GetParam().client), MCPInstaller::Status::otherLibrary(serverPath));

    // The same library however the entry spells it; a folder beside it is another.
    fs::create_directory_symlink(*elsewhere.library, folder_.path() / "linked");
    // Libraries are expected to be compared by the folder a path resolves to: a trailing slash, a
    // linked folder and a ".." detour all match. Appending "s" names a different folder.
    for (const auto& [library, same] : {std::pair{elsewhere.library->string() + "/", true},
                                        {(folder_.path() / "linked").string(), true},
                                        {elsewhere.library->string() + "/../other library", true},
                                        {elsewhere.library->string() + "s", false}}) {
        json named = stored();
        named[GetParam().serversKey]["tavro"]["env"]["TAVRO_HOME"] = library;
        put(named.dump());
        EXPECT_EQ(installer.status(GetParam().client),
                  same ? MCPInstaller::Status::connected()
                       : MCPInstaller::Status::otherLibrary(serverPath))
            << library;
    }
}

// Instance names come from mcpClientInfo's id, so failures show the client rather than an index.
INSTANTIATE_TEST_SUITE_P(EachClient, MCPInstallerTest, ::testing::ValuesIn(clientCases),
                         [](const auto& info) {
                             return std::string(mcpClientInfo(info.param.client).id);
                         });

TEST(MCPInstaller, ConfigurationFolderFollowsXdgConfigHome) {
    test::TempFolder folder;
    MCPInstaller installer({folder.path() / "home", folder.path() / "xdg", serverPath, ""});
    // configPath builds paths for vsCode and claudeDesktop under configHome, and for cursor and
    // claudeCode under home.
    EXPECT_EQ(installer.configPath(MCPClient::vsCode), folder.path() / "xdg/Code/User/mcp.json");
    EXPECT_EQ(installer.configPath(MCPClient::claudeDesktop),
              folder.path() / "xdg/Claude/claude_desktop_config.json");
    EXPECT_EQ(installer.configPath(MCPClient::cursor), folder.path() / "home/.cursor/mcp.json");
    EXPECT_EQ(installer.configPath(MCPClient::claudeCode), folder.path() / "home/.claude.json");

    // ScopedEnv objects restore in reverse order at scope end, so the later XDG_CONFIG_HOME
    // override is undone before this one.
    test::ScopedEnv config("XDG_CONFIG_HOME", (folder.path() / "xdg").string());
    test::ScopedEnv home("HOME", (folder.path() / "home").string());
    EXPECT_EQ(AgentHome::current().configHome, folder.path() / "xdg");
    EXPECT_EQ(AgentHome::current().home, folder.path() / "home");
    test::ScopedEnv relative("XDG_CONFIG_HOME", std::string("relative/config"));
    // A relative XDG_CONFIG_HOME is ignored and configHome falls back to home/.config, as the XDG
    // base directory rules require.
    EXPECT_EQ(AgentHome::current().configHome, folder.path() / "home/.config");
}

TEST(MCPInstaller, ServerLiesBesideTheProgramItsLinkNames) {
    test::TempFolder folder;
    fs::create_directories(folder.path() / "opt/tavro");
    // The program is reached through bin/tavro, a link into opt/tavro. serverBeside must follow
    // the link and return tavro-mcp beside the real program.
    test::writeFile(folder.path() / "opt/tavro/tavro", "");
    fs::create_directories(folder.path() / "bin");
    fs::create_symlink(folder.path() / "opt/tavro/tavro", folder.path() / "bin/tavro");
    // Built from the canonical folder so it equals a fully resolved result even when the temporary
    // folder is reached through links.
    const fs::path real = fs::canonical(folder.path()) / "opt/tavro/tavro-mcp";
    EXPECT_EQ(AgentHome::serverBeside(folder.path() / "bin/tavro"), real);
    EXPECT_TRUE(AgentHome::current().server.is_absolute());
    EXPECT_EQ(AgentHome::current().server.filename(), "tavro-mcp");

    // The app's link to the server (as the build folder has it) and the server it names are one
    // server; a copy, or a name the client would find from its own working folder, is another.
    test::writeFile(real, "");
    fs::create_symlink(real, folder.path() / "bin/tavro-mcp");
    const MCPInstaller installer(
        {folder.path(), folder.path(), folder.path() / "bin/tavro-mcp", ""});
    // real matches, the app program beside it is another file, and a path relative to this
    // process's working folder is not absolute. Both of the latter are expected to be stale.
    for (const fs::path& named : {real, folder.path() / "opt/tavro/tavro", fs::relative(real)}) {
        test::writeFile(folder.path() / ".claude.json",
                        json({{"mcpServers", {{"tavro", {{"command", named}}}}}}).dump());
        EXPECT_EQ(installer.status(MCPClient::claudeCode),
                  named == real ? MCPInstaller::Status::connected()
                                : MCPInstaller::Status::stale(named.string()));
    }
}

TEST(MCPInstaller, LibraryIsNamedOnlyWhenTheServerWouldNotFindIt) {
    test::TempFolder folder;
    const fs::path home = folder.path() / "home";
    test::ScopedEnv homeVariable("HOME", home.string());
    struct Case {
        const char* what;
        std::optional<std::string> tavroHome;
        std::optional<std::string> dataHome;
        std::optional<fs::path> named;
    };
    // Only libraries the server would not find by default are named. $HOME/.local/share is the XDG
    // default data folder, so naming it explicitly changes nothing, while another data home gets a
    // Tavro folder below it.
    const Case cases[] = {
        {"the default", std::nullopt, std::nullopt, std::nullopt},
        {"the default named by XDG_DATA_HOME", std::nullopt, (home / ".local/share").string(),
         std::nullopt},
        {"another XDG_DATA_HOME", std::nullopt, (folder.path() / "data").string(),
         folder.path() / "data/Tavro"},
        {"TAVRO_HOME", (folder.path() / "lib").string(), std::nullopt, folder.path() / "lib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ScopedEnv tavroHome("TAVRO_HOME", c.tavroHome);
        const test::ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(AgentHome::current().library, c.named);
        const std::string command = MCPInstaller(AgentHome::current()).claudeCodeCommand();
        // claudeCodeCommand carries TAVRO_HOME= exactly when current() named a library.
        EXPECT_EQ(command.find("TAVRO_HOME=") != std::string::npos, c.named.has_value()) << command;
    }
}

TEST(MCPInstaller, ServerIsExecutableOnlyWhenAnExecutableFileIsThere) {
    test::TempFolder folder;
    const fs::path server = folder.path() / "tavro-mcp";
    MCPInstaller installer({folder.path(), folder.path() / ".config", server, ""});
    // A missing file, a file without an execute bit, and a folder are all expected to be
    // non-executable; only the file with owner_exec counts.
    EXPECT_FALSE(installer.serverIsExecutable());
    test::writeFile(server, "#!/bin/sh\n");
    EXPECT_FALSE(installer.serverIsExecutable());
    fs::permissions(server, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_TRUE(installer.serverIsExecutable());
    fs::remove(server);
    fs::create_directory(server);
    // Folders carry execute bits too, so the file type must be checked as well.
    EXPECT_FALSE(installer.serverIsExecutable()) << "a folder is not a program";
}

TEST(MCPInstaller, LikelyInstalledFromProgramsFilesAndFolders) {
    struct Case {
        const char* what;
        // An empty string is tested with *c.folder, which checks its first character.
        const char* folder;  // made in the home, or empty
        const char* program; // put on PATH, or empty
        std::vector<MCPClient> installed;
    };
    const Case cases[] = {
        {"nothing", "", "", {}},
        {"a .claude folder", ".claude", "", {MCPClient::claudeCode}},
        {"a .claude.json file", ".claude.json", "", {MCPClient::claudeCode}},
        {"Cursor's folder", ".cursor", "", {MCPClient::cursor}},
        {"cursor on PATH", "", "cursor", {MCPClient::cursor}},
        {"code on PATH", "", "code", {MCPClient::vsCode}},
        {"VS Code's user folder", ".config/Code/User", "", {MCPClient::vsCode}},
        {"VS Code's folder without User", ".config/Code", "", {}},
        {"the Claude desktop folder", ".config/Claude", "", {MCPClient::claudeDesktop}},
        {"claude-desktop on PATH", "", "claude-desktop", {MCPClient::claudeDesktop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder;
        const fs::path bin = folder.path() / "bin";
        fs::create_directories(bin);
        if (*c.folder)
            fs::create_directories(folder.path() / c.folder);
        if (*c.program) {
            test::writeFile(bin / c.program, "");
            // owner_all replaces the mode with rwx for the owner only, which makes the stub
            // executable.
            fs::permissions(bin / c.program, fs::perms::owner_all);
        }
        // The search path begins with a missing folder and an empty entry before bin, so detection
        // must get past both to find the program.
        MCPInstaller installer({folder.path(), folder.path() / ".config", serverPath,
                                "/nonexistent::" + bin.string()});
        std::vector<MCPClient> found;
        // found follows mcpClients() order; each case expects at most one client.
        for (const MCPClientInfo& info : mcpClients())
            if (installer.isLikelyInstalled(info.client))
                found.push_back(info.client);
        EXPECT_EQ(found, c.installed);
    }
}

TEST(MCPInstaller, SnippetIsTheServersMemberWithTheEntry) {
    MCPInstaller installer({"/home/u", "/home/u/.config", serverPath, ""});
    // The snippet is indented by two spaces with keys in sorted order. nlohmann::json's default
    // object is a sorted map, which puts args before command. claudeDesktop carries no "type".
    EXPECT_EQ(installer.configSnippet(MCPClient::claudeDesktop),
              "{\n"
              "  \"mcpServers\": {\n"
              "    \"tavro\": {\n"
              "      \"args\": [],\n"
              "      \"command\": \"/opt/tavro/bin/tavro-mcp\",\n"
              "      \"env\": {\n"
              "        \"TAVRO_AGENT\": \"claude-desktop\"\n"
              "      }\n"
              "    }\n"
              "  }\n"
              "}");
    EXPECT_EQ(json::parse(installer.configSnippet(MCPClient::vsCode)),
              json({{"servers",
                     {{"tavro",
                       {{"type", "stdio"},
                        {"command", serverPath},
                        {"args", json::array()},
                        {"env", {{"TAVRO_AGENT", "vscode"}}}}}}}}));
    // A path with a byte that is not valid UTF-8 cannot go into JSON text, so the snippet is
    // expected to be empty.
    MCPInstaller notText({"/home/u", "/home/u/.config", "/opt/\xff/tavro-mcp", ""});
    EXPECT_EQ(notText.configSnippet(MCPClient::vsCode), "");
}

TEST(MCPInstaller, ClaudeCodeCommandQuotesThePathForAPosixShell) {
    // Paths holding spaces, both quote kinds, $, backticks, backslashes, !, and a newline.
    const std::string paths[] = {
        "/opt/tavro/bin/tavro-mcp", "/home/me/My Apps/tavro-mcp", "/tmp/a\"b/tavro-mcp",
        "/tmp/$HOME/tavro-mcp",     "/tmp/`id`/tavro-mcp",        "/tmp/back\\slash/tavro-mcp",
        "/tmp/it's/tavro-mcp",      "/tmp/bang!x/tavro-mcp",      "/tmp/$(id)'\"`\\n\n/tavro-mcp",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        MCPInstaller installer({"/home/u", "/home/u/.config", path, ""});
        const std::string command = installer.claudeCodeCommand();
        const std::string prefix =
            "claude mcp add --scope user tavro --env TAVRO_AGENT=claude-code -- ";
        ASSERT_EQ(command.substr(0, prefix.size()), prefix);
        // The shell, given the command with "printf %s" in place of the client, prints the
        // path back unchanged.
        const std::string word = command.substr(prefix.size());
        // Running the quoted word through /bin/sh's printf shows whether the shell's own parsing
        // returns the exact path.
        const auto result = test::ProcessRunner::run({"/bin/sh", "-c", "printf %s " + word});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, path);
    }
    MCPInstaller plain({"/home/u", "/home/u/.config", serverPath, ""});
    // A path with nothing special still comes out in double quotes.
    EXPECT_EQ(plain.claudeCodeCommand(),
              "claude mcp add --scope user tavro --env TAVRO_AGENT=claude-code -- "
              "\"/opt/tavro/bin/tavro-mcp\"");
}

// Claude Code's lock beside its file: a holder at work is waited for, within a bound, and its lock
// left alone; one gone for longer than the CLI's 10 s is taken over, and given back.
TEST(MCPInstaller, WritesWaitForTheClientsOwnLock) {
    // Each case lists the client, the lock's age in seconds, whether the file gets written, and
    // whether the lock folder remains afterwards.
    const std::tuple<MCPClient, int, bool, bool> cases[] = {
        {MCPClient::claudeCode, 0, false, true},
        {MCPClient::claudeCode, 9, false, true},
        {MCPClient::claudeCode, 11, true, false},
        {MCPClient::cursor, 0, true, true}, // a client that takes no lock
    };
    for (const auto& [client, lockAge, written, lockLeft] : cases) {
        SCOPED_TRACE(lockAge);
        test::TempFolder folder;
        // The 300 ms argument bounds how long install waits for a held lock before throwing.
        const MCPInstaller installer({folder.path(), folder.path() / ".config", serverPath, ""},
                                     std::chrono::milliseconds(300));
        const fs::path file = installer.configPath(client);
        const fs::path lock = ClientFileLock::lockPath(file);
        // The lock is a folder beside the file, and its age is set through its modification time.
        fs::create_directories(lock);
        // Ages 0 and 9 are within the 10 s bound, so install waits, throws and leaves the lock.
        // Age 11 is past it, so the lock is taken, used and removed. Cursor's case shows an
        // unrelated folder is ignored.
        fs::last_write_time(lock, fs::file_time_type::clock::now() - std::chrono::seconds(lockAge));
        if (written)
            EXPECT_NO_THROW(installer.install(client));
        else
            EXPECT_THROW(installer.install(client), MCPInstallError);
        EXPECT_EQ(fs::exists(file), written);
        EXPECT_EQ(fs::exists(lock), lockLeft);
    }
}

// Whatever another writer puts in the file between our read and our replacing it is kept: the
// file is read and changed again, up to a bound past which it is left as that writer made it.
RC_GTEST_PROP(AgentConfigFile, AnotherWritersChangesAreKept, ()) {
    // Up to 24 foreign writes, one per read. The values include a non-ASCII character with a quote
    // and a 70000-byte string.
    const auto theirs = *rc::gen::container<std::vector<std::pair<std::string, bool>>>(
        *rc::gen::inRange<std::size_t>(0, 24),
        rc::gen::pair(
            rc::gen::elementOf(std::vector<std::string>{"x", "\u00e9\"", std::string(70000, 'w')}),
            rc::gen::arbitrary<bool>()));
    test::TempFolder folder;
    const fs::path file = folder.path() / "mcp.json";
    json expected = {{"servers", json::object()}};
    test::writeFile(file, expected.dump());
    std::size_t reads = 0;
    const auto failure =
        AgentConfigFile::update(file, std::nullopt, [&](const AgentConfigFile::Contents& contents) {
            json root = contents.root;
            if (reads < theirs.size()) {
                const auto& [value, inPlace] = theirs[reads];
                expected = root;
                expected["servers"]["theirs-" + std::to_string(reads)] = value;
                // An in-place write keeps the same file, while writing a copy and renaming it
                // replaces the file, so both kinds of change must be noticed.
                test::writeFile(inPlace ? file : folder.path() / "copy", expected.dump());
                if (!inPlace)
                    fs::rename(folder.path() / "copy", file);
            }
            ++reads;
            root["servers"]["tavro"] = true;
            // Returning a value asks update to write it.
            return std::optional(root);
        });
    // Example: with 3 foreign writes there are 4 reads, and the last one succeeds. With 20, all 20
    // reads are interrupted, so update gives up, reports failure and leaves the 20th foreign
    // document in place.
    RC_ASSERT(failure.has_value() == (theirs.size() >= 20));
    RC_ASSERT(reads == std::min<std::size_t>(theirs.size() + 1, 20));
    if (!failure)
        expected["servers"]["tavro"] = true;
    RC_ASSERT(json::parse(test::readFile(file)) == expected);
}

} // namespace

// Copies that a killed run left beside the file go at the next write of it; a copy that a live
// writer holds, and files of other names, stay.
TEST(MCPInstaller, CopiesLeftByAKilledRunGoAtTheNextWrite) {
    test::TempFolder folder;
    const MCPInstaller installer({folder.path(), folder.path() / ".config", serverPath, ""});
    // The first two names are temporaries of .claude.json, one of them for its backup, with nobody
    // holding them. The third is locked below, and the fourth belongs to a file named .mcp.json.
    const std::pair<const char*, bool> copies[] = {
        {"..claude.json.tavro-k1lled00", false},
        {"..claude.json.tavro-backup.tavro-k1lled00", false},
        {"..claude.json.tavro-l1ve0000", true},
        {".mcp.json.tavro-k1lled00", true},
    };
    for (const auto& [name, kept] : copies)
        test::writeFile(folder.path() / name, "{}");
    // An exclusive flock on the third copy stands for a writer that is still running; install must
    // see the lock and leave that copy.
    const int live = ::open((folder.path() / copies[2].first).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    installer.install(MCPClient::claudeCode);
    ::close(live);
    for (const auto& [name, kept] : copies)
        EXPECT_EQ(fs::exists(folder.path() / name), kept) << name;
}

// A copy that cannot take an attribute of the file is refused, with its mode left private.
TEST(FileAttributes, AnAttributeTheCopyCannotTakeIsRefused) {
    test::TempFolder folder;
    const int fd = ::open((folder.path() / "copy").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // Asks for mode 0644 and an extended attribute in a namespace the copy cannot take.
    const FileAttributes attributes{::geteuid(), ::getegid(), 0644, {{"nowhere.note", "x"}}};
    // value_or("") turns a missing refusal into an empty string, so the search below fails instead
    // of the test crashing.
    const std::string refusal = attributes.applyTo(fd, "/home/u/.claude.json").value_or("");
    ::close(fd);
    EXPECT_NE(refusal.find("its extended attribute nowhere.note, which a copy"), std::string::npos);
    // The refused copy keeps its 0600 mode instead of widening to the requested 0644.
    EXPECT_EQ(fs::status(folder.path() / "copy").permissions(), fs::perms(0600));
}
