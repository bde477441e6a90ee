#include "model/NoteChange.h"

#include "model/TextDifference.h"
#include "model/TextLimits.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace tavro {

namespace {

std::string encoded(const CodePoints& units, size_t from, size_t to) {
    std::string out;
    appendUTF8(out, units, from, to);
    return out;
}

// One change of one side: the writer's (`mine`) or the other's.
struct Hunk : Replacement {
    bool mine;
};

// Whether two changes of different sides clash: both replace one character, or one inserts
// strictly inside what the other replaces. Insertions at one place, and changes that only share
// an edge, do not.
bool clash(const Hunk& a, const Hunk& b) {
    if (a.inserts() && b.inserts())
        return false;
    if (a.inserts())
        return b.start < a.start && a.start < b.end;
    if (b.inserts())
        return a.start < b.start && b.start < a.end;
    return a.start < b.end && b.start < a.end;
}

// What one side changed in the base, as changes in base order with at least one unchanged
// character between two of them.
std::vector<Hunk> changes(const CodePoints& base, const CodePoints& text, bool mine) {
    std::vector<Hunk> hunks;
    for (const Replacement& replacement : differences(base, text))
        hunks.push_back({replacement, mine});
    return hunks;
}

// The first of `hunks` (in base order, apart) that ends at or after `at`.
std::vector<Hunk>::const_iterator firstEndingFrom(const std::vector<Hunk>& hunks, size_t at) {
    return std::lower_bound(hunks.begin(), hunks.end(), at,
                            [](const Hunk& hunk, size_t place) { return hunk.end < place; });
}

bool clashesWithAny(const Hunk& hunk, const std::vector<Hunk>& others) {
    for (auto other = firstEndingFrom(others, hunk.start);
         other != others.end() && other->start <= hunk.end; ++other)
        if (clash(hunk, *other))
            return true;
    return false;
}

// Whether the writer's changes hold `other` already: the same change made on both sides is made
// once.
bool madeBy(const std::vector<Hunk>& ours, const Hunk& other, const CodePoints& mine,
            const CodePoints& theirs) {
    for (auto hunk = firstEndingFrom(ours, other.end);
         hunk != ours.end() && hunk->start <= other.start; ++hunk)
        if (hunk->start == other.start && hunk->end == other.end &&
            std::equal(mine.begin() + std::ptrdiff_t(hunk->from),
                       mine.begin() + std::ptrdiff_t(hunk->to),
                       theirs.begin() + std::ptrdiff_t(other.from),
                       theirs.begin() + std::ptrdiff_t(other.to)))
            return true;
    return false;
}

// A change that only inserts, or only removes, can often be made at more than one place with the
// same text as the result: "two " typed before "three" is also "wo t" typed after its "t", which
// is how a difference finds it. Each such change of `hunks` that clashes with `others` where it
// is found is moved to the nearest place where it clashes with none, when there is one, with an
// unchanged character still between it and the side's changes before and after it.
void moveApart(std::vector<Hunk>& hunks, const CodePoints& base, const CodePoints& text,
               const std::vector<Hunk>& others) {
    for (size_t i = 0; i < hunks.size(); ++i) {
        Hunk& hunk = hunks[i];
        if ((!hunk.inserts() && !hunk.removes()) || !clashesWithAny(hunk, others))
            continue;
        const size_t earliest = i > 0 ? hunks[i - 1].end + 1 : 0;
        const size_t latest = i + 1 < hunks.size() ? hunks[i + 1].start - 1 : base.size();
        const auto shifted = [](Hunk h, std::ptrdiff_t by) {
            h.start += size_t(by), h.end += size_t(by), h.from += size_t(by), h.to += size_t(by);
            return h;
        };
        Hunk left = hunk;
        Hunk right = hunk;
        bool canLeft = true;
        bool canRight = true;
        while (canLeft || canRight) {
            // One character further, the same text still results.
            canLeft =
                canLeft && left.start > earliest &&
                base[left.start - 1] == (hunk.inserts() ? text[left.to - 1] : base[left.end - 1]);
            if (canLeft && !clashesWithAny(left = shifted(left, -1), others)) {
                hunk = left;
                break;
            }
            canRight = canRight && right.end < latest &&
                       base[right.start] == (hunk.inserts() ? text[right.from] : base[right.end]);
            if (canRight && !clashesWithAny(right = shifted(right, 1), others)) {
                hunk = right;
                break;
            }
        }
    }
}

} // namespace

ChangedNote withNoteChange(const std::string& stored, const NoteChange& change) {
    if (stored == change.before || stored == change.after)
        return {change.after};
    if (change.after == change.before)
        return {stored};
    const CodePoints base = codePoints(change.before);
    const CodePoints mine = codePoints(change.after);
    const CodePoints theirs = codePoints(stored);
    std::vector<Hunk> ours = changes(base, mine, true);
    std::vector<Hunk> others = changes(base, theirs, false);
    std::erase_if(others, [&](const Hunk& other) { return madeBy(ours, other, mine, theirs); });
    moveApart(ours, base, mine, others);
    moveApart(others, base, theirs, ours);
    std::vector<Hunk> all = ours;
    all.insert(all.end(), others.begin(), others.end());
    // Where two start at one place, an insertion goes before what replaces the characters after
    // it, and the writer's before the other's.
    std::sort(all.begin(), all.end(), [](const Hunk& a, const Hunk& b) {
        return std::tuple(a.start, !a.inserts(), !a.mine) <
               std::tuple(b.start, !b.inserts(), !b.mine);
    });

    ChangedNote result;
    std::string& out = result.text;
    out.reserve(std::max(change.after.size(), stored.size()));
    size_t written = 0; // the base's characters up to here are in `out`
    for (size_t first = 0; first < all.size();) {
        // A region: changes in order, each clashing with the last one of the other side before
        // it. Sorted by where they start, a change can clash with no earlier one of the other
        // side but that last one.
        std::array<const Hunk*, 2> lastOf{};
        lastOf[all[first].mine] = &all[first];
        size_t end = all[first].end;
        size_t last = first + 1;
        for (; last < all.size(); ++last) {
            const Hunk* other = lastOf[!all[last].mine];
            if (!other || !clash(all[last], *other))
                break;
            lastOf[all[last].mine] = &all[last];
            end = std::max(end, all[last].end);
        }
        const size_t start = all[first].start;
        appendUTF8(out, base, written, start);
        if (last == first + 1) {
            const Hunk& alone = all[first];
            appendUTF8(out, alone.mine ? mine : theirs, alone.from, alone.to);
        } else {
            // The writer's changes stand for the whole region, the other's give way.
            std::string dropped;
            size_t mineAt = start;
            size_t theirsAt = start;
            for (size_t k = first; k < last; ++k) {
                const Hunk& hunk = all[k];
                std::string& side = hunk.mine ? out : dropped;
                size_t& at = hunk.mine ? mineAt : theirsAt;
                appendUTF8(side, base, at, hunk.start);
                appendUTF8(side, hunk.mine ? mine : theirs, hunk.from, hunk.to);
                at = hunk.end;
            }
            appendUTF8(out, base, mineAt, end);
            appendUTF8(dropped, base, theirsAt, end);
            result.dropped.push_back({encoded(base, start, end), std::move(dropped)});
        }
        written = std::max(written, end);
        first = last;
    }
    appendUTF8(out, base, written, base.size());
    if (!result.dropped.empty())
        result.clash = NoteClash::sameCharacters;

    if (out != change.after && out != stored &&
        TextLimits::exceeds(out, TextLimits::noteCharacters) &&
        !TextLimits::exceeds(change.after, TextLimits::noteCharacters)) {
        std::vector<DroppedChange> dropped;
        for (const Hunk& hunk : others)
            dropped.push_back(
                {encoded(base, hunk.start, hunk.end), encoded(theirs, hunk.from, hunk.to)});
        return {change.after, NoteClash::tooLong, std::move(dropped)};
    }
    return result;
}

} // namespace tavro
