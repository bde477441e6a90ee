// tavro-mcp: the agent server that coding-agent clients start and talk to over stdin/stdout.
#include "CommandLine.h"
#include "Diagnostics.h"
#include "LibraryOpenFailure.h"
#include "StdoutTransport.h"
#include "TavroMCPServer.h"
#include "model/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace tavro;
    // Before the protocol takes standard output: --help prints there.
    if (auto answer = answerCommandLine({argv + 1, size_t(argc > 0 ? argc - 1 : 0)})) {
        std::fputs(answer->out.c_str(), stdout);
        std::fputs(answer->err.c_str(), stderr);
        return answer->exitCode;
    }
    if (auto refused = TavroPaths::relativeHomeRefusal("reconnect this MCP server")) {
        diagnostics::writeStandardError("[tavro-mcp] fatal: " + *refused + "\n");
        return 1;
    }
    // The descriptor returned here is the one the server writes its replies to.
    int protocol = claimStandardOutput();
    auto database = TavroPaths::databasePath();
    std::error_code ignored;
    // Checked before the server opens the library, because opening creates the database when it is
    // missing. symlink_status counts a dangling link as present, and a failed check reads as
    // absent.
    const bool existed =
        std::filesystem::exists(std::filesystem::symlink_status(database, ignored));
    std::unique_ptr<TavroMCPServer> server;
    try {
        server = std::make_unique<TavroMCPServer>(
            protocol, database, TavroMCPServer::defaultAgentName(std::getenv("TAVRO_AGENT")));
    } catch (const std::exception& error) {
        diagnostics::writeStandardError("[tavro-mcp] fatal: " + diagnostics::describe(error) +
                                        "\n");
        diagnostics::writeStandardError(libraryOpenFailure(database, existed, error));
        return 1;
    }
    // Set before std::cin is first read by run().
    std::ios::sync_with_stdio(false);
    // Returns once the input ends or the client stops reading, and the process then exits with 0.
    server->run(std::cin, STDIN_FILENO);
    return 0;
}
