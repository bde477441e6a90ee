/*
 * Reads typed values out of one server row object and decides whether the row may be written. The
 * readers text, textOr, finiteNumber and dateOr give nothing, a given default, 0 or a given date
 * when a key is absent or of another type. refusal, lengthRefusal and personRefusal each return
 * the first reason found, naming the key in quotes, or nothing when the row passes.
 */
#include "store/ServerRow.h"

#include "model/TextLimits.h"
#include "model/Wire.h"
#include "store/CaptureStore.h"

#include <cmath>

namespace tavro::ServerRow {

// An absent key and a value of any other JSON type both read as nothing, so callers cannot tell
// the two apart.
std::optional<std::string> text(const nlohmann::json& row, std::string_view key) {
    auto value = Wire::field(row, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::string textOr(const nlohmann::json& row, std::string_view key, std::string_view fallback) {
    return text(row, key).value_or(std::string(fallback));
}

double finiteNumber(const nlohmann::json& row, std::string_view key) {
    double value = Wire::floating(Wire::field(row, key));
    // A non-finite reading becomes 0, so a NOT NULL column never receives NaN or an infinity.
    return std::isfinite(value) ? value : 0;
}

Seconds dateOr(const nlohmann::json& row, std::string_view key, Seconds fallback) {
    return Wire::date(Wire::field(row, key)).value_or(fallback);
}

std::optional<std::string> refusal(const nlohmann::json& row,
                                   std::initializer_list<std::string_view> required,
                                   std::initializer_list<std::string_view> optional,
                                   std::initializer_list<std::string_view> hashes) {
    auto quoted = [](std::string_view key) {
        return "\"" + std::string(key) + "\"";
    };
    // Checks run in the order required, optional, hashes, and the first failing key ends the
    // search. A key that is absent or not text is never refused here. A required empty text is not
    // skipped, so it is passed to Wire::isID.
    for (auto key : required)
        if (auto value = text(row, key); value && !Wire::isID(*value))
            return quoted(key) + " is not a usable id";
    // An empty optional text reads as absent and is stored as NULL.
    for (auto key : optional)
        if (auto value = text(row, key); value && !value->empty() && !Wire::isID(*value))
            return quoted(key) + " is not a usable id";
    for (auto key : hashes)
        if (auto value = text(row, key); value && !value->empty() && !Wire::isSHA256(*value))
            return quoted(key) + " is not a SHA-256";
    return std::nullopt;
}

std::optional<std::string>
lengthRefusal(const nlohmann::json& row,
              std::initializer_list<std::pair<std::string_view, std::size_t>> texts, bool tags) {
    // A deleted_at that reads as a date marks the row as a deletion, so no length is checked at
    // all.
    if (Wire::date(Wire::field(row, "deleted_at")))
        return std::nullopt;
    for (const auto& [key, limit] : texts) {
        const auto* value = Wire::field(row, key);
        // Absent or non-text values are not measured.
        if (!value || !value->is_string())
            continue;
        if (auto why = TextLimits::tooLong("\"" + std::string(key) + "\"",
                                           value->get_ref<const std::string&>(), limit))
            return why;
    }
    if (tags)
        if (auto why = TextLimits::tagsRefusal(Wire::strings(Wire::field(row, "tags"))))
            return "\"tags\": " + *why;
    return std::nullopt;
}

std::optional<std::string> personRefusal(const nlohmann::json& row, std::string_view key) {
    // Absent or non-text values pass; only a present empty text is refused.
    if (auto value = text(row, key); value && value->empty())
        return "\"" + std::string(key) + "\" is not a usable person id";
    return std::nullopt;
}
} // namespace tavro::ServerRow
