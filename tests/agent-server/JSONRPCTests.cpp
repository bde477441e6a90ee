/*
 * Tests how JSONRPC::parse turns one line into either a Request or a Refusal, and how
 * JSONRPC::serialize writes replies. The table cases cover which ids, methods and version fields
 * are accepted, what becomes a parse error or an invalid request, and which id a refusal carries
 * back. Further tests bound the nesting depth, replace bad UTF-8, and fix key order and layout
 * against the JSON library's own dump. Generated numbers check that an id is echoed digit for
 * digit.
 */
#include "JSONRPC.h"
#include "ManyCases.h"

#include <gtest/gtest.h>

using namespace tavro;

namespace {

// Refusal for a line that is not JSON, or is JSON but neither an object nor an array; no id can be
// read from it, so none is carried.
const JSONRPC::Refusal malformed{JSONRPC::ErrorCode::parseError, std::nullopt,
                                 "Malformed JSON-RPC message."};

// Refusal for an object that breaks a request rule. id is what the reply may carry back, and it is
// absent when the id itself was the fault.
JSONRPC::Refusal invalid(std::optional<JSON> id, const char* message) {
    return {JSONRPC::ErrorCode::invalidRequest, std::move(id), message};
}

const char* noMethod = "Invalid request: a request needs a text \"method\".";
const char* badID = "Invalid request: \"id\" must be a text or a whole number.";
const char* notUTF8 = "Invalid request: \"id\" must be a text in UTF-8 or a whole number.";
// Any top-level array, even an empty one, is refused as a batch with no id.
const JSONRPC::Refusal batch = invalid(std::nullopt, "Batches are not supported");

} // namespace

// A present "id" must be a string or a whole number: -5.0 counts as whole, while null, 1.5 and
// objects are refused and not echoed. A missing or non-text "method", a response object included,
// refuses with the id when one was readable. "jsonrpc" may be absent, but if present it must be
// the text "2.0". Numbers past a double's range become null and ones too small become -0.0, in
// objects and arrays alike, while the same digits inside a string stay as they are.
TEST(JSONRPC, ParsesRequestsAndRefusesEverythingElse) {
    struct Case {
        const char* line;
        JSONRPC::Message expected;
    };
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":1,"method":"ping"})", JSONRPC::Request{JSON(1), "ping"}},
        {R"({"id":"r1","method":"ping","params":[1]})", JSONRPC::Request{JSON("r1"), "ping"}},
        {R"({"method":"ping"})", JSONRPC::Request{std::nullopt, "ping"}},
        {R"({"id":-5.0,"method":"x","params":{"a":[1]}})",
         JSONRPC::Request{JSON(-5.0), "x", JSON{{"a", {1}}}}},
        {R"({"id":"","method":"","params":"text"})", JSONRPC::Request{JSON(""), ""}},
        {R"({"id":null,"method":"ping"})", invalid(std::nullopt, badID)},
        {R"({"id":1.5,"method":"ping"})", invalid(std::nullopt, badID)},
        {R"({"id":{"x":1},"method":"ping"})", invalid(std::nullopt, badID)},
        {R"({"method":5})", invalid(std::nullopt, noMethod)},
        {R"({"id":1})", invalid(JSON(1), noMethod)},
        {R"({"id":"r","result":{}})", invalid(JSON("r"), noMethod)},
        {R"({"jsonrpc":"1.0","id":2,"method":"ping"})",
         invalid(JSON(2), "Invalid request: \"jsonrpc\" must be \"2.0\".")},
        {R"({"jsonrpc":2.0,"method":"ping"})",
         invalid(std::nullopt, "Invalid request: \"jsonrpc\" must be \"2.0\".")},
        {R"([1,2])", batch},
        {"[]", batch},
        {"42", malformed},
        {"hello", malformed},
        {R"({"method":"ping")", malformed},
        {"null", malformed},
        // A number beyond a double's range is a value of the wrong type, not a broken line.
        {R"({"id":1,"method":"x","params":{"limit":1E400}})",
         JSONRPC::Request{JSON(1), "x", JSON{{"limit", nullptr}}}},
        {R"({"id":2,"method":"x","params":{"s":"1E400 \"9e999\"","n":[1E400,-1e-400,7]}})",
         JSONRPC::Request{JSON(2), "x", JSON{{"s", "1E400 \"9e999\""}, {"n", {nullptr, -0.0, 7}}}}},
        {R"({"method":"x","params":{"limit":1E400})", malformed},
        // A JavaScript string may hold half a surrogate pair.
        {R"({"id":3,"method":"x","params":{"s":"a\ud83d \\ud800"}})",
         JSONRPC::Request{JSON(3), "x", JSON{{"s", "a\uFFFD \\ud800"}}}},
        // An id a reply could not carry back as it was sent; U+FFFD sent as such is one.
        {"{\"id\":\"a\xFF\",\"method\":\"ping\"}", invalid(std::nullopt, notUTF8)},
        {R"({"id":"\udc00\ud800","method":"ping"})", invalid(std::nullopt, notUTF8)},
        {R"({"id":"\ufffd \\ud800","method":"ping"})",
         JSONRPC::Request{JSON("\uFFFD \\ud800"), "ping"}},
        {"{\"id\":\"r\",\"method\":\"a\xFF\"}", JSONRPC::Request{JSON("r"), "a\uFFFD"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JSONRPC::parse(c.line), c.expected) << c.line;
}

TEST(JSONRPC, RefusesValuesNestedTooDeeply) {
    // Builds {<id>"method":"ping","<key>":[...]} with levels pairs of brackets under key, after
    // the optional id text.
    auto nested = [](const std::string& key, int levels, const std::string& id = "") {
        return "{" + id + R"("method":"ping",")" + key + "\":" + std::string(size_t(levels), '[') +
               std::string(size_t(levels), ']') + "}";
    };
    // 256 levels in all, the message itself included, still make a request.
    auto deepest = JSONRPC::parse(nested("params", 255, R"("id":3,)"));
    ASSERT_TRUE(std::holds_alternative<JSONRPC::Request>(deepest));
    // A too-deep refusal keeps the parse-error code and message but can carry an id and an
    // answered flag. A message without an id is given answered false.
    auto tooDeep = [](std::optional<JSON> id, bool answered = true) {
        return JSONRPC::Message(
            JSONRPC::Refusal{malformed.code, std::move(id), malformed.message, answered});
    };
    // One bracket more than the deepest accepted case is refused, still carrying id 3.
    EXPECT_EQ(JSONRPC::parse(nested("params", 256, R"("id":3,)")), tooDeep(JSON(3)));
    // Values nested far deeper are refused before anything copies them, with the request's id;
    // a notification is not answered.
    EXPECT_EQ(JSONRPC::parse(nested("id", 1000000)), tooDeep(std::nullopt));
    // Here the id comes before the deep value, so it was read and goes back with the refusal.
    EXPECT_EQ(JSONRPC::parse(nested("other", 1000000, R"("id":"r",)")), tooDeep(JSON("r")));
    // An id holding a byte that is not UTF-8 is left out of the refusal, as in the table above.
    EXPECT_EQ(JSONRPC::parse(nested("other", 1000000, "\"id\":\"\xFF\",")), tooDeep(std::nullopt));
    EXPECT_EQ(JSONRPC::parse(nested("params", 1000000)), tooDeep(std::nullopt, false));
    std::string objects = R"({"method":"ping","params":)";
    for (int i = 0; i < 500000; ++i)
        objects += R"({"a":)";
    // Half a million nested objects come before the id, yet the refusal still carries 4.
    objects += "1" + std::string(500000, '}') + R"(,"id":4})";
    EXPECT_EQ(JSONRPC::parse(objects), tooDeep(JSON(4)));
}

// The byte 0xFF is never valid in UTF-8 and reads as U+FFFD, whose UTF-8 form is EF BF BD.
TEST(JSONRPC, ReadsInvalidUTF8AsReplacementCharacters) {
    auto request = std::get<JSONRPC::Request>(JSONRPC::parse("{\"method\":\"a\xFF"
                                                             "b\"}"));
    EXPECT_EQ(request.method, "a\xEF\xBF\xBD"
                              "b");
}

// Keys are sorted at every depth ("error" < "id" < "jsonrpc" < "result"). A result with no id
// omits the key, while an error with no id writes "id":null. Non-ASCII text stays raw, a newline
// is escaped, and the lone byte 0xC3 becomes U+FFFD.
TEST(JSONRPC, MessagesAreOneSortedCompactLine) {
    struct Case {
        JSON message;
        const char* expected;
    };
    const Case cases[] = {
        {JSONRPC::result(JSON(nullptr), JSON::object()),
         R"({"id":null,"jsonrpc":"2.0","result":{}})"},
        {JSONRPC::error(std::nullopt, JSONRPC::ErrorCode::parseError,
                        "Malformed JSON-RPC message."),
         R"({"error":{"code":-32700,"message":"Malformed JSON-RPC message."},"id":null,"jsonrpc":"2.0"})"},
        {JSONRPC::result(std::nullopt, JSON::object()), R"({"jsonrpc":"2.0","result":{}})"},
        {JSONRPC::result(JSON(7), JSON{{"b", 1}, {"a", {{"d", true}, {"c", 1.5}}}}),
         R"({"id":7,"jsonrpc":"2.0","result":{"a":{"c":1.5,"d":true},"b":1}})"},
        {JSONRPC::error(JSON(nullptr), JSONRPC::ErrorCode::parseError,
                        "Malformed JSON-RPC message."),
         R"({"error":{"code":-32700,"message":"Malformed JSON-RPC message."},"id":null,"jsonrpc":"2.0"})"},
        {JSONRPC::error(JSON("x"), JSONRPC::ErrorCode::methodNotFound, "Unsupported method: a/b"),
         R"({"error":{"code":-32601,"message":"Unsupported method: a/b"},"id":"x","jsonrpc":"2.0"})"},
        {JSONRPC::result(JSON(1), JSON{{"text", "two\nlines \u201Cq\u201D"}}),
         "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"text\":\"two\\nlines \u201Cq\u201D\"}}"},
        {JSONRPC::result(JSON(1), JSON{{"text", "bad \xC3 byte"}}),
         "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"text\":\"bad \xEF\xBF\xBD byte\"}}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JSONRPC::serialize(c.message), c.expected);
}

// The expected line is the library's dump with indent -1 (one line, no spaces), ensure_ascii off
// and the replace error handler. It covers large integers, control characters, a NUL, bad UTF-8 in
// keys and values, a 70,000-character string and deep nesting.
TEST(JSONRPC, LinesAreWhatTheJSONLibraryWritesForEveryKindOfValue) {
    const std::string base64 = std::string(70000, 'Q') + "+/9z==";
    const JSON values[] = {
        JSON::object(),
        JSON::array(),
        JSON{{"a\"b", {1, "x", nullptr, JSON::object(), JSON::array(), false}}},
        JSON{{"\u00E9t\u00E9", -0.5},
             {"n", std::int64_t(-9007199254740993)},
             {"u", 18446744073709551615u}},
        JSON{{"data", base64}, {"type", "image"}},
        JSON{{"text", "tab\there, DEL \x7F, NUL " + std::string(1, '\0') + ", back\\slash"}},
        JSON{{"bad key \xFF", {"\xC3", "ok \xE2\x80\x9C"}}},
        JSON{{"deep", {{{"x", {{{"y", JSON::array({1.25e300, 3})}}}}}}}},
    };
    for (const auto& value : values)
        EXPECT_EQ(JSONRPC::serialize(value),
                  value.dump(-1, ' ', false, JSON::error_handler_t::replace));
}

// An id comes back as the client wrote it, however large: a client past 64 bits matches replies
// by the number it sent. A number with a fraction is still no id.
TEST(JSONRPC, AnIdComesBackAsItWasWritten) {
    // rapidcheck generators build each number written as an id: a sign, whole digits, an optional
    // fraction and an optional exponent in either spelling.
    tavro::test::checkCases(200, [] {
        using namespace rc::gen;
        auto digits = [](size_t most) {
            return container<std::string>(*inRange<size_t>(1, most), inRange('0', char('9' + 1)));
        };
        std::string whole = *digits(400);
        // Leading zeros are dropped, but the last digit always stays: "007" becomes "7" and "000"
        // becomes "0".
        whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
        const std::string fraction = *oneOf(just(std::string()), digits(5));
        // inRange leaves out its upper bound, so exponents run 0 to 7, just as the digit range
        // ends at '9'.
        const int exponent = *inRange(0, 8);
        const std::string written = *element<std::string>("", "-") + whole +
                                    (fraction.empty() ? "" : "." + fraction) +
                                    *element<std::string>("", "e" + std::to_string(exponent),
                                                          "E+" + std::to_string(exponent));
        const bool exponentWritten = written.find_first_of("eE") != std::string::npos;
        const size_t last = fraction.find_last_not_of('0');
        // The number is whole when the fraction has no nonzero digit, or when an exponent moves
        // past the last one. "1.25e2" is 125, since last = 1 < 2, but "1.25e1" is 12.5.
        const bool isWhole =
            last == std::string::npos || (exponentWritten && size_t(exponent) > last);
        const auto message =
            JSONRPC::parse(R"({"jsonrpc":"2.0","id":)" + written + R"(,"method":"ping"})");
        const auto* request = std::get_if<JSONRPC::Request>(&message);
        RC_ASSERT(bool(request) == isWhole);
        // A whole id must come back in the exact spelling sent, including "E+3", a leading "-0" or
        // hundreds of digits.
        if (request)
            RC_ASSERT(*JSONRPC::serialize(JSONRPC::result(request->id, JSON::object())) ==
                      R"({"id":)" + written + R"(,"jsonrpc":"2.0","result":{}})");
    });
}
