// The behaviour that belongs to the tavro-mcp process: framing on its real standard streams,
// diagnostics, exit status, and start-up failures.
#include "ProcessRunner.h"
#include "SilentBus.h"
#include "TempLibrary.h"
#include "WaitUntil.h"
#include "model/Paths.h"
#include "store/CaptureStore.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tavro;
using namespace tavro::test;

namespace {

// Expected first line of standard error; the database path and a newline follow it.
const std::string ready = "[tavro-mcp] ready \u2014 library at ";
// Expected last line of standard error when the input ends.
const std::string exiting = "[tavro-mcp] stdin closed \u2014 exiting\n";

// Runs the server with `input` as its standard input; the tests then check its exit code, standard
// output and standard error.
ProcessResult serve(const std::string& input) {
    return ProcessRunner::run({TAVRO_MCP}, input);
}

// Splits on '\n' with getline. A last line without a newline is still kept, a trailing newline
// adds no empty entry, and a '\r' stays part of its line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Standard output carries protocol messages alone: every line one JSON object.
void expectOnlyMessages(const std::string& out) {
    // With exceptions off, a line that is not JSON parses to a discarded value, which is not an
    // object, so it fails the check.
    for (const auto& line : lines(out)) {
        auto message = nlohmann::json::parse(line, nullptr, false);
        EXPECT_TRUE(message.is_object()) << line;
    }
    // Output that does not end in a newline would leave its last message unterminated.
    EXPECT_TRUE(out.empty() || out.back() == '\n');
}

// Every call uses the same fixed id, so a test can add only one capture this way. The replies'
// "[0c0ffee0]" is that id's first eight characters.
std::string addCapture(const std::string& note) {
    CaptureStore store(TavroPaths::databasePath(), defaultStoreChangeNotifier());
    Capture capture{.id = "0c0ffee0-1111-4222-8333-444455556666",
                    .createdAt = now(),
                    .updatedAt = now(),
                    .note = note,
                    .captureMode = CaptureMode::text};
    store.insert(capture);
    return capture.id;
}

// One JSON-RPC request with its newline, so calls can be concatenated into several requests on one
// input. The id defaults to 1.
std::string toolCall(const std::string& name, const nlohmann::json& arguments, int id = 1) {
    return nlohmann::json{{"jsonrpc", "2.0"},
                          {"id", id},
                          {"method", "tools/call"},
                          {"params", {{"name", name}, {"arguments", arguments}}}}
               .dump() +
           "\n";
}

// A reply without result.content[0].text makes get<std::string> throw, which fails the test.
std::string firstText(const std::string& replyLine) {
    return nlohmann::json::parse(replyLine)["result"]["content"][0]["text"].get<std::string>();
}

// The start of a command line that runs a program with the file permissions a user has: as
// root, whom no folder's permissions stop, without the capabilities that override them.
std::vector<std::string> asAUser() {
    // A user who is not root is already held by file permissions, so no prefix is needed. For
    // root, setpriv drops the two override capabilities from the bounding set, so the program it
    // runs lacks them after exec.
    if (geteuid() != 0)
        return {};
    return {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--"};
}

// The child's pid, the write end of its standard input and the read end of its standard output;
// each stays -1 until set.
struct RunningServer {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

// tavro-mcp with pipes on both ends and standard error in `errFile`.
RunningServer startServer(const fs::path& errFile) {
    // Writing to a server that has ended must fail, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    // O_CLOEXEC closes the original pipe ends in the child at exec, leaving only the copies on 0
    // and 1. Without it the child would hold its own input's write end and never see end of input.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // Standard error goes to a file that is truncated on each start, so it holds this run's
        // lines only.
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        execl(TAVRO_MCP, TAVRO_MCP, nullptr);
        // Reached only when exec fails; _exit ends the child without running the test process's
        // exit handlers.
        _exit(127);
    }
    // The parent closes the ends it does not use, so closing `output` later leaves the pipe with
    // no reader at all.
    close(in[0]);
    close(out[1]);
    return {pid, in[1], out[0]};
}

// Waits for the server to end with its standard input still open, then closes it; a server that
// does not end is killed. True when it ended on its own, with its status in `status`.
bool endsWithItsInputOpen(const RunningServer& server, int& status) {
    // Polls waitpid without blocking for up to 20 s. The input is closed only afterwards, so end
    // of input cannot be what ended the server.
    const bool ended =
        waitUntil([&] { return waitpid(server.pid, &status, WNOHANG) == server.pid; },
                  std::chrono::seconds(20));
    close(server.input);
    // A server still running is killed and reaped so it does not outlive the test.
    if (!ended) {
        kill(server.pid, SIGKILL);
        waitpid(server.pid, &status, 0);
    }
    return ended;
}

} // namespace

TEST(AgentServerProcess, AnswersLineByLineAndExitsAtTheEndOfInput) {
    TempLibrary library;
    // Blank lines, even of spaces, tabs or a carriage return, get no reply. Requests without an id
    // get none either, nor do methods under notifications/ even with an id (7 and 8). The last
    // request has no newline and is answered at end of input.
    const std::string input = "\n"
                              "   \t\r\n"
                              "\r\n"
                              "[1,2]\n"
                              "42\n"
                              "hello\n"
                              R"({"jsonrpc":"2.0","method":"ping"})"
                              "\n"
                              R"({"jsonrpc":"2.0","id":7,"method":"notifications/initialized"})"
                              "\n"
                              R"({"jsonrpc":"2.0","id":8,"method":"notifications/cancelled"})"
                              "\n"
                              R"({"jsonrpc":"2.0","method":"foo/bar"})"
                              "\n"
                              R"({"jsonrpc":"2.0","id":3,"method":"foo/bar"})"
                              "\n"
                              R"({"id":"r1","method":"ping","params":[1]})"
                              "\n"
                              R"({"id":null,"method":"ping"})"
                              "\n"
                              R"({"id":1.5,"method":"ping"})"
                              "\n"
                              R"({"id":{"x":1},"method":"ping"})"
                              "\n"
                              R"({"method":5})"
                              "\n"
                              R"({"id":1})"
                              "\n"
                              R"({"id":-18446744073709551617123E2,"method":"ping"})"
                              "\n"
                              R"({"id":9,"method":"prompts/list"})"
                              "\r\n"
                              R"({"id":10,"method":"resources/templates/list"})"
                              "\n"
                              R"({"id":11,"method":"ping"})";
    // The reply that "42" and "hello" each get: a JSON value that is not an object is treated like
    // text that is not JSON.
    const std::string malformed =
        R"({"error":{"code":-32700,"message":"Malformed JSON-RPC message."},"id":null,"jsonrpc":"2.0"})"
        "\n";
    // The reply to ids of null, 1.5 and an object, one each, always with a null id since theirs is
    // not echoed.
    const std::string badID = R"({"error":{"code":-32600,"message":"Invalid request: \"id\" )"
                              R"(must be a text or a whole number."},"id":null,"jsonrpc":"2.0"})"
                              "\n";
    // Left open so that the id can be appended: {"method":5} gets a null id, and {"id":1} gets id
    // 1.
    const std::string noMethod = R"({"error":{"code":-32600,"message":"Invalid request: a )"
                                 R"(request needs a text \"method\"."})";
    auto result = serve(input);
    EXPECT_EQ(result.exitCode, 0);
    // In order: the batch [1,2], the two malformed lines, foo/bar with id 3, the ping with id "r1"
    // (whose array params do not stop it), the three bad ids, the two requests without a method,
    // then ids 9, 10 and 11.
    EXPECT_EQ(
        result.out,
        R"({"error":{"code":-32600,"message":"Batches are not supported"},"id":null,"jsonrpc":"2.0"})"
        "\n" +
            malformed + malformed +
            R"({"error":{"code":-32601,"message":"Unsupported method: foo/bar"},"id":3,"jsonrpc":"2.0"})"
            "\n"
            R"({"id":"r1","jsonrpc":"2.0","result":{}})"
            "\n" +
            badID + badID + badID + noMethod + R"(,"id":null,"jsonrpc":"2.0"})" + "\n" + noMethod +
            R"(,"id":1,"jsonrpc":"2.0"})" +
            "\n"
            // An id past 64 bits comes back as it was written, not rounded.
            R"({"id":-18446744073709551617123E2,"jsonrpc":"2.0","result":{}})"
            "\n"
            R"({"id":9,"jsonrpc":"2.0","result":{"prompts":[]}})"
            "\n"
            R"({"id":10,"jsonrpc":"2.0","result":{"resourceTemplates":[{"description":"One capture of the board by its id, or a unique prefix of one: its detail text and its cover screenshot.","name":"capture","uriTemplate":"tavro://capture/{id}"}]}})"
            "\n"
            R"({"id":11,"jsonrpc":"2.0","result":{}})"
            "\n");
    // Standard error holds exactly the ready line with the library's database path and the exiting
    // line, nothing in between.
    EXPECT_EQ(result.err, ready + library.database().string() + "\n" + exiting);
}

TEST(AgentServerProcess, TwoRequestsThenEndOfInput) {
    TempLibrary library;
    auto result = serve(R"({"id":1,"method":"ping"})"
                        "\n"
                        R"({"id":2,"method":"tools/list"})"
                        "\n");
    EXPECT_EQ(result.exitCode, 0);
    auto replies = lines(result.out);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0], R"({"id":1,"jsonrpc":"2.0","result":{}})");
    // tools/list returns nine tools.
    EXPECT_EQ(nlohmann::json::parse(replies[1])["result"]["tools"].size(), 9u);
    EXPECT_TRUE(result.err.ends_with(exiting));
}

TEST(AgentServerProcess, DefaultAgentNameComesFromTheEnvironment) {
    struct Case {
        std::optional<std::string> value;
        std::string agent;
    };
    // std::nullopt leaves TAVRO_AGENT unset. Surrounding whitespace is trimmed, escape sequences
    // are stripped, and a blank or empty value falls back to "agent".
    const Case cases[] = {{"  claude\t", "claude"},
                          {"   ", "agent"},
                          {std::nullopt, "agent"},
                          {"", "agent"},
                          {"\x1B[1mclaude\x1B[0m", "claude"},
                          // Printed with every claim and comment: as long as a group's name.
                          {std::string(100'000, 'n'), std::string(200, 'n')}};
    for (const auto& c : cases) {
        TempLibrary library;
        // ScopedEnv sets or unsets the variable for one pass of the loop only.
        ScopedEnv agent("TAVRO_AGENT", c.value);
        auto id = addCapture("Login button is cut off");
        // No agent argument is passed, so the name in the reply can only come from the
        // environment.
        auto result = serve(toolCall("claim_capture", {{"id", id}}));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(firstText(result.out),
                  "Claimed [0c0ffee0] \u201CLogin button is cut off\u201D as " + c.agent +
                      ". Status is now IN-PROGRESS.");
    }
}

// The store-changed signal must never hold up a reply: otherwise the first write is committed,
// its reply never comes, and a client that retries adds the comment twice.
TEST(AgentServerProcess, ABusThatNeverAnswersHoldsUpNoReply) {
    TempLibrary library;
    auto id = addCapture("Login button is cut off");
    MuteBus bus;
    // Points the server's session bus at MuteBus for this test.
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address());
    // timeout ends the run after 20 s with a non-zero exit code, so a server held up by the bus
    // fails the assert instead of hanging the test.
    auto result = ProcessRunner::run(
        {"/usr/bin/timeout", "20", TAVRO_MCP},
        toolCall("comment_on_capture", {{"id", id}, {"body", "first"}, {"agent", "claude"}}) +
            toolCall("comment_on_capture", {{"id", id}, {"body", "second"}, {"agent", "claude"}},
                     2));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto replies = lines(result.out);
    ASSERT_EQ(replies.size(), 2u);
    for (const auto& reply : replies)
        EXPECT_EQ(firstText(reply),
                  "Comment added to [0c0ffee0] \u201CLogin button is cut off\u201D as claude.");
    CaptureStore store(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>());
    // Each request was committed exactly once: two requests, two comments.
    EXPECT_EQ(store.comments(id).size(), 2u);
}

TEST(AgentServerProcess, TextThatIsNotUTF8StillGetsAReply) {
    TempLibrary library;
    auto id = addCapture("placeholder");
    {
        CaptureStore store(TavroPaths::databasePath(), defaultStoreChangeNotifier());
        // Raw SQL puts bytes that are not valid UTF-8 into the row directly. CAST AS TEXT keeps
        // the note stored as text.
        store.db().execute("UPDATE captures SET note = CAST(? AS TEXT), app_name = ? WHERE id = ?;",
                           {std::string("Broken \xFF\xFE note"), std::string("App\xC3"), id});
    }
    auto result = serve(toolCall("list_captures", nlohmann::json::object()) +
                        toolCall("get_capture", {{"id", id}}, 2));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Every line of standard output must still parse as a JSON object.
    expectOnlyMessages(result.out);
    auto replies = lines(result.out);
    ASSERT_EQ(replies.size(), 2u);
    // Each invalid byte becomes U+FFFD: "\xFF\xFE" gives two, and the lone lead byte "\xC3" at the
    // end of the app name gives one.
    EXPECT_NE(firstText(replies[0]).find("Broken \uFFFD\uFFFD note"), std::string::npos);
    EXPECT_NE(firstText(replies[1]).find("App: App\uFFFD"), std::string::npos);
}

TEST(AgentServerProcess, DeeplyNestedInputIsAMalformedMessage) {
    TempLibrary library;
    // A million '[' then a million ']': well-formed JSON, but nested far deeper than the server
    // accepts.
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    auto result = serve(
        R"({"id":)" + deep + R"(,"method":"ping"})" + "\n" +
        R"({"id":2,"method":"ping","params":{"a":)" + deep + "}}\n" +
        R"({"id":3,"method":"tools/call","params":{"name":"list_captures","arguments":{"x":[[]]}}})"
        "\n" +
        R"({"id":4,"method":"tools/call","params":{"name":"list_captures","arguments":{"x":)" +
        deep + "}}}\n" + std::string(1000000, '{') + "\n" + R"({"id":5,"method":"ping"})" + "\n");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string malformed =
        R"({"error":{"code":-32700,"message":"Malformed JSON-RPC message."},"id":null,"jsonrpc":"2.0"})";
    auto replies = lines(result.out);
    // One reply per line: five malformed or too-deep lines and the final ping.
    ASSERT_EQ(replies.size(), 6u);
    // With the id itself too deep, no id can be recovered, so the reply's id is null.
    EXPECT_EQ(replies[0], malformed);
    // The depth is in the params, so the id 2 before them is still echoed.
    EXPECT_EQ(
        replies[1],
        R"({"error":{"code":-32700,"message":"Malformed JSON-RPC message."},"id":2,"jsonrpc":"2.0"})");
    // Two levels of nesting are parsed as usual; the tool rejects the unknown argument in a normal
    // reply.
    EXPECT_EQ(firstText(replies[2]), "Unknown argument `x` for list_captures; it takes group, "
                                     "limit, offset, priority, search, status, tag.");
    EXPECT_EQ(
        replies[3],
        R"({"error":{"code":-32700,"message":"Malformed JSON-RPC message."},"id":4,"jsonrpc":"2.0"})");
    // A million '{' on a line is malformed, with no id to echo.
    EXPECT_EQ(replies[4], malformed);
    // The server still serves after all of the above.
    EXPECT_EQ(replies[5], R"({"id":5,"jsonrpc":"2.0","result":{}})");
}

// The former product's library stays where it is when the new folder already holds the user's
// files; the agent server says so instead of starting on an empty board without a word.
TEST(AgentServerProcess, ALegacyLibraryLeftInPlaceIsSaidOnStandardError) {
    TempFolder folder;
    ScopedEnv home("HOME", folder.path().string());
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    ScopedEnv tavroHome("TAVRO_HOME", std::nullopt);
    // HOME is the temporary folder and XDG_DATA_HOME and TAVRO_HOME are unset, so both library
    // paths resolve under HOME/.local/share.
    const auto legacy = folder.path() / ".local/share/Koldar";
    const auto library = folder.path() / ".local/share/Tavro";
    writeFile(legacy / "koldar.sqlite", "");
    // A file of the user's makes the new library folder non-empty, so the old library must not be
    // moved over it.
    writeFile(library / "notes.txt", "mine");
    auto result = serve(R"({"id":1,"method":"ping"})"
                        "\n");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The notice comes first on standard error, before the server's other lines.
    EXPECT_EQ(lines(result.err).at(0),
              "[tavro-mcp] The library of the former release at " + legacy.string() +
                  " was not moved into " + library.string() +
                  ", which already holds files of yours. Move those files elsewhere and start "
                  "Tavro again to bring the old library over.");
    // Both folders are left as they were: the legacy database where it was, the user's file
    // untouched.
    EXPECT_TRUE(fs::exists(legacy / "koldar.sqlite"));
    EXPECT_EQ(readFile(library / "notes.txt"), "mine");
}

TEST(AgentServerProcess, FatalStartUpWritesThreeLinesAndNothingToStandardOutput) {
    // Each case breaks a library inside a fresh folder and returns the library folder; "<folder>"
    // in what to do stands for the fresh folder.
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& folder)> breakLibrary;
        std::string whatToDo;
    };
    const Case cases[] = {
        {"library folder cannot be made inside a folder that is closed to the user",
         [](const fs::path& folder) {
             // Read and enter but no write, so the Library folder cannot be created inside it.
             fs::create_directories(folder / "closed");
             fs::permissions(folder / "closed", fs::perms::owner_read | fs::perms::owner_exec);
             return folder / "closed" / "Library";
         },
         "It cannot be made: the folder <folder>/closed does not let you add to it (permission "
         "denied). Check that the folder is yours, then reconnect this MCP server."},
        {"library folder does not let the user in",
         [](const fs::path& folder) {
             fs::create_directories(folder / "Library");
             // No permissions at all, so the folder cannot be entered.
             fs::permissions(folder / "Library", fs::perms::none);
             return folder / "Library";
         },
         "It cannot be reached: the folder <folder>/Library does not let you in (permission "
         "denied). Check that the folder is yours, then reconnect this MCP server."},
        {"a file stands where a folder of the path should be",
         [](const fs::path& folder) {
             // A regular file where a folder of the path is expected.
             writeFile(folder / "blocker", "x");
             return folder / "blocker" / "Library";
         },
         "It cannot be reached: <folder>/blocker is a file, not a folder. Move the file away, then "
         "reconnect this MCP server."},
        // What is there is not the app's to make: the line says what is wrong with it.
        {"database is a folder",
         [](const fs::path& folder) {
             // A folder in the database file's place.
             fs::create_directories(folder / "Library" / "tavro.sqlite");
             return folder / "Library";
         },
         "There is a folder where its database file should be. Move the folder away, then "
         "reconnect this MCP server."},
        {"database is not a database",
         [](const fs::path& folder) {
             // 4096 bytes of 'x', which the server rejects as not a Tavro database.
             writeFile(folder / "Library" / "tavro.sqlite", std::string(4096, 'x'));
             return folder / "Library";
         },
         "The file there is not a Tavro database, or it is damaged. Move it away to start a new "
         "library, or put a good copy in its place, then reconnect this MCP server."},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        fs::path home = c.breakLibrary(folder.path());
        ScopedEnv env("TAVRO_HOME", home.string());
        // As root, the prefix drops the override capabilities so that the permission cases fail as
        // they would for a user.
        auto argv = asAUser();
        argv.push_back(TAVRO_MCP);
        auto result = ProcessRunner::run(argv, R"({"id":1,"method":"ping"})"
                                               "\n");
        // Owner permissions are given back to every entry so the folder can be removed afterwards.
        // Each folder is descended into only after its own entry is handled, so the closed folders
        // are opened in turn.
        for (const auto& entry : fs::recursive_directory_iterator(
                 folder.path(), fs::directory_options::skip_permission_denied))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        auto err = lines(result.err);
        ASSERT_EQ(err.size(), 3u) << c.name << "\n" << result.err;
        EXPECT_TRUE(err[0].starts_with("[tavro-mcp] fatal: ")) << err[0];
        // The second line names the database file, tavro.sqlite inside the library folder.
        EXPECT_EQ(err[1],
                  "Tavro could not open its library at " + (home / "tavro.sqlite").string() + ".");
        // Only the first "<folder>" is replaced; 8 is its length.
        auto whatToDo = c.whatToDo;
        if (auto at = whatToDo.find("<folder>"); at != std::string::npos)
            whatToDo.replace(at, 8, folder.path().string());
        EXPECT_EQ(err[2], whatToDo) << c.name;
    }
}

TEST(AgentServerProcess, AClosedStandardOutputCostsRepliesNotTheProcess) {
    TempLibrary library;
    TempFolder errFolder;
    auto errFile = errFolder.path() / "err";
    // Standard output is a pipe whose reader has gone.
    auto server = startServer(errFile);
    // The parent closes its only read end, so the server's standard output has no reader from the
    // start.
    close(server.output);
    std::string input = R"({"id":1,"method":"ping"})"
                        "\n"
                        R"({"id":2,"method":"ping"})"
                        "\n";
    // Both requests are written before the input is closed, so their replies cannot be written.
    ASSERT_EQ(write(server.input, input.data(), input.size()), ssize_t(input.size()));
    close(server.input);
    int status = 0;
    waitpid(server.pid, &status, 0);
    // Ending by a signal here means the failed write killed the process.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto err = lines(readFile(errFile));
    // Exactly two lines: the ready line, then the stdout-closed line.
    ASSERT_EQ(err.size(), 2u) << readFile(errFile);
    EXPECT_EQ(err[1], "[tavro-mcp] stdout closed \u2014 exiting");
}

// A client that has gone reads no more replies: the server stops, and the requests still queued
// on its input are dropped undone, rather than run one by one for no one.
TEST(AgentServerProcess, AClientThatStopsReadingEndsTheServerAndItsQueue) {
    TempLibrary library;
    auto id = addCapture("Login button is cut off");
    TempFolder errFolder;
    auto errFile = errFolder.path() / "err";
    auto server = startServer(errFile);
    // One answered request: the server is serving.
    const std::string ping = R"({"id":1,"method":"ping"})"
                             "\n";
    ASSERT_EQ(write(server.input, ping.data(), ping.size()), ssize_t(ping.size()));
    char reply[256];
    // Reading part of the first reply shows the server is serving before its output is closed.
    ASSERT_GT(read(server.output, reply, sizeof reply), 0);
    close(server.output);
    std::string queued;
    // Fifty comment requests with ids 2 to 51.
    for (int i = 0; i < 50; ++i)
        queued += toolCall("comment_on_capture", {{"id", id}, {"body", "queued"}}, i + 2);
    // The server may have ended already, and the write then fails; either way none of these may
    // run.
    [[maybe_unused]] const auto written = write(server.input, queued.data(), queued.size());
    // Standard input stays open: only the closed output tells the server its client is gone.
    int status = 0;
    const bool ended = endsWithItsInputOpen(server, status);
    ASSERT_TRUE(ended) << "still serving a client that has gone";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    CaptureStore store(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>());
    // Not one of the fifty queued comments was stored.
    EXPECT_TRUE(store.comments(id).empty()) << "a queued request was run";
    EXPECT_TRUE(readFile(errFile).ends_with("[tavro-mcp] stdout closed \u2014 exiting\n"))
        << readFile(errFile);
}

// A client that closes its end of the replies and leaves its end of the requests open, saying
// nothing more, is gone all the same: the server ends while it waits for the next request.
TEST(AgentServerProcess, AClientThatClosesTheRepliesWhileIdleEndsTheServer) {
    TempLibrary library;
    TempFolder errFolder;
    auto errFile = errFolder.path() / "err";
    auto server = startServer(errFile);
    const std::string ping = R"({"id":1,"method":"ping"})"
                             "\n";
    ASSERT_EQ(write(server.input, ping.data(), ping.size()), ssize_t(ping.size()));
    char reply[256];
    ASSERT_GT(read(server.output, reply, sizeof reply), 0);
    // The output is closed after one answered request, with nothing more sent and the input still
    // open.
    close(server.output);
    int status = 0;
    const bool ended = endsWithItsInputOpen(server, status);
    ASSERT_TRUE(ended) << "still waiting for a client that has gone";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(readFile(errFile).ends_with("[tavro-mcp] stdout closed \u2014 exiting\n"))
        << readFile(errFile);
}

TEST(AgentServerProcess, ALineStillArrivingHoldsUpNoRequestAheadOfIt) {
    TempLibrary library;
    auto id = addCapture("Login button is cut off");
    TempFolder errFolder;
    auto server = startServer(errFolder.path() / "err");
    // Sends `bytes`, then reads the next reply line, or what came of it within 10 s.
    auto replyTo = [&](const std::string& bytes) {
        EXPECT_GT(write(server.input, bytes.data(), bytes.size()), 0);
        std::string line;
        pollfd out{.fd = server.output, .events = POLLIN, .revents = 0};
        for (char byte; !line.ends_with('\n') && ::poll(&out, 1, 10000) > 0 &&
                        read(server.output, &byte, 1) == 1;)
            line += byte;
        return line;
    };
    const std::string ping = R"({"jsonrpc":"2.0","id":2,"method":"ping"})" + std::string("\n");
    const std::string pong = R"({"id":2,"jsonrpc":"2.0","result":{}})" + std::string("\n");
    const std::string comment = toolCall("comment_on_capture", {{"id", id}, {"body", "Looked"}});
    // The ping line is 41 bytes, so the cuts are 1, 20 and 40; the last leaves only its newline
    // unsent. Each write sends a whole comment request plus the cut-off start of the ping.
    for (size_t cut : {size_t(1), ping.size() / 2, ping.size() - 1}) {
        // The comment must be answered while the ping after it is still incomplete.
        const std::string commented = replyTo(comment + ping.substr(0, cut));
        EXPECT_NE(commented.find("Comment added to"), std::string::npos) << cut;
        // The rest of the line completes the ping, which is then answered.
        EXPECT_EQ(replyTo(ping.substr(cut)), pong) << cut;
    }
    close(server.input);
    // Closing the input ends the server, and waitpid reaps it.
    waitpid(server.pid, nullptr, 0);
}

// The program takes no arguments but the two that describe it; anything else is refused before
// a library is opened or made, and nothing is served.
TEST(AgentServerProcess, AnswersHelpAndVersionAndRefusesOtherArguments) {
    const std::string usage = "usage: tavro-mcp [--help | --version]\n";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;
        std::string err;
    };
    // --version prints one line to standard output. Any argument other than --version, --help or
    // -h, even one following --version, exits with 2 and prints the usage to standard error.
    const Case cases[] = {
        {{"--version"}, 0, "tavro-mcp " TAVRO_VERSION "\n", ""},
        {{"--help"}, 0, "", ""},
        {{"-h"}, 0, "", ""},
        {{"--agent"}, 2, "", "tavro-mcp: unknown argument \"--agent\"\n" + usage},
        {{"claude-code"}, 2, "", "tavro-mcp: unknown argument \"claude-code\"\n" + usage},
        {{"--version", "x"}, 2, "", "tavro-mcp: unknown argument \"x\"\n" + usage},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        // TAVRO_HOME names a folder that does not exist yet, so any start-up that opens or makes a
        // library would create it.
        ScopedEnv home("TAVRO_HOME", (folder.path() / "Library").string());
        std::vector<std::string> argv{TAVRO_MCP};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        auto result = ProcessRunner::run(argv, R"({"id":1,"method":"ping"})"
                                               "\n");
        const auto label = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << label;
        EXPECT_EQ(result.err, c.err) << label;
        // The help text is checked for its usage line and for naming TAVRO_AGENT, not for its full
        // wording.
        if (c.arguments.front() == "--help" || c.arguments.front() == "-h") {
            EXPECT_TRUE(result.out.starts_with(usage)) << result.out;
            EXPECT_NE(result.out.find("TAVRO_AGENT"), std::string::npos) << result.out;
        } else {
            EXPECT_EQ(result.out, c.out) << label;
        }
        // The library folder was never made, whatever the arguments.
        EXPECT_FALSE(fs::exists(folder.path() / "Library")) << label;
    }
}

TEST(AgentServerProcess, RefusesAnOverlongMessageAndServesTheNextOne) {
    TempLibrary library;
    // 9u << 20 is 9 MiB of 'x', more than the 8 MiB a message may take.
    const std::string body(9u << 20, 'x');
    const std::string overlong =
        R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"comment_on_capture",)"
        R"("arguments":{"body":")" +
        body + "\"}}}\n";
    // A notification too long is not answered either.
    const std::string notification =
        R"({"jsonrpc":"2.0","method":"notifications/progress","params":{"note":")" + body +
        "\"}}\n";
    // Answered in order: the overlong request with its id 5, no reply to the overlong
    // notification, then ping 6. Last comes 9 MiB of 'x' with no newline, refused at end of input
    // with a null id.
    auto result = serve(overlong + notification +
                        R"({"jsonrpc":"2.0","id":6,"method":"ping"})"
                        "\n" +
                        body);
    // Refusing overlong messages does not change the exit status.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(
        result.out,
        R"({"error":{"code":-32600,"message":"Message too long: a request takes at most 8 MiB."},"id":5,"jsonrpc":"2.0"})"
        "\n"
        R"({"id":6,"jsonrpc":"2.0","result":{}})"
        "\n"
        R"({"error":{"code":-32600,"message":"Message too long: a request takes at most 8 MiB."},"id":null,"jsonrpc":"2.0"})"
        "\n");
}
