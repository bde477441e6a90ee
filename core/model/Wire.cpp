/*
 * Reads values out of loosely typed JSON into typed ones, where a missing or ill-typed field
 * yields a default (nothing, 0, false or an empty list) rather than an error. `field` finds a
 * member and gives a pointer that may be null, and the readers below all take that pointer, so a
 * lookup and a read chain without checks. `summarize` uses the same readers to turn an event's
 * detail into one short line. Depth checks on parsed and raw JSON, and ID and hash format checks,
 * complete it.
 */
#include "model/Wire.h"

#include "model/Numbers.h"
#include "model/Text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <utility>

namespace tavro::Wire {

namespace {

// JSON integers may arrive as floating numbers with a whole value.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value) {
    // Only values stored as integers are read here. An unsigned value above INT64_MAX yields
    // nothing rather than wrapping.
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            auto u = value.get<std::uint64_t>();
            if (u > std::uint64_t(INT64_MAX))
                return std::nullopt;
            return std::int64_t(u);
        }
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

std::optional<std::int64_t> integerText(std::string_view text) {
    const bool negative = takeSign(text);
    if (text.empty())
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    // Read as a negative magnitude first, so the smallest value fits too.
    std::string digits = "-" + std::string(text);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    if (negative)
        return value;
    if (value == INT64_MIN)
        return std::nullopt;
    return -value;
}

// One "C" locale is made once and kept, so `strtod_l` reads '.' as the decimal point whatever the
// process locale is.
locale_t posixLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

std::optional<double> floatingText(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    // `strtod` skips leading white space, so it is refused here. Together with the end check, both
    // " 1.5" and "1.5 " fail.
    switch (text.front()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return std::nullopt;
    default:
        break;
    }
    char* end = nullptr;
    double value = strtod_l(text.c_str(), &end, posixLocale());
    // A partly read text such as "1.5x" fails here.
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

bool isText(const nlohmann::json* value) {
    return value && value->is_string();
}

std::string textOr(const nlohmann::json& object, std::string_view key, std::string fallback) {
    auto value = field(object, key);
    return isText(value) ? value->get<std::string>() : fallback;
}

std::string replacedUnderscores(std::string text) {
    for (char& c : text)
        if (c == '_')
            c = ' ';
    return text;
}

} // namespace

// A non-object yields null as well, so callers can look up keys in any value.
const nlohmann::json* field(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An empty string counts as absent.
std::optional<std::string> str(const nlohmann::json* value) {
    if (!isText(value))
        return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    if (text.empty())
        return std::nullopt;
    return text;
}

std::int64_t integer(const nlohmann::json* value) {
    if (!value)
        return 0;
    if (value->is_number_integer())
        return wholeNumber(*value).value_or(0);
    if (value->is_number_float())
        return truncatedInteger(value->get<double>()).value_or(0);
    if (value->is_string())
        return integerText(value->get_ref<const std::string&>()).value_or(0);
    return 0;
}

// Unsigned is tested before signed, since a value above INT64_MAX is also a JSON integer and would
// otherwise turn negative.
double floating(const nlohmann::json* value) {
    if (!value)
        return 0;
    if (value->is_number_float())
        return value->get<double>();
    if (value->is_number_unsigned())
        return double(value->get<std::uint64_t>());
    if (value->is_number_integer())
        return double(value->get<std::int64_t>());
    if (value->is_string())
        return floatingText(value->get_ref<const std::string&>()).value_or(0);
    return 0;
}

// Any non-zero integer is true. Strings and floats are false.
bool boolean(const nlohmann::json* value) {
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number_integer())
        return value->is_number_unsigned() ? value->get<std::uint64_t>() != 0
                                           : value->get<std::int64_t>() != 0;
    return false;
}

// Elements that are not strings are dropped, and the rest keep their order.
std::vector<std::string> strings(const nlohmann::json* value) {
    std::vector<std::string> out;
    if (!value || !value->is_array())
        return out;
    for (const auto& element : *value)
        if (element.is_string())
            out.push_back(element.get<std::string>());
    return out;
}

// A string is returned as it is, not re-encoded. Numbers, booleans and null yield nothing. The
// depth check runs before `dump`.
std::optional<std::string> json(const nlohmann::json* value) {
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return value->get<std::string>();
    if (!value->is_object() && !value->is_array())
        return std::nullopt;
    if (nestedDeeperThan(*value, maxNesting))
        return std::nullopt;
    try {
        return value->dump();
    } catch (const nlohmann::json::exception&) {
        // Text that is not UTF-8 cannot be stored as JSON: the value counts as absent.
        return std::nullopt;
    }
}

std::optional<Seconds> date(const nlohmann::json* value) {
    if (!value)
        return std::nullopt;
    std::optional<Seconds> time;
    if (value->is_string()) {
        time = parseISO8601(value->get_ref<const std::string&>());
    } else if (value->is_number()) {
        double count = floating(value);
        // Numbers above 1e12 are read as milliseconds: 1500000000000 becomes 1500000000 seconds,
        // while 1500000000 stays as it is.
        time = count > 1e12 ? count / 1000 : count;
    }
    // Infinite or NaN values, which `strtod` can read from text, yield nothing.
    if (!time || !std::isfinite(*time))
        return std::nullopt;
    return time;
}

// An absent time is written as JSON null.
nlohmann::json stamp(const std::optional<Seconds>& time) {
    if (!time)
        return nullptr;
    return formatISO8601(*time);
}

std::optional<std::string> summarize(std::string_view kind, const nlohmann::json* detail,
                                     const NameResolver& names) {
    // Never destroyed: the sync engine's thread reads it until the process is gone.
    static const auto* const empty = new nlohmann::json(nlohmann::json::object());
    // A detail that is missing or not an object reads as an empty object.
    const nlohmann::json& object = detail && detail->is_object() ? *detail : *empty;

    // The resolver's name is used when there is one, and otherwise the raw ID. An empty resolver
    // is skipped.
    auto nameOf = [&](std::string_view key) -> std::optional<std::string> {
        auto value = field(object, key);
        if (!isText(value))
            return std::nullopt;
        auto id = value->get<std::string>();
        if (names)
            if (auto name = names(id))
                return name;
        return id;
    };

    // Example: from "in_progress" to "done" gives "in progress → done". With no "from", the result
    // is "done" alone, or "" when "to" is missing too.
    if (kind == "status_changed") {
        auto from = replacedUnderscores(textOr(object, "from", ""));
        auto to = replacedUnderscores(textOr(object, "to", ""));
        if (from.empty())
            return to;
        return from + " \u2192 " + to;
    }
    if (kind == "assigned")
        return nameOf("assignee_id");
    // "resolution" is preferred over "resolution_ref".
    if (kind == "resolved" || kind == "proposed") {
        if (auto value = field(object, "resolution"); isText(value))
            return value->get<std::string>();
        if (auto value = field(object, "resolution_ref"); isText(value))
            return value->get<std::string>();
        return std::nullopt;
    }
    if (kind == "commented")
        return text::prefixCharacters(textOr(object, "body", ""), 140);
    if (kind == "moved") {
        if (auto value = field(object, "group_name"); isText(value))
            return value->get<std::string>();
        return nameOf("group_id");
    }
    // The mode "text" reads as "no screenshot", and any other mode is shown capitalized.
    if (kind == "created") {
        auto mode = field(object, "mode");
        if (!isText(mode))
            return std::nullopt;
        const auto& text = mode->get_ref<const std::string&>();
        if (text == "text")
            return "no screenshot";
        return text::capitalized(text);
    }
    if (kind == "claimed")
        return std::nullopt;
    // Any other kind shows its detail as JSON, or nothing when the detail is empty.
    if (object.empty())
        return std::nullopt;
    return json(&object);
}

// Uses a stack of its own rather than recursion, so deep input cannot exhaust the call stack.
// `outer` counts the containers around a node. With `levels` 1, [[1]] is too deep and [1] is not,
// and with 0 any container is.
bool nestedDeeperThan(const nlohmann::json& value, std::size_t levels) {
    std::vector<std::pair<const nlohmann::json*, std::size_t>> open{{&value, 0}};
    while (!open.empty()) {
        const auto [node, outer] = open.back();
        open.pop_back();
        if (!node->is_structured())
            continue;
        if (outer >= levels)
            return true;
        for (const auto& child : *node)
            if (child.is_structured())
                open.emplace_back(&child, outer + 1);
    }
    return false;
}

// Scans raw JSON without parsing it, with the same counting as `nestedDeeperThan`: "[[1]]" exceeds
// 1. Brackets inside strings are skipped, a backslash skips the character after it, and a closer
// at depth 0 is ignored.
bool textNestedDeeperThan(std::string_view text, std::size_t levels) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > levels)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// Accepts 1 to 128 ASCII letters, digits, '-' or '_'.
bool isID(std::string_view text) {
    if (text.empty() || text.size() > 128)
        return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// Only lowercase hex is accepted: an uppercase digest is refused.
bool isSHA256(std::string_view text) {
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace tavro::Wire
