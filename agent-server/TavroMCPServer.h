#pragma once

#include "JSONRPC.h"
#include "ResourceListings.h"
#include "StdoutTransport.h"
#include "ToolRegistry.h"

#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>

namespace tavro {

class CaptureStore;

// One per process: reads requests line by line and answers each before running the next. From
// one request to the next it keeps only what this connection was shown: the notes it read and
// the listings its resource cursors lead through.
class TavroMCPServer {
public:
    // Opens the library at `database` (creating it when needed); throws what the store throws.
    TavroMCPServer(int outputFd, const std::filesystem::path& database, std::string defaultAgent,
                   ToolRegistry::Clock clock = tavro::now);
    TavroMCPServer(int outputFd, std::shared_ptr<CaptureStore> store, std::string defaultAgent,
                   ToolRegistry::Clock clock = tavro::now);
    ~TavroMCPServer();
    TavroMCPServer(const TavroMCPServer&) = delete;
    TavroMCPServer& operator=(const TavroMCPServer&) = delete;

    // "TAVRO_AGENT" as agentName() keeps it, or "agent" when unset or blank.
    static std::string defaultAgentName(const char* environmentValue);

    // Serves requests until the input ends or the client stops reading the replies. With
    // `inputFd`, the descriptor `input` reads, a client that stops reading is noticed also while
    // the server waits for its next request.
    void run(std::istream& input, int inputFd = -1);

    // The reply a request gets, if any; a notification (no id) gets none.
    std::optional<JSON> reply(const JSONRPC::Request& request) const;

    static const std::string& instructions();
    // The resource templates: a capture by its id.
    static JSON resourceTemplates();

private:
    // The reply, or the error that whatever the request threw is answered with.
    std::optional<JSON> respond(const JSONRPC::Request& request) const;
    // Sends one reply; one longer than a client reads is sent as an error instead.
    void answer(JSON message);
    JSON initializeResult(const JSON& params) const;
    JSON handleToolCall(const JSONRPC::Request& request) const;
    JSON handleResourcesList(const JSONRPC::Request& request) const;
    JSON handleResourceRead(const JSONRPC::Request& request) const;

    std::unique_ptr<StdoutTransport> transport_;
    std::shared_ptr<CaptureStore> store_;
    ToolRegistry tools_;
    ToolRegistry::Clock clock_;
    mutable ResourceListings resourceListings_;
};

} // namespace tavro
