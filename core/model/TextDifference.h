#pragma once

#include "model/CodePoints.h"

#include <cstddef>
#include <vector>

namespace tavro {

// One place where a changed text differs from its base: the base's code points [start, end)
// replaced by the changed text's [from, to). An insertion replaces none, a removal puts in none.
struct Replacement {
    size_t start, end, from, to;
    bool inserts() const { return start == end; }
    bool removes() const { return from == to; }
};

// What makes `changed` of `base`: its replacements in base order, with at least one unchanged code
// point between two of them. Found with dtl once the start and end the two share are set aside;
// where the rest differs too much (a whole note replaced), or holds too many code points, to
// compare within a key's time, it is taken as one replacement.
std::vector<Replacement> differences(const CodePoints& base, const CodePoints& changed);

} // namespace tavro
