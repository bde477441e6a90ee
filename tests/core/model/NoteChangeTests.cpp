#include "model/CodePoints.h"
#include "model/NoteChange.h"
#include "model/Text.h"
#include "model/TextLimits.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

using namespace tavro;

namespace {

// The i-th character of a base note whose characters all differ, of one to four bytes in turn,
// none combining with the one before it: a difference finds each change where it was made.
char32_t baseCharacter(size_t i) {
    static constexpr char32_t first[] = {0x21, 0x100, 0x4E00, 0x20000};
    static constexpr size_t count[] = {0x3F, 0x200, 0x5200, 0x10000};
    return i / 4 < count[i % 4] ? first[i % 4] + char32_t(i / 4) : 0x30000 + char32_t(i);
}

// What writers put in: none of the base's characters, 1- to 4-byte ones and a 25-byte family.
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
const std::vector<std::string> texts{
    "", "a", " ", "\u00E9t\u00E9 ", "\u30AB\u30FC", "\U0001F41B", family, "a" + family + " \u00E9"};

// A stretch of the base note and what the user (changed & 1) and the other (& 2) put there.
struct Stretch {
    size_t length;
    int changed = 0;
    std::string mine, theirs;
};

// A number in [low, high), drawn from the whole range whatever the size of the test.
rc::Gen<size_t> anyIn(size_t low, size_t high) {
    return rc::gen::resize(100, rc::gen::inRange<size_t>(low, high));
}

} // namespace

// A merge keeps every change that meets no change of the other writer, in order, and the same
// change made by both once; where both changed the same characters, the user's text stands
// there and nowhere else. A note too long with both writers' changes is the user's note whole.
RC_GTEST_PROP(NoteChangeTest, KeepsEveryChangeApartAndTheUsersWhereTheyClash, ()) {
    const auto text = rc::gen::elementOf(texts);
    const auto drawn =
        *rc::gen::resize(12, rc::gen::container<std::vector<Stretch>>(rc::gen::construct<Stretch>(
                                 anyIn(0, 4), anyIn(0, 4), text, text)));
    // Each writer's changes apart, as a difference finds them, and two insertions apart too.
    std::vector<Stretch> stretches;
    size_t since[] = {1, 1}; // characters of the base since each writer's change
    for (Stretch next : drawn) {
        next.changed &= (next.length > 0 || !next.mine.empty() ? 1 : 0) |
                        (next.length > 0 || !next.theirs.empty() ? 2 : 0);
        if (next.length == 0 && next.changed == 0)
            continue;
        if ((next.changed & 1 && since[0] == 0) || (next.changed & 2 && since[1] == 0) ||
            (next.length == 0 && !stretches.empty() && stretches.back().length == 0)) {
            stretches.push_back({1});
            since[0] = since[1] = 1;
        }
        for (int side : {0, 1})
            since[side] = next.changed & (1 << side) ? 0 : since[side] + next.length;
        stretches.push_back(next);
    }
    const size_t limit = TextLimits::noteCharacters; // the rest of the note, up to it at times
    stretches.push_back({*rc::gen::oneOf(anyIn(0, 8), anyIn(limit - 12, limit + 1))});

    std::string before, mine, theirs, expected;
    size_t at = 0, dropped = 0;
    for (const Stretch& stretch : stretches) {
        std::string base;
        for (size_t end = at + stretch.length; at < end; ++at)
            appendUTF8(base, {baseCharacter(at)}, 0, 1);
        const std::string& m = stretch.changed & 1 ? stretch.mine : base;
        const std::string& t = stretch.changed & 2 ? stretch.theirs : base;
        before += base;
        mine += m;
        theirs += t;
        const bool both = stretch.changed == 3 && m != t;
        expected += !both ? (stretch.changed & 1 ? m : t) : stretch.length > 0 ? m : m + t;
        dropped += both && stretch.length > 0;
    }
    const ChangedNote merged = withNoteChange(theirs, {before, mine});
    const bool tooLong = expected != mine && expected != theirs &&
                         TextLimits::exceeds(expected, limit) && !TextLimits::exceeds(mine, limit);
    RC_ASSERT(text::isValidUTF8(merged.text));
    RC_ASSERT(merged.text == (tooLong ? mine : expected));
    RC_ASSERT(merged.clash == (tooLong       ? NoteClash::tooLong
                               : dropped > 0 ? NoteClash::sameCharacters
                                             : NoteClash::none));
    RC_ASSERT(tooLong || merged.dropped.size() == dropped);
}
