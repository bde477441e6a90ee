#include "library/NoteChange.h"

#include "model/TextLimits.h"

#include <algorithm>
#include <string_view>

namespace tavro {

namespace {

// A byte that carries on a UTF-8 character begun before it.
bool continues(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// How many bytes `a` and `b` begin with alike, at most `most`, cut back to whole characters: two
// changes to different bytes of one character are changes to the same character.
size_t sameStart(std::string_view a, std::string_view b, size_t most) {
    size_t count = 0;
    while (count < most && a[count] == b[count])
        ++count;
    while (count > 0 && count < a.size() && continues(a[count]))
        --count;
    return count;
}

// The same for the bytes they end with.
size_t sameEnd(std::string_view a, std::string_view b, size_t most) {
    size_t count = 0;
    while (count < most && a[a.size() - 1 - count] == b[b.size() - 1 - count])
        ++count;
    while (count > 0 && continues(a[a.size() - count]))
        --count;
    return count;
}

// Where in `before` the span replaced to give `after` may lie: from `first` at the earliest to
// `last` at the latest. Where equal characters stand side by side ("a" typed beside an "a"),
// more than one span gives the same text.
struct Reach {
    size_t first;
    size_t last;
};

Reach reach(std::string_view before, std::string_view after) {
    const size_t common = std::min(before.size(), after.size());
    const size_t start = sameStart(before, after, common);
    const size_t end = sameEnd(before, after, common);
    return {std::min(start, common - end), before.size() - std::min(end, common - start)};
}

} // namespace

ChangedNote withNoteChange(const std::string& stored, const NoteChange& change) {
    const std::string& before = change.before;
    const std::string& after = change.after;
    if (stored == before || stored == after)
        return {after};
    if (after == before)
        return {stored};
    const Reach mine = reach(before, after);
    const Reach theirs = reach(before, stored);
    std::string merged;
    if (mine.last <= theirs.first) {
        // The stored note holds `before` as it was up to the other change: the user's text up to
        // the end of the span, then the stored note from there.
        merged =
            after.substr(0, after.size() - (before.size() - mine.last)) + stored.substr(mine.last);
    } else if (theirs.last <= mine.first) {
        merged = stored.substr(0, stored.size() - (before.size() - mine.first)) +
                 after.substr(mine.first);
    } else {
        return {after, NoteClash::sameCharacters};
    }
    if (TextLimits::exceeds(merged, TextLimits::noteCharacters) &&
        !TextLimits::exceeds(after, TextLimits::noteCharacters))
        return {after, NoteClash::tooLong};
    return {std::move(merged)};
}

} // namespace tavro
