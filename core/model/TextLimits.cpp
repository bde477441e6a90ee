/*
 * Checks texts against the board's length limits and words the refusal shown for a text that does
 * not fit. Lengths are counted in user-perceived characters: cheap byte and code point bounds
 * settle most texts, and only the rest go through an ICU character break iterator. `tooLong`,
 * `tagsRefusal` and `searchRefusal` build on `exceeds`, and every message prints its limit through
 * `grouped`.
 */
#include "model/TextLimits.h"

#include "model/Text.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace tavro::TextLimits {

namespace {

// "100,000"
std::string grouped(size_t number) {
    std::string digits = std::to_string(number);
    // Commas go in from the right, three digits at a time: 100000 becomes "100,000", and 999 gets
    // none.
    for (auto at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

} // namespace

bool exceeds(std::string_view text, size_t limit) {
    // A character takes at least one byte, and holds at least one code point: most texts need no
    // counting, and the rest are counted where they are, only as far as the limit.
    if (text.size() <= limit || text.size() > size_t(INT32_MAX))
        return text.size() > limit;
    // Code points are counted only up to limit + 1. A character holds at least one code point, so
    // a count within the limit settles it as false.
    size_t codePoints = 0;
    for (int32_t at = 0, length = int32_t(text.size()); at < length && codePoints <= limit;) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, length, c);
        ++codePoints;
    }
    if (codePoints <= limit)
        return false;
    // Either ICU step failing leaves `status` failed, and the count then falls back to
    // `text::characterCount`.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText* utf8 = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(utf8);
        return text::characterCount(text) > limit;
    }
    it->setText(utf8, status);
    size_t count = 0;
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE && count <= limit; p = it->next())
        ++count;
    // The iterator is released before the UText it was given is closed.
    it.reset();
    utext_close(utf8);
    return count > limit;
}

std::optional<std::string> tooLong(std::string_view what, std::string_view text, size_t limit) {
    if (!exceeds(text, limit))
        return std::nullopt;
    return std::string(what) + " is longer than " + grouped(limit) + " characters.";
}

std::string atMost(std::string_view what, size_t limit) {
    return std::string(what) + " holds at most " + grouped(limit) + " characters.";
}

std::optional<std::string> tagsRefusal(const std::vector<std::string>& tags) {
    if (tags.size() > tagsPerCapture)
        return "A capture takes at most " + grouped(tagsPerCapture) + " tags.";
    for (const auto& tag : tags)
        if (auto refusal = tooLong("A tag", tag, tagCharacters))
            return refusal;
    return std::nullopt;
}

std::optional<std::string> searchRefusal(std::string_view search) {
    constexpr std::string_view shorter = " Search for a shorter part of it.";
    if (auto refusal = tooLong("The search text", search, searchCharacters))
        return *refusal + std::string(shorter);
    // The byte bound is checked as well, since a text within the character limit can still be too
    // large for the database pattern.
    if (search.size() > searchBytes)
        return "The search text is too long." + std::string(shorter);
    return std::nullopt;
}

} // namespace tavro::TextLimits
