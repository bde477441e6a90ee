#include "model/NoteChange.h"
#include "model/Text.h"
#include "model/TextLimits.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace tavro;

namespace {

// The i-th character of a base note whose characters all differ, of one to four bytes in turn,
// none combining with the one before it: a difference finds each edit where it was made.
std::string baseCharacter(size_t i) {
    static constexpr char32_t first[] = {0x21, 0x100, 0x4E00, 0x20000};
    static constexpr size_t count[] = {0x3F, 0x200, 0x5200, 0x10000};
    const char32_t c =
        i / 4 < count[i % 4] ? first[i % 4] + char32_t(i / 4) : 0x30000 + char32_t(i);
    const int extra = c < 0x80 ? 0 : c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    std::string bytes(1, char(extra > 0 ? 0xF0 << (3 - extra) | c >> 6 * extra : c));
    for (int k = extra - 1; k >= 0; --k)
        bytes += char(0x80 | (c >> 6 * k & 0x3F));
    return bytes;
}

// Inserted texts hold none of the base's characters.
const char* const pieces[] = {
    "a",      " ",          "\u00E9",
    "\u30AB", "\U0001F41B", "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"};

// The base's characters [start, end) replaced by `text`.
struct Edit {
    size_t start, end;
    std::string text;
    bool mine;
};

bool clash(const Edit& a, const Edit& b) {
    const auto inside = [](size_t at, const Edit& e) {
        return e.start < at && at < e.end;
    };
    if (a.start == a.end)
        return b.start != b.end && inside(a.start, b);
    if (b.start == b.end)
        return inside(b.start, a);
    return a.start < b.end && b.start < a.end;
}

// A number in [low, high), drawn from the whole range whatever the size of the test.
rc::Gen<size_t> anyIn(size_t low, size_t high) {
    return rc::gen::resize(100, rc::gen::inRange<size_t>(low, high));
}

// One writer's edits in base order, each with an unchanged character before the next: anywhere,
// or a few characters after `near`, where the other writer edits too.
rc::Gen<std::vector<Edit>> editsOf(size_t length, size_t near, bool mine) {
    const auto start = rc::gen::weightedOneOf<size_t>(
        {{2, anyIn(0, length + 1)}, {1, anyIn(near, std::min(near + 8, length) + 1)}});
    const auto one = rc::gen::tuple(
        start, anyIn(0, 4),
        rc::gen::resize(4, rc::gen::container<std::vector<size_t>>(anyIn(0, std::size(pieces)))));
    using Drawn = std::vector<decltype(one)::ValueType>;
    return rc::gen::map(rc::gen::resize(6, rc::gen::container<Drawn>(one)),
                        [length, mine](Drawn drawn) {
                            std::sort(drawn.begin(), drawn.end());
                            std::vector<Edit> edits;
                            for (const auto& [start, count, chosen] : drawn) {
                                Edit edit{start, std::min(length, start + count), "", mine};
                                for (size_t piece : chosen)
                                    edit.text += pieces[piece];
                                if ((edit.start < edit.end || !edit.text.empty()) &&
                                    (edits.empty() || edits.back().end < edit.start))
                                    edits.push_back(std::move(edit));
                            }
                            return edits;
                        });
}

// The base with the edits made; at one place, insertions (the user's first) come before what
// replaces the characters after them.
std::string applied(const std::vector<std::string>& base, const std::vector<Edit>& edits) {
    std::string out;
    for (size_t at = 0; at <= base.size();) {
        for (bool mine : {true, false})
            for (const Edit& e : edits)
                if (e.mine == mine && e.start == at && e.end == at)
                    out += e.text;
        const auto replaced = std::find_if(
            edits.begin(), edits.end(), [&](const Edit& e) { return e.start == at && e.end > at; });
        if (replaced != edits.end()) {
            out += replaced->text;
            at = replaced->end;
        } else if (at < base.size()) {
            out += base[at++];
        } else {
            ++at;
        }
    }
    return out;
}

// Where two texts first differ, for a short report: -1 where they do not.
long differsAt(const std::string& a, const std::string& b) {
    const auto [at, _] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return a == b ? -1 : long(at - a.begin());
}

} // namespace

// A merge keeps every edit that meets no edit of the other writer, in order; where two clash,
// the user's edits stand there, and only the other's edits that clash give way.
RC_GTEST_PROP(NoteChangeTest, KeepsEveryEditApartAndTheUsersWhereTheyClash, ()) {
    const size_t length = *rc::gen::oneOf(
        anyIn(0, 40), anyIn(TextLimits::noteCharacters - 6, TextLimits::noteCharacters + 1));
    std::vector<std::string> base;
    for (size_t i = 0; i < length; ++i)
        base.push_back(baseCharacter(i));
    const size_t near = *anyIn(0, length + 1);
    const auto mine = *editsOf(length, near, true);
    const auto theirs = *editsOf(length, near, false);

    std::vector<Edit> kept = mine;
    size_t dropped = 0;
    for (const Edit& other : theirs) {
        // The same edit on both sides is made once.
        if (std::any_of(mine.begin(), mine.end(), [&](const Edit& m) {
                return m.start == other.start && m.end == other.end && m.text == other.text;
            }))
            continue;
        if (std::any_of(mine.begin(), mine.end(), [&](const Edit& m) { return clash(m, other); }))
            ++dropped;
        else
            kept.push_back(other);
    }
    const NoteChange change{applied(base, {}), applied(base, mine)};
    const std::string stored = applied(base, theirs);
    const ChangedNote merged = withNoteChange(stored, change);
    const std::string expected = applied(base, kept);

    RC_ASSERT(text::isValidUTF8(merged.text));
    if (expected != change.after && expected != stored &&
        TextLimits::exceeds(expected, TextLimits::noteCharacters) &&
        !TextLimits::exceeds(change.after, TextLimits::noteCharacters)) {
        RC_ASSERT(differsAt(merged.text, change.after) == -1);
        RC_ASSERT(merged.clash == NoteClash::tooLong);
    } else {
        RC_ASSERT(differsAt(merged.text, expected) == -1);
        RC_ASSERT((merged.clash == NoteClash::sameCharacters) == (dropped > 0));
        RC_ASSERT(merged.dropped.size() <= dropped);
        RC_ASSERT(merged.dropped.empty() == (dropped == 0));
    }
}
