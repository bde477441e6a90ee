#include "JSONRPC.h"

#include "RequestIDFinder.h"
#include "model/JsonText.h"
#include "model/Text.h"
#include "model/Wire.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace tavro::JSONRPC {

namespace {

// Far deeper than any real message. Copying or writing a value takes one call per level, so a
// line nested many thousands deep would overflow the stack instead of being refused.
constexpr std::size_t maxNesting = 256;

struct TooDeep {};

// Marks a binary value as a number kept as the text it was written in; nothing a client sends
// reads as a binary value.
constexpr std::uint64_t writtenNumber = 0x4E;

bool isWrittenNumber(const JSON& value) {
    return value.is_binary() && value.get_binary().has_subtype() &&
           value.get_binary().subtype() == writtenNumber;
}

std::string_view writtenText(const JSON& value) {
    const auto& bytes = value.get_binary();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when `text` is a JSON number whose value is a whole number, however large or written.
bool isWholeNumberText(std::string_view text) {
    size_t at = text.starts_with('-') ? 1 : 0;
    auto digits = [&] {
        const size_t from = at;
        while (at < text.size() && isDigit(text[at]))
            ++at;
        return text.substr(from, at - from);
    };
    const auto whole = digits();
    if (whole.empty() || (whole.size() > 1 && whole.front() == '0'))
        return false;
    std::string_view fraction;
    if (at < text.size() && text[at] == '.') {
        ++at;
        fraction = digits();
        if (fraction.empty())
            return false;
    }
    // The exponent, saturated far beyond any count of digits a line holds.
    constexpr std::int64_t saturated = std::int64_t(1) << 40;
    std::int64_t exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negative = at < text.size() && text[at] == '-';
        at += at < text.size() && (text[at] == '-' || text[at] == '+');
        const auto written = digits();
        if (written.empty())
            return false;
        for (char c : written)
            exponent = std::min(saturated, exponent * 10 + (c - '0'));
        exponent = negative ? -exponent : exponent;
    }
    if (at != text.size())
        return false;
    // The digits times ten to the exponent less the fraction's length: whole when the zeros
    // that end the digits make up for what the exponent lacks.
    std::string digitsWritten = std::string(whole) + std::string(fraction);
    const auto last = digitsWritten.find_last_not_of('0');
    if (last == std::string::npos)
        return true;
    const auto zeros = std::int64_t(digitsWritten.size() - last - 1);
    return exponent - std::int64_t(fraction.size()) + zeros >= 0;
}

// About the length of a value's text: its strings and keys with their quotes, and a little for
// every other value. Messages that reach it are no deeper than maxNesting.
std::size_t textSize(const JSON& value) {
    switch (value.type()) {
    case JSON::value_t::string:
        return value.get_ref<const std::string&>().size() + 2;
    case JSON::value_t::array: {
        std::size_t size = 2;
        for (const auto& element : value)
            size += textSize(element) + 1;
        return size;
    }
    case JSON::value_t::object: {
        std::size_t size = 2;
        for (auto it = value.begin(); it != value.end(); ++it)
            size += it.key().size() + 4 + textSize(it.value());
        return size;
    }
    case JSON::value_t::binary:
        return value.get_binary().size();
    default:
        return 8;
    }
}

// nlohmann's own text for a string, but one that needs no escaping (printable ASCII without
// quotes or backslashes, as a screenshot's Base64 is) is copied whole rather than a byte at a
// time through the escaper.
void writeString(const std::string& value, std::string& out) {
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
    });
    if (!plain) {
        out += JSON(value).dump(-1, ' ', false, JSON::error_handler_t::replace);
        return;
    }
    out += '"';
    out += value;
    out += '"';
}

// The text dump() gives without indentation, invalid UTF-8 replaced.
void writeCompact(const JSON& value, std::string& out) {
    switch (value.type()) {
    case JSON::value_t::object: {
        out += '{';
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin())
                out += ',';
            writeString(it.key(), out);
            out += ':';
            writeCompact(it.value(), out);
        }
        out += '}';
        return;
    }
    case JSON::value_t::array: {
        out += '[';
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin())
                out += ',';
            writeCompact(*it, out);
        }
        out += ']';
        return;
    }
    case JSON::value_t::string:
        writeString(value.get_ref<const std::string&>(), out);
        return;
    case JSON::value_t::binary:
        if (isWrittenNumber(value)) {
            out += writtenText(value);
            return;
        }
        [[fallthrough]];
    default:
        out += value.dump(-1, ' ', false, JSON::error_handler_t::replace);
    }
}

JSON parseJSON(const std::string& text) {
    if (Wire::textNestedDeeperThan(text, maxNesting))
        throw TooDeep{};
    return JSON::parse(text, nullptr, false);
}

bool isNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The text with every number too large for a double (1E400) written as null; nothing when it
// holds none. The parser refuses such a number with the whole line, where a value of the wrong
// type only costs its own field: null is a value that no field takes, so the field falls back
// to its default, as it does for a number too small (which reads as 0).
std::optional<std::string> overflowingNumbersAsNull(const std::string& text) {
    static const locale_t posix = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::string out;
    bool changed = false;
    bool inString = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inString) {
            out += c;
            ++i;
            if (c == '\\' && i < text.size())
                out += text[i++];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            size_t end = i + 1;
            while (end < text.size() && isNumberCharacter(text[end]))
                ++end;
            const std::string number = text.substr(i, end - i);
            if (std::isinf(strtod_l(number.c_str(), nullptr, posix))) {
                out += "null";
                changed = true;
            } else {
                out += number;
            }
            i = end;
            continue;
        }
        inString = c == '"';
        out += c;
        ++i;
    }
    if (!changed)
        return std::nullopt;
    return out;
}

// An id as its request wrote it: a text, or a number written back as it reads, as parsed; any
// other number (or one too large to read, now null) from the line's own text, by `fromText`.
template <class FromText> std::optional<JSON> readAsWritten(JSON parsed, const FromText& fromText) {
    if (parsed.is_string() || (parsed.is_number_integer() && parsed != 0))
        return parsed;
    if (parsed.is_number() || parsed.is_null())
        return fromText();
    return std::nullopt;
}

// True when the text's "id" is a string that U+FFFD stands in for some of: bytes that are not
// UTF-8, or an escape of half a surrogate pair. A reply cannot carry that id back as it was sent.
bool idTextReplaced(std::string_view line) {
    RequestIDFinder finder("id", line.size());
    finder.read(line);
    const auto written = finder.written();
    return written && written->find('"') != std::string::npos &&
           (!text::isValidUTF8(*written) || JsonText::holdsLoneSurrogate(*written));
}

} // namespace

std::optional<JSON> requestID(std::string_view written) {
    constexpr std::string_view space = " \t\r\n";
    const auto first = written.find_first_not_of(space);
    if (first == std::string_view::npos)
        return std::nullopt;
    written = written.substr(first, written.find_last_not_of(space) + 1 - first);
    if (written.front() == '"') {
        auto text = JSON::parse(written, nullptr, false);
        return text.is_string() ? std::optional<JSON>(std::move(text)) : std::nullopt;
    }
    if (!isWholeNumberText(written))
        return std::nullopt;
    if (auto number = JSON::parse(written, nullptr, false);
        number.is_number() && number.dump() == written)
        return number;
    return JSON::binary(std::vector<std::uint8_t>(written.begin(), written.end()), writtenNumber);
}

bool sameID(const JSON& a, const JSON& b) {
    // As written back: 1 and 1.0, or two numbers past 64 bits that read as one double, differ.
    return idText(a) == idText(b);
}

std::string idText(const JSON& id) {
    return serialize(id).value_or("null");
}

Message parse(std::string_view line) {
    const Refusal malformed{ErrorCode::parseError, std::nullopt, "Malformed JSON-RPC message."};
    // Bytes that are not UTF-8, and escapes of half a surrogate pair (a JavaScript string may
    // hold one), are read as U+FFFD, as a text reader of the line would.
    JSON message;
    std::string decoded = text::validUTF8(line);
    bool replaced = decoded != line;
    // An id read with U+FFFD in it is not the one sent: the reply names none.
    auto unanswerable = [&](const std::optional<JSON>& id) {
        return id && id->is_string() && replaced && idTextReplaced(line);
    };
    try {
        replaced = JsonText::replaceLoneSurrogates(decoded) || replaced;
        message = parseJSON(decoded);
        if (message.is_discarded())
            if (auto readable = overflowingNumbersAsNull(decoded))
                message = parseJSON(*readable);
    } catch (const TooDeep&) {
        RequestIDFinder finder;
        finder.read(decoded);
        return Refusal{malformed.code, unanswerable(finder.id()) ? std::nullopt : finder.id(),
                       malformed.message, !finder.notification()};
    }
    if (message.is_array())
        return Refusal{ErrorCode::invalidRequest, std::nullopt, "Batches are not supported"};
    if (message.is_discarded() || !message.is_object())
        return malformed;
    std::optional<JSON> id;
    if (auto found = message.find("id"); found != message.end()) {
        id = readAsWritten(std::move(*found), [&] {
            RequestIDFinder finder;
            finder.read(decoded);
            return finder.id();
        });
        if (!id)
            return Refusal{ErrorCode::invalidRequest, std::nullopt,
                           "Invalid request: \"id\" must be a text or a whole number."};
        if (unanswerable(id))
            return Refusal{ErrorCode::invalidRequest, std::nullopt,
                           "Invalid request: \"id\" must be a text in UTF-8 or a whole number."};
    }
    if (auto version = message.find("jsonrpc"); version != message.end() && *version != "2.0")
        return Refusal{ErrorCode::invalidRequest, std::move(id),
                       "Invalid request: \"jsonrpc\" must be \"2.0\"."};
    auto method = message.find("method");
    if (method == message.end() || !method->is_string())
        return Refusal{ErrorCode::invalidRequest, std::move(id),
                       "Invalid request: a request needs a text \"method\"."};
    Request request;
    request.method = method->get<std::string>();
    request.id = std::move(id);
    if (auto params = message.find("params"); params != message.end() && params->is_object())
        request.params = std::move(*params);
    // A cancellation names its request as that request wrote its id.
    if (auto named = request.params.find("requestId");
        request.method == "notifications/cancelled" && named != request.params.end()) {
        auto written = readAsWritten(std::move(*named), [&]() -> std::optional<JSON> {
            RequestIDFinder params("params", decoded.size());
            params.read(decoded);
            const auto text = params.written();
            if (!text)
                return std::nullopt;
            RequestIDFinder finder("requestId");
            finder.read(*text);
            return finder.id();
        });
        *named = written ? std::move(*written) : JSON();
    }
    return request;
}

JSON result(const std::optional<JSON>& id, JSON result) {
    JSON message{{"jsonrpc", "2.0"}, {"result", std::move(result)}};
    if (id)
        message["id"] = *id;
    return message;
}

JSON error(const std::optional<JSON>& id, ErrorCode code, std::string_view message) {
    // One whose request's id could not be read still carries the member, as null.
    return JSON{{"jsonrpc", "2.0"},
                {"error", {{"code", static_cast<int>(code)}, {"message", message}}},
                {"id", id ? *id : JSON()}};
}

std::optional<std::string> serialize(const JSON& message) {
    try {
        // Written into room reserved for it, with some to spare for escapes and the line's end:
        // a reply with a screenshot would otherwise grow through a dozen copies of itself.
        std::string text;
        text.reserve(textSize(message) * 9 / 8 + 64);
        writeCompact(message, text);
        return text;
    } catch (const JSON::exception&) {
        // The transport logs a message it cannot send and drops it; the session goes on.
        return std::nullopt;
    }
}

} // namespace tavro::JSONRPC
