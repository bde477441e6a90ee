/*
 * Runs the server's session: it reads one message at a time from standard input, answers through
 * the single protocol writer, and logs to standard error as it goes. run gives RequestLines the
 * transport's input wait, so a client that stops reading ends the loop. It also skips requests
 * cancelled before or while they run, and replies to each refusal marked as answered. reply
 * dispatches on the method name, respond turns any exception into an internal error, and answer
 * keeps every line it sends under ReplyBudget::lineBytes.
 */
#include "TavroMCPServer.h"

#include "Diagnostics.h"
#include "Formatting.h"
#include "IncomingMessages.h"
#include "ReplyBudget.h"
#include "RequestLines.h"
#include "model/AgentName.h"
#include "model/Paths.h"
#include "model/Text.h"
#include "store/CaptureStore.h"

#include <poll.h>

namespace tavro {

TavroMCPServer::TavroMCPServer(int outputFd, const std::filesystem::path& database,
                               std::string defaultAgent, ToolRegistry::Clock clock)
    : TavroMCPServer(outputFd,
                     std::make_shared<CaptureStore>(database, defaultStoreChangeNotifier()),
                     std::move(defaultAgent), std::move(clock)) {}

// An empty clock falls back to tavro::now for the server's own clock_.
TavroMCPServer::TavroMCPServer(int outputFd, std::shared_ptr<CaptureStore> store,
                               std::string defaultAgent, ToolRegistry::Clock clock)
    : transport_(std::make_unique<StdoutTransport>(outputFd))
    , store_(std::move(store))
    , tools_(store_, std::move(defaultAgent), clock)
    , clock_(clock ? std::move(clock) : ToolRegistry::Clock(tavro::now)) {}

TavroMCPServer::~TavroMCPServer() = default;

// An environment value is used only when agentName accepts it; a null value or a rejected one
// gives agent.
std::string TavroMCPServer::defaultAgentName(const char* environmentValue) {
    if (environmentValue)
        if (auto name = agentName(environmentValue))
            return *name;
    return "agent";
}

void TavroMCPServer::run(std::istream& input, int inputFd) {
    if (store_->legacyMove() == TavroPaths::LegacyMove::leftInPlace)
        diagnostics::log(TavroPaths::legacyLibraryLeftNotice());
    diagnostics::log("ready \u2014 library at " + Format::path(store_->db().file().string()));
    RequestLines::Wait wait;
    std::function<bool()> ready;
    // Without a descriptor to poll there is neither a wait nor a readiness check. next() then
    // reads straight from the stream, and arrived() takes only what the stream already buffers.
    if (inputFd >= 0) {
        // A false from awaitInput means the output's reader has gone. RequestLines then stops, and
        // the exit message says stdout closed.
        wait = [this, inputFd] {
            return transport_->awaitInput(inputFd);
        };
        // With a zero timeout, this says whether input is waiting without blocking.
        ready = [inputFd] {
            pollfd stream{.fd = inputFd, .events = POLLIN, .revents = 0};
            return ::poll(&stream, 1, 0) > 0;
        };
    }
    RequestLines lines(input, RequestLines::defaultLimit, std::move(wait), std::move(ready));
    IncomingMessages messages(lines);
    while (auto message = messages.next()) {
        // A client that has gone reads no reply: the requests it left queued are dropped.
        if (transport_->readerGone()) {
            diagnostics::log("stdout closed \u2014 exiting");
            return;
        }
        if (auto refusal = std::get_if<JSONRPC::Refusal>(&*message)) {
            // A refusal not marked as answered gets no reply, and the loop goes on.
            if (refusal->answered)
                answer(JSONRPC::error(refusal->id, refusal->code, refusal->message));
            continue;
        }
        const auto& request = std::get<JSONRPC::Request>(*message);
        // Requests run one at a time, so a cancellation can only have come in while this one
        // waited or ran: it is then not run, or its reply is not sent.
        if (request.id && messages.cancelled(*request.id)) {
            diagnostics::log("request " + JSONRPC::idText(*request.id) +
                             " cancelled before it ran");
            continue;
        }
        auto reply = respond(request);
        // respond gives a reply only for a request with an id, so the id dereferenced here is set.
        if (reply && messages.cancelled(*request.id)) {
            diagnostics::log("request " + JSONRPC::idText(*request.id) +
                             " cancelled; its reply dropped");
            continue;
        }
        if (reply)
            answer(std::move(*reply));
    }
    diagnostics::log(lines.stopped() ? "stdout closed \u2014 exiting"
                                     : "stdin closed \u2014 exiting");
}

std::optional<JSON> TavroMCPServer::respond(const JSONRPC::Request& request) const {
    try {
        return reply(request);
    } catch (const std::exception& error) {
        // Whatever goes wrong, the client is answered rather than left waiting.
        diagnostics::log(request.method + " failed: " + diagnostics::describe(error));
        // A notification that throws is logged but never answered.
        if (!request.id)
            return std::nullopt;
        return JSONRPC::error(request.id, JSONRPC::ErrorCode::internalError,
                              diagnostics::plainMessage(error));
    }
}

void TavroMCPServer::answer(JSON message) {
    auto line = JSONRPC::serialize(message);
    // The limit is compared with the serialized line before sendLine adds its line feed.
    if (line && line->size() >= ReplyBudget::lineBytes) {
        // Longer than a client reads, it would end the client's whole connection.
        diagnostics::log("a reply of " + std::to_string(line->size()) +
                         " bytes was too long to send");
        std::optional<JSON> id;
        if (auto found = message.find("id"); found != message.end())
            id = std::move(*found);
        // When the id is what takes the room, asking for less would not help.
        const size_t idBytes = id ? JSONRPC::idText(*id).size() : 0;
        const bool idTooLong = line->size() - idBytes < ReplyBudget::lineBytes;
        const std::string limit = std::to_string(ReplyBudget::lineBytes >> 20) + " MiB";
        auto tooLong = [&](std::optional<JSON> with) {
            return JSONRPC::serialize(JSONRPC::error(
                with, JSONRPC::ErrorCode::internalError,
                idTooLong ? "The request's id, " + std::to_string(idBytes) +
                                " bytes long, leaves no room for its reply within " + limit +
                                ", as much as agent clients read. Send it with a shorter id."
                          : "The reply would be longer than " + limit +
                                ", more than agent clients read. Ask for less at a time."));
        };
        // The error keeps the request's id when it can, so the client can match it to its request.
        line = tooLong(std::move(id));
        // An id nearly a line long by itself cannot go back in one: the error goes without it.
        if (line && line->size() >= ReplyBudget::lineBytes)
            line = tooLong(std::nullopt);
    }
    // When serializing fails, whether for the reply or for the error standing in for it, the
    // message is dropped with a log line.
    if (!line) {
        diagnostics::log("failed to serialize outgoing message");
        return;
    }
    transport_->sendLine(std::move(*line));
}

std::optional<JSON> TavroMCPServer::reply(const JSONRPC::Request& request) const {
    const auto& method = request.method;
    const auto& id = request.id;
    // A message without an id is a notification, never answered; none of those that the
    // server knows asks it to do anything.
    if (!id)
        return std::nullopt;
    // Only requests with an id get this far, so the two notification names below are ignored even
    // when a client sends them with an id.
    if (method == "initialize")
        return JSONRPC::result(id, initializeResult(request.params));
    if (method == "notifications/initialized" || method == "notifications/cancelled")
        return std::nullopt;
    if (method == "ping")
        return JSONRPC::result(id, JSON::object());
    if (method == "tools/list")
        return JSONRPC::result(id, JSON{{"tools", ToolRegistry::definitions()}});
    if (method == "tools/call")
        return handleToolCall(request);
    if (method == "resources/list")
        return handleResourcesList(request);
    if (method == "resources/read")
        return handleResourceRead(request);
    if (method == "resources/templates/list")
        return JSONRPC::result(id, JSON{{"resourceTemplates", resourceTemplates()}});
    if (method == "prompts/list")
        return JSONRPC::result(id, JSON{{"prompts", JSON::array()}});
    // Any other method gets methodNotFound, with its name shortened before it is echoed.
    return JSONRPC::error(id, JSONRPC::ErrorCode::methodNotFound,
                          "Unsupported method: " + Format::shortened(method));
}

} // namespace tavro
