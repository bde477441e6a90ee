/*
 * Keeps a capture's tag names in one stored form and works out or applies edits to them.
 * normalizedTagNames makes that form. tagChange compares two normalized lists by canonical
 * equivalence to find the names added and removed. withTagChange drops the removed names, appends
 * the added ones and normalizes the result again.
 */
#include "model/TagNames.h"

#include "model/Text.h"

#include <algorithm>

namespace tavro {

std::vector<std::string> normalizedTagNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const auto& name : names) {
        // singleLine runs before trimming, so a line break at either end becomes a space that
        // trimmed then removes.
        auto normal =
            text::lowercased(text::trimmed(text::singleLine(name), text::Whitespace::Horizontal));
        if (!normal.empty())
            out.push_back(std::move(normal));
    }
    // UTF-8 compared byte by byte (as unsigned) orders by code point.
    std::sort(out.begin(), out.end());
    // "é" typed as one code point or as "e" and a combining accent is one tag: the first in
    // code-point order stays.
    std::vector<std::string> unique;
    unique.reserve(out.size());
    for (auto& name : out) {
        // Byte order need not put canonically equal forms side by side, so each name is checked
        // against every kept one.
        const bool seen = std::any_of(unique.begin(), unique.end(), [&](const std::string& kept) {
            return text::canonicallyEqual(kept, name);
        });
        if (!seen)
            unique.push_back(std::move(name));
    }
    return unique;
}

namespace {

// Membership by canonical equivalence, because normalized names can differ in bytes yet name one
// tag.
bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& held) { return text::canonicallyEqual(held, name); });
}

} // namespace

TagChange tagChange(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    const std::vector<std::string> from = normalizedTagNames(before);
    const std::vector<std::string> to = normalizedTagNames(after);
    TagChange change;
    for (const std::string& name : to)
        if (!holds(from, name))
            change.added.push_back(name);
    for (const std::string& name : from)
        if (!holds(to, name))
            change.removed.push_back(name);
    return change;
}

std::vector<std::string> withTagChange(const std::vector<std::string>& tags,
                                       const TagChange& change) {
    const std::vector<std::string> removed = normalizedTagNames(change.removed);
    std::vector<std::string> out;
    for (std::string& name : normalizedTagNames(tags))
        if (!holds(removed, name))
            out.push_back(std::move(name));
    // Added names go in after removal, so a name in both lists stays; the final normalization also
    // normalizes and dedupes them.
    out.insert(out.end(), change.added.begin(), change.added.end());
    return normalizedTagNames(out);
}

} // namespace tavro
