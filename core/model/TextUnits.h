#pragma once

#include "model/CodePoints.h"

#include <cstddef>
#include <vector>

namespace tavro {

// Where the tokens of `text` start, and its end: a run of word characters, a run of spaces or
// tabs, a line break, or any other character alone. Combining marks, joiners and variation
// selectors stay with the character before them, so that no token cuts a character.
std::vector<size_t> tokenStarts(const CodePoints& text);

} // namespace tavro
