/*
 * Turns the service's reply bodies into typed results and checks what they carry before anything
 * acts on it. Most readers parse through object, which refuses over-deep nesting and replaces
 * ill-formed UTF-8 and lone surrogate escapes before parsing. A required field that is missing or
 * malformed makes a reader throw SyncError::decode. Text shown to the user goes through
 * serviceLine, which cleans and bounds it. URLs, HTTP methods and header names and values taken
 * from replies are checked with isWebURL, isToken and isHeaderValue. errorReply and readDevicePoll
 * map statuses and error codes onto SyncError kinds or poll outcomes.
 */
#include "sync/SyncProtocol.h"

#include "model/JsonText.h"
#include "model/Text.h"
#include "model/TextLimits.h"
#include "model/Wire.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>

namespace tavro::SyncProtocol {

using json = nlohmann::json;

namespace {

// An absent field and a non-string value both give nullopt, so a number where text is expected
// reads as missing.
std::optional<std::string> text(const json& object, std::string_view key) {
    auto value = Wire::field(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

// Marks a line shows nothing of but that change how it reads: the zero width space, the
// direction marks (left-to-right, right-to-left and the Arabic letter mark), the byte order
// mark, and the tag characters. The embeddings, overrides and isolates go with the controls.
bool isInvisibleMark(char32_t c) {
    return c == 0x200B || c == 0x200E || c == 0x200F || c == 0x061C || c == 0xFEFF ||
           (c >= 0xE0000 && c <= 0xE007F);
}

// Copies the original bytes of every code point that is not an invisible mark. The length is
// capped at INT32_MAX because the ICU macros index with int32_t, so bytes past that are not
// copied.
std::string withoutInvisibleMarks(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
    const auto length = int32_t(std::min<size_t>(line.size(), INT32_MAX));
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 c;
        // U8_NEXT always moves at past at least one byte, even over an ill-formed sequence, so the
        // loop always ends.
        U8_NEXT(bytes, at, length, c);
        if (!isInvisibleMark(char32_t(c)))
            out.append(line.substr(size_t(start), size_t(at - start)));
    }
    return out;
}

// Where the first `count` code points of the text end.
size_t codePointsEnd(std::string_view line, size_t count) {
    // U8_FWD_N stops at the end when the text has fewer code points than asked. Example: for
    // "héllo" and count 2 it returns 3, since h takes one byte and é takes two.
    int32_t at = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
    U8_FWD_N(bytes, at, int32_t(std::min<size_t>(line.size(), INT32_MAX)), int32_t(count));
    return size_t(at);
}

std::optional<std::string> serviceMessage(const json& object) {
    const auto message = text(object, "message");
    if (!message)
        return std::nullopt;
    return serviceLine(*message);
}

// A number, or a text Wire::integer reads as one, outside 0 to maxCursor. Anything else reads
// as no cursor at all.
bool outOfRange(const json& cursor) {
    // Unsigned numbers are compared as unsigned, so values above the int64 range are not misread
    // as negative.
    if (cursor.is_number_unsigned())
        return cursor.get<std::uint64_t>() > std::uint64_t(maxCursor);
    if (cursor.is_number_float()) {
        // A fraction is truncated first: 3.7 reads as 3 and is in range. NaN fails both
        // comparisons and counts as out of range.
        const double whole = std::trunc(cursor.get<double>());
        return !(whole >= 0 && whole <= double(maxCursor));
    }
    if (cursor.is_number_integer() || cursor.is_string()) {
        const std::int64_t value = Wire::integer(&cursor);
        return value < 0 || value > maxCursor;
    }
    // Booleans, null, arrays and objects are never flagged here.
    return false;
}

json replyObject(std::string_view body) {
    auto parsed = object(body);
    if (!parsed)
        throw SyncError::decode();
    return std::move(*parsed);
}

const json* errorObject(const json& body) {
    auto error = Wire::field(body, "error");
    return error && error->is_object() ? error : nullptr;
}

bool uploadsSwitchedOff(const json& body) {
    auto error = errorObject(body);
    return error && text(*error, "code") == "uploads_disabled";
}

// Only the text is lowered, one ASCII byte at a time, so prefix must already be given in lower
// case.
bool startsWithCaseless(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char wanted, char given) {
               return std::tolower(static_cast<unsigned char>(given)) == wanted;
           });
}

// An HTTP method or header name: what storage names is sent as it comes, so it must not be
// able to end a line or start another.
bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

bool isHeaderValue(std::string_view text) {
    // The three-byte view makes the embedded NUL one of the characters searched for.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

} // namespace

// The order is: repair the UTF-8, fold to one line, drop invisible marks, trim horizontal space. A
// line longer than serviceMessageCodePoints code points, or whose head TextLimits finds over
// serviceMessageCharacters, is cut to that many characters, trimmed again so no space sits before
// the ellipsis, and given one.
std::optional<std::string> serviceLine(std::string_view words) {
    constexpr auto spaces = text::Whitespace::Horizontal;
    // Ill-formed bytes become U+FFFD first: dropping what lies between two of them must not
    // join them into a character of their own.
    std::string line =
        text::trimmed(withoutInvisibleMarks(text::singleLine(text::validUTF8(words))), spaces);
    const size_t bounded = codePointsEnd(line, serviceMessageCodePoints);
    const std::string_view head = std::string_view(line).substr(0, bounded);
    if (bounded < line.size() || TextLimits::exceeds(head, serviceMessageCharacters))
        line = text::trimmed(text::prefixCharacters(head, serviceMessageCharacters), spaces) +
               "\u2026";
    // A message made only of spaces and marks gives nullopt, so a caller such as errorReply falls
    // back to its next source.
    if (line.empty())
        return std::nullopt;
    return line;
}

std::string serialize(const json& body) {
    // Compact output. With the replace handler, invalid UTF-8 inside strings is written as U+FFFD
    // instead of throwing.
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<json> object(std::string_view body) {
    // A reply nested deeper than any real one is refused before parsing: copying or freeing it
    // would take one call per level.
    if (Wire::textNestedDeeperThan(body, Wire::maxNesting))
        return std::nullopt;
    // Bytes that are not UTF-8, and escapes of lone surrogate halves, read as U+FFFD; a reply
    // without any is parsed where it lies, not copied first.
    std::string replaced;
    if (!text::isValidUTF8(body)) {
        replaced = text::validUTF8(body);
        body = replaced;
    }
    if (JsonText::holdsLoneSurrogate(body)) {
        // When the body was already valid UTF-8, nothing has been copied yet, so the copy is made
        // here before the escapes are rewritten.
        if (replaced.empty())
            replaced = std::string(body);
        JsonText::replaceLoneSurrogates(replaced);
        body = replaced;
    }
    // With exceptions off, a parse failure comes back as a discarded value. Valid JSON whose top
    // level is not an object is refused too.
    auto parsed = json::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

// A missing value or a non-array gives an empty list. Elements that are not objects are skipped,
// not reported.
std::vector<json> objects(const json* value) {
    std::vector<json> out;
    if (!value || !value->is_array())
        return out;
    for (const auto& element : *value)
        if (element.is_object())
            out.push_back(element);
    return out;
}

bool isWebURL(std::string_view url) {
    size_t rest;
    if (startsWithCaseless(url, "https://"))
        rest = 8;
    else if (startsWithCaseless(url, "http://"))
        rest = 7;
    else
        return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '\\')
            return false;
    // Without a /, ? or #, the npos from find_first_of makes substr run to the end of the URL.
    auto authority = url.substr(rest, url.find_first_of("/?#", rest) - rest);
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (host.starts_with('[')) {
        auto close = host.find(']');
        if (close == std::string_view::npos || close < 2)
            return false;
        return close + 1 == host.size() || host[close + 1] == ':';
    }
    host = host.substr(0, host.find(':'));
    return !host.empty();
}

// Returns no path unless both checks pass, so a value that fails them cannot reach the request
// path.
std::optional<std::string> blobPath(std::string_view workspaceID, std::string_view sha256) {
    if (!Wire::isID(workspaceID) || !Wire::isSHA256(sha256))
        return std::nullopt;
    return "/v1/blobs/" + std::string(workspaceID) + "/" + std::string(sha256);
}

std::string reasonPhrase(long status) {
    struct Phrase {
        long status;
        const char* text;
    };
    static constexpr Phrase phrases[] = {
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Content Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {422, "Unprocessable Content"},
        {425, "Too Early"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {507, "Insufficient Storage"},
        {511, "Network Authentication Required"},
    };
    for (const auto& phrase : phrases)
        if (phrase.status == status)
            return phrase.text;
    // Codes not in the table fall back to their class: 418 gives "Client Error" and 302 gives
    // "Redirection". Anything outside 300 to 599, such as 200, gives "Unknown Status".
    if (status >= 500 && status <= 599)
        return "Server Error";
    if (status >= 400 && status <= 499)
        return "Client Error";
    if (status >= 300 && status <= 399)
        return "Redirection";
    return "Unknown Status";
}

// A 401 is unauthorized whatever the body says. An unparsable body reads as an empty object, and
// an uploads_disabled code wins over any message. The message is taken from error.message first,
// then from the top-level message, then from the reason phrase. Example: 503 with body "{}" gives
// server(503, "Service Unavailable").
SyncError errorReply(long status, std::string_view body) {
    if (status == 401)
        return SyncError::unauthorized();
    const json reply = object(body).value_or(json::object());
    if (uploadsSwitchedOff(reply))
        return SyncError::uploadsDisabled();
    std::optional<std::string> message;
    if (auto error = errorObject(reply))
        message = serviceMessage(*error);
    if (!message)
        message = serviceMessage(reply);
    return SyncError::server(status, message.value_or(reasonPhrase(status)));
}

DeviceCode readDeviceCode(std::string_view body, std::string_view baseURL, Seconds now) {
    const json reply = replyObject(body);
    auto deviceCode = text(reply, "device_code");
    auto userCode = text(reply, "user_code");
    if (!deviceCode || !userCode)
        throw SyncError::decode();
    DeviceCode code;
    code.deviceCode = *deviceCode;
    code.userCode = *userCode;
    // The fallback baseURL must pass isWebURL as well.
    code.verificationURI = text(reply, "verification_uri").value_or(std::string(baseURL));
    // The page the user is sent to: only a web address, never a file or another scheme.
    if (!isWebURL(code.verificationURI))
        throw SyncError::decode();
    if (auto complete = text(reply, "verification_uri_complete")) {
        if (!isWebURL(*complete))
            throw SyncError::decode();
        code.verificationURIComplete = *complete;
    } else {
        // Without a complete URI from the service, one is built by appending the user code to the
        // verification URI.
        code.verificationURIComplete = code.verificationURI + "?user_code=" + code.userCode;
    }
    const double interval = Wire::floating(Wire::field(reply, "interval"));
    const double lifetime = Wire::floating(Wire::field(reply, "expires_in"));
    // NaN and the infinities fall to the minimums as well.
    code.interval = interval >= 2.0 && interval < 86400 ? interval : 2.0;
    code.expiresAt = now + (lifetime >= 60.0 && lifetime < 86400 * 365 ? lifetime : 60.0);
    return code;
}

// Error codes are checked before the status, so a 500 whose error is "slow_down" still reads as
// slowDown. A 400 with any other code counts as pending. A 200 with no token and no known code
// throws.
DevicePoll readDevicePoll(long status, std::string_view body) {
    const json reply = object(body).value_or(json::object());
    if (status == 200)
        if (auto token = text(reply, "access_token"))
            return {DevicePoll::Kind::token, *token};
    // error is read before code. An error field that is not text falls through to code.
    const std::string code = text(reply, "error").value_or(text(reply, "code").value_or(""));
    if (code == "authorization_pending")
        return {DevicePoll::Kind::pending, {}};
    if (code == "slow_down")
        return {DevicePoll::Kind::slowDown, {}};
    if (code == "access_denied")
        return {DevicePoll::Kind::denied, {}};
    if (code == "expired_token")
        return {DevicePoll::Kind::expired, {}};
    if (status == 400)
        return {DevicePoll::Kind::pending, {}};
    throw SyncError::server(status, serviceMessage(reply).value_or("device token"));
}

// Only the user object and its id are required. A workspace entry missing its id, name or slug is
// skipped rather than failing the reply. Feature values that are not booleans are left out.
AccountInfo readAccount(std::string_view body) {
    const json reply = replyObject(body);
    auto user = Wire::field(reply, "user");
    if (!user || !user->is_object())
        throw SyncError::decode();
    auto id = text(*user, "id");
    if (!id)
        throw SyncError::decode();
    AccountInfo info;
    info.user = Person{.id = *id,
                       .name = text(*user, "name").value_or("You"),
                       .email = text(*user, "email"),
                       .imageURL = text(*user, "image"),
                       .kind = text(*user, "kind").value_or("person")};
    for (const auto& entry : objects(Wire::field(reply, "workspaces"))) {
        auto workspaceID = text(entry, "id");
        auto name = text(entry, "name");
        auto slug = text(entry, "slug");
        if (!workspaceID || !name || !slug)
            continue;
        info.workspaces.push_back(
            Workspace{.id = *workspaceID,
                      .name = *name,
                      .slug = *slug,
                      .role = text(entry, "role").value_or("member"),
                      .settingsJSON = Wire::json(Wire::field(entry, "settings"))});
    }
    if (auto features = Wire::field(reply, "features"); features && features->is_object())
        for (const auto& [name, value] : features->items())
            if (value.is_boolean())
                info.features[name] = value.get<bool>();
    return info;
}

// Only the cursor is checked here. An absent cursor, or one that is neither a number nor text, is
// let through.
SyncReply readSyncReply(std::string body) {
    SyncReply reply(std::move(body));
    // Stored, such a cursor would be sent back with every request after, each refused.
    if (const auto* cursor = Wire::field(reply.fields(), "cursor"); cursor && outOfRange(*cursor))
        throw SyncError::decode("the cursor " + cursor->dump() + " is out of range");
    return reply;
}

Reconciliation readReconciliation(std::string_view body) {
    const json reply = replyObject(body);
    return {Wire::strings(Wire::field(reply, "drop")),
            Wire::strings(Wire::field(reply, "missing"))};
}

UploadTicket readUploadTicket(std::string_view body) {
    const json reply = replyObject(body);
    // An "exists" status ends the reading here: no URL, method or headers are read.
    if (text(reply, "status") == "exists")
        return {.exists = true};
    auto url = text(reply, "url");
    // A missing or non-web URL is reported as uploadsDisabled when the reply carries that code,
    // and otherwise as a decode failure.
    if (!url || !isWebURL(*url)) {
        if (uploadsSwitchedOff(reply))
            throw SyncError::uploadsDisabled();
        throw SyncError::decode();
    }
    UploadTicket ticket{.url = *url, .method = text(reply, "method").value_or("PUT")};
    if (!isToken(ticket.method))
        throw SyncError::decode();
    if (auto headers = Wire::field(reply, "headers"); headers && headers->is_object()) {
        // Headers are taken only when every value is text. If any value is not, the whole headers
        // object is ignored without an error. Among all-text headers, a bad name or a value
        // holding CR, LF or NUL fails the reply.
        const bool allText = std::all_of(headers->begin(), headers->end(),
                                         [](const json& value) { return value.is_string(); });
        if (allText)
            for (const auto& [name, value] : headers->items()) {
                if (!isToken(name) || !isHeaderValue(value.get_ref<const std::string&>()))
                    throw SyncError::decode();
                ticket.headers[name] = value.get<std::string>();
            }
    }
    return ticket;
}

std::string readBlobLocation(std::string_view body) {
    const json reply = replyObject(body);
    auto url = text(reply, "url");
    // The location must be a web URL, never another scheme.
    if (!url || !isWebURL(*url))
        throw SyncError::decode();
    return *url;
}

} // namespace tavro::SyncProtocol
