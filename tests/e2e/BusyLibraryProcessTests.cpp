// tavro-mcp on a library that another program is writing to.
#include "ProcessRunner.h"
#include "RoundBeforeLibrary.h"
#include "TempLibrary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <sstream>

using namespace tavro;
using namespace tavro::test;
using namespace std::chrono_literals;

// A library of the round before lacks what no reader needs; the server serves it beside the
// other program's lock (far sooner than the lock wait of 30 s), and the next start adds it.
TEST(BusyLibraryProcess, TheServerAnswersWhileAnotherProgramHoldsTheLock) {
    TempLibrary library;
    const std::string id = makeRoundBeforeLibrary(library.database());
    const std::string input =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_captures","arguments":{}}})"
        "\n";
    Database other(library.database());
    other.executeRaw("BEGIN IMMEDIATE TRANSACTION;");
    ProcessRunner server({TAVRO_MCP});
    server.start(input);
    auto served = std::async(std::launch::async, [&] { return server.wait(); });
    const bool answeredWhileHeld = served.wait_for(10s) == std::future_status::ready;
    other.executeRaw("ROLLBACK;");
    ASSERT_TRUE(answeredWhileHeld) << "no reply while another program held the lock";
    const ProcessResult result = served.get();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::istringstream out(result.out);
    std::string initialized, listed;
    std::getline(out, initialized);
    std::getline(out, listed);
    EXPECT_TRUE(nlohmann::json::parse(initialized, nullptr, false)["result"].contains("serverInfo"))
        << initialized;
    const auto list = nlohmann::json::parse(listed, nullptr, false);
    ASSERT_TRUE(list["result"]["content"][0]["text"].is_string()) << listed;
    EXPECT_NE(list["result"]["content"][0]["text"].get<std::string>().find(id.substr(0, 8)),
              std::string::npos)
        << listed;
    EXPECT_EQ(lateAdditionsIn(library.database()), 0);

    EXPECT_EQ(ProcessRunner::run({TAVRO_MCP}).exitCode, 0);
    EXPECT_EQ(lateAdditionsIn(library.database()), 3);
}
