#include "ArgumentSchema.h"

#include "model/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tavro::ArgumentSchema {

namespace {

// Long enough to recognise what was sent, short enough for one line of a reply (a character may
// carry any number of combining marks).
constexpr size_t shownCharacters = 60;
constexpr size_t shownBytes = 1024;
// Refused arguments named one by one; the rest are counted.
constexpr size_t namedProblems = 5;

std::string shortened(std::string text) {
    if (const size_t kept = text::prefixLength(text, shownCharacters, shownBytes);
        kept < text.size())
        text = text.substr(0, kept) + "\u2026";
    return text::withoutControlCharacters(text);
}

std::string quoted(const std::string& text) {
    return JSON(text).dump(-1, ' ', false, JSON::error_handler_t::replace);
}

std::string shown(const JSON& value) {
    return shortened(value.dump(-1, ' ', false, JSON::error_handler_t::replace));
}

// A lone text holding commas where a list of texts is taken is a list written as one text: it is
// refused, showing the list it reads as, rather than taken as one name that holds commas.
std::optional<std::string> listInText(const JSON& value, const JSON& schema) {
    const auto items = schema.find("items");
    if (!value.is_string() || items == schema.end() || items->value("type", "") != "string" ||
        items->contains("enum"))
        return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    if (text.find(',') == std::string::npos)
        return std::nullopt;
    std::string list;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(',', start), text.size());
        const auto name = text::trimmed(std::string_view(text).substr(start, end - start),
                                        text::Whitespace::Horizontal);
        if (!name.empty())
            list += (list.empty() ? "" : ", ") + quoted(name);
        start = end + 1;
    }
    return shortened("[" + list + "]");
}

std::string names(const JSON& list) {
    std::string out;
    for (const auto& name : list)
        out +=
            (out.empty() ? "" : ", ") + (name.is_string() ? name.get<std::string>() : shown(name));
    return out;
}

bool isWhole(const JSON& value) {
    if (value.is_number_integer())
        return true;
    if (!value.is_number_float())
        return false;
    const double number = value.get<double>();
    return std::isfinite(number) && number == std::trunc(number);
}

std::string bound(const JSON& number) {
    return number.dump();
}

constexpr double twoTo63 = 9223372036854775808.0;

// A whole number no 64-bit integer holds.
bool beyondInteger(const JSON& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (!value.is_number_float())
        return false;
    const double number = value.get<double>();
    return number >= twoTo63 || number < -twoTo63;
}

// A number below a lone minimum, or past what an integer holds with no maximum to take it to,
// has no bound near it that the tool could take instead: an offset of -1 means nothing.
bool unbounded(const JSON& value, const JSON& schema) {
    if (!value.is_number() || schema.contains("maximum"))
        return false;
    const auto minimum = schema.find("minimum");
    return (minimum != schema.end() && minimum->is_number() &&
            value.get<double>() < minimum->get<double>()) ||
           (schema.value("type", "") == "integer" && beyondInteger(value));
}

// What a schema takes, in words: "a string", "one of low, normal, high", "an integer from 1 to
// 200"; with the largest integer named for a value past it.
std::string allowed(const JSON& schema, const JSON& value) {
    if (auto values = schema.find("enum"); values != schema.end())
        return "one of " + names(*values);
    const auto type = schema.value("type", "");
    if (type == "integer" || type == "number") {
        std::string words = type == "integer" ? "an integer" : "a number";
        const auto minimum = schema.find("minimum");
        const auto maximum = schema.find("maximum");
        if (minimum != schema.end() && maximum != schema.end())
            return words + " from " + bound(*minimum) + " to " + bound(*maximum);
        if (minimum != schema.end() && type == "integer" && beyondInteger(value))
            return words + " from " + bound(*minimum) + " to " +
                   std::to_string(std::numeric_limits<std::int64_t>::max());
        if (minimum != schema.end())
            return words + " of at least " + bound(*minimum);
        if (maximum != schema.end())
            return words + " of at most " + bound(*maximum);
        return words;
    }
    if (type == "boolean")
        return "true or false";
    if (type == "array")
        return "a list";
    if (type == "object")
        return "an object";
    return "a " + type;
}

// The elements a list schema takes, in words: "strings", "open, in_progress, resolved".
std::string allowedElements(const JSON& items) {
    if (auto values = items.find("enum"); values != items.end())
        return names(*values);
    const auto type = items.value("type", "");
    return type == "boolean" ? "true or false" : type == "integer" ? "integers" : type + "s";
}

bool fits(const JSON& value, const JSON& schema) {
    const auto type = schema.value("type", "");
    const bool typed =
        type.empty() || (type == "string" && value.is_string()) ||
        (type == "integer" && isWhole(value)) || (type == "number" && value.is_number()) ||
        (type == "boolean" && value.is_boolean()) || (type == "array" && value.is_array()) ||
        (type == "object" && value.is_object());
    if (!typed || unbounded(value, schema))
        return false;
    if (auto values = schema.find("enum"); values != schema.end()) {
        bool listed = false;
        for (const auto& allowedValue : *values)
            listed = listed || allowedValue == value;
        if (!listed)
            return false;
    }
    if (value.is_array())
        if (auto items = schema.find("items"); items != schema.end())
            for (const auto& element : value)
                if (!fits(element, *items))
                    return false;
    return true;
}

// A number beyond the schema's "minimum" or "maximum" brought to that bound: a limit of 1000 lists
// the most a call lists, rather than refusing a request whose meaning is plain.
JSON withinBounds(JSON value, const JSON& schema) {
    const double number = value.get<double>();
    if (auto minimum = schema.find("minimum");
        minimum != schema.end() && minimum->is_number() && number < minimum->get<double>())
        return *minimum;
    if (auto maximum = schema.find("maximum");
        maximum != schema.end() && maximum->is_number() && number > maximum->get<double>())
        return *maximum;
    return value;
}

// A value that fits, as the tool reads it: an integer written 5.0 as 5, a number within its
// bounds.
JSON normalised(JSON value, const JSON& schema) {
    if (value.is_number())
        value = withinBounds(std::move(value), schema);
    if (value.is_number_float() && schema.value("type", "") == "integer") {
        // Within 64 bits, as fits() took it: converted exactly.
        const double number = value.get<double>();
        return JSON(number >= twoTo63 ? std::numeric_limits<std::int64_t>::max()
                                      : std::int64_t(std::max(number, -twoTo63)));
    }
    if (auto items = schema.find("items"); items != schema.end() && value.is_array())
        for (auto& element : value)
            element = normalised(std::move(element), *items);
    return value;
}

std::string propertyNames(const JSON& properties) {
    if (properties.empty())
        return "no arguments";
    JSON keys = JSON::array();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        keys.push_back(it.key());
    return names(keys);
}

} // namespace

Checked check(std::string_view tool, const JSON& inputSchema, const JSON& arguments) {
    Checked checked{JSON::object(), {}};
    if (!arguments.is_object())
        return checked;
    static const JSON none = JSON::object();
    const auto properties = inputSchema.find("properties");
    const JSON& listed = properties != inputSchema.end() ? *properties : none;
    const bool closed = inputSchema.value("additionalProperties", true) == false;
    size_t unnamed = 0;
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        if (it.value().is_null())
            continue;
        const auto schema = listed.find(it.key());
        if (schema == listed.end() && !closed) {
            checked.arguments[it.key()] = it.value();
            continue;
        }
        JSON value;
        std::optional<std::string> textList;
        if (schema != listed.end()) {
            value = it.value();
            if (schema->value("type", "") == "array" && !value.is_array()) {
                textList = listInText(value, *schema);
                value = JSON::array({std::move(value)});
            }
            if (!textList && fits(value, *schema)) {
                checked.arguments[it.key()] = normalised(std::move(value), *schema);
                continue;
            }
        }
        // A call with thousands of wrong members is answered in a few sentences.
        if (checked.problems.size() == namedProblems) {
            ++unnamed;
            continue;
        }
        const std::string name = "`" + shortened(it.key()) + "`";
        if (schema == listed.end()) {
            checked.problems.push_back("Unknown argument " + name + " for " + std::string(tool) +
                                       "; it takes " + propertyNames(listed) + ".");
            continue;
        }
        if (textList) {
            checked.problems.push_back(name + " takes a list of names, such as " + *textList +
                                       "; got " + shown(it.value()) + ".");
            continue;
        }
        const auto items = schema->find("items");
        const bool elementsRefused =
            value.is_array() && items != schema->end() && schema->value("type", "") == "array";
        checked.problems.push_back(name + " must " +
                                   (elementsRefused ? "list only " + allowedElements(*items)
                                                    : "be " + allowed(*schema, it.value())) +
                                   "; got " + shown(it.value()) + ".");
    }
    if (unnamed > 0)
        checked.problems.push_back("And " + std::to_string(unnamed) + " more argument(s) refused.");
    return checked;
}

} // namespace tavro::ArgumentSchema
