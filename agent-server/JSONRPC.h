#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tavro {

using JSON = nlohmann::json;

// JSON-RPC 2.0 framing: one JSON object per line in each direction.
namespace JSONRPC {

struct Request {
    std::optional<JSON> id; // a JSON null id is present
    std::string method;
    JSON params = JSON::object(); // always an object

    bool operator==(const Request&) const = default;
};

enum class ErrorCode : int {
    parseError = -32700,
    invalidRequest = -32600,
    methodNotFound = -32601,
    invalidParams = -32602,
    internalError = -32603,
};

// A line that holds no request, and the error it is answered with.
struct Refusal {
    ErrorCode code;
    std::optional<JSON> id;
    std::string message;
    // False for a notification's: nothing answers one.
    bool answered = true;

    bool operator==(const Refusal&) const = default;
};

using Message = std::variant<Request, Refusal>;

// One request. A line that is not JSON, not an object, or nests its values more than 256 levels
// deep is a parse error; a list (a batch), an object without a text "method", whose "jsonrpc" is
// not "2.0" or whose "id" is neither a text nor a whole number, an invalid request (its "jsonrpc"
// may be left out).
Message parse(std::string_view line);

// The id a request wrote as `written` (one JSON value), or nothing when it is no id a request may
// carry: a text or a whole number. A number that reading would change (rounded past 64 bits, "1E2"
// or "-0" written back otherwise) is kept as its own text, which serialize() writes back unchanged.
std::optional<JSON> requestID(std::string_view written);
// True when two ids are written alike: the same text, or the same number written the same way.
bool sameID(const JSON& a, const JSON& b);
// An id as a reply writes it.
std::string idText(const JSON& id);

// Without an id, a result leaves "id" out and an error carries "id": null.
JSON result(const std::optional<JSON>& id, JSON result);
JSON error(const std::optional<JSON>& id, ErrorCode code, std::string_view message);

// Compact JSON with every object's keys sorted, as one line without its line feed. Text that
// is not valid UTF-8 is written with U+FFFD in its place rather than dropping the message.
std::optional<std::string> serialize(const JSON& message);

} // namespace JSONRPC

} // namespace tavro
