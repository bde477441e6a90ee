#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// A text as code points, for comparing texts character by character without ever cutting one.
// Each byte of an ill-formed UTF-8 sequence is a unit of its own above Unicode's range, so that it
// comes back out as the same byte.
using CodePoints = std::vector<char32_t>;

CodePoints codePoints(std::string_view text);

// Appends the units [from, to) as UTF-8.
void appendUTF8(std::string& out, const CodePoints& units, size_t from, size_t to);

} // namespace tavro
