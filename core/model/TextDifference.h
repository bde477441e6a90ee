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
// point between two of them. Taken in whole tokens (words, runs of spaces, line breaks, other
// characters; see TextUnits), so that a change is never split at a letter the two happen to share:
// lines are compared first, then the tokens of each run of changed lines, and an unchanged run
// shorter than the changes on both sides of it is taken into one change with them. Where a run of
// changed lines differs too much to compare within a key's time, it is one replacement; the
// lines around it are not.
std::vector<Replacement> differences(const CodePoints& base, const CodePoints& changed);

// The same, token by token, with no unchanged run taken into a change: for telling whether one
// text holds every change another makes.
std::vector<Replacement> tokenDifferences(const CodePoints& base, const CodePoints& changed);

// The same, code point by code point: where a text's own changes are followed exactly, as an
// editor's undo history does, rather than merged with another's.
std::vector<Replacement> characterDifferences(const CodePoints& base, const CodePoints& changed);

} // namespace tavro
