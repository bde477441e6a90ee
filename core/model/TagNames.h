#pragma once

#include <string>
#include <vector>

namespace tavro {

// The names a capture's tags are stored under: on one line, trimmed of spaces and tabs,
// lower-cased, without empty names or duplicates, in ascending code-point order.
std::vector<std::string> normalizedTagNames(const std::vector<std::string>& names);

// What one side changed in a capture's tags: the names it put in and those it took out, as the
// store keeps names. Made on the tags stored at the time, it leaves another side's change alone.
struct TagChange {
    std::vector<std::string> added;
    std::vector<std::string> removed;

    bool operator==(const TagChange&) const = default;
};

// The change that takes the tags `before` to `after`.
TagChange tagChange(const std::vector<std::string>& before, const std::vector<std::string>& after);
// `tags` with the change made, as the store keeps names. A name both added and taken out stays.
std::vector<std::string> withTagChange(const std::vector<std::string>& tags,
                                       const TagChange& change);

} // namespace tavro
