#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// The largest texts the board stores. Far above anything a person types, they keep one hostile
// writer from filling the library or breaking every view's layout. Lengths count user-perceived
// characters.
namespace TextLimits {

inline constexpr size_t noteCharacters = 100'000;
// The web service refuses longer comment bodies.
inline constexpr size_t commentCharacters = 20'000;
inline constexpr size_t groupNameCharacters = 200;
// An agent names itself, and its name is printed with every claim, comment and event.
inline constexpr size_t agentNameCharacters = 200;
// A few characters carrying many combining marks each would otherwise make a name of megabytes.
inline constexpr size_t agentNameBytes = 4'000;
inline constexpr size_t tagCharacters = 100;
inline constexpr size_t tagsPerCapture = 100;
// A search runs as a database pattern, which the database refuses beyond 50,000 bytes: a few
// characters holding many combining marks each reach that too.
inline constexpr size_t searchCharacters = 1'000;
inline constexpr size_t searchBytes = 40'000;

// True when `text` has more than `limit` user-perceived characters.
bool exceeds(std::string_view text, size_t limit);

// Why the text cannot be stored ("The note is longer than 100,000 characters."), or nothing
// when it fits. `what` starts the sentence: "The note", "A tag".
std::optional<std::string> tooLong(std::string_view what, std::string_view text, size_t limit);

// The word under a field that takes no more: "A note holds at most 100,000 characters."
std::string atMost(std::string_view what, size_t limit);

// Why the tags cannot be stored, or nothing when every name and their number fit.
std::optional<std::string> tagsRefusal(const std::vector<std::string>& tags);

// Why the board cannot be searched for `search`, or nothing when it fits.
std::optional<std::string> searchRefusal(std::string_view search);

} // namespace TextLimits

} // namespace tavro
