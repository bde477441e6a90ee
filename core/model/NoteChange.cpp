#include "model/NoteChange.h"

#include "model/TextDifference.h"
#include "model/TextLimits.h"
#include "model/TextUnits.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>
#include <utility>

namespace tavro {

namespace {

constexpr size_t madeOnceBytes = 60'000;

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

// How far a change that only inserts, or only removes, can move with the same text as the side's
// result: "two " typed before "three" is also "wo t" typed after its "t". Returned as the least and
// greatest start, with an unchanged character still between it and the side's changes before and
// after it (`hunks[i]` is the change).
std::pair<size_t, size_t> slideRange(const std::vector<Hunk>& hunks, size_t i,
                                     const CodePoints& base, const CodePoints& text) {
    const Hunk& hunk = hunks[i];
    const size_t earliest = i > 0 ? hunks[i - 1].end + 1 : 0;
    const size_t latest = i + 1 < hunks.size() ? hunks[i + 1].start - 1 : base.size();
    size_t left = 0;
    while (hunk.start - left > earliest &&
           base[hunk.start - left - 1] ==
               (hunk.inserts() ? text[hunk.to - left - 1] : base[hunk.end - left - 1]))
        ++left;
    size_t right = 0;
    while (hunk.end + right < latest &&
           base[hunk.start + right] ==
               (hunk.inserts() ? text[hunk.from + right] : base[hunk.end + right]))
        ++right;
    return {hunk.start - left, hunk.start + right};
}

// Whether `inner` is `outer`, or a run of whole tokens of it with a word among them: a space or a
// comma found in another's words is no sign that the same change was made.
bool holdsWhole(std::u32string_view outer, std::u32string_view inner) {
    if (inner.empty() || inner.size() > outer.size())
        return inner.empty();
    if (inner.size() < outer.size() && std::none_of(inner.begin(), inner.end(), [](char32_t c) {
            return c <= 0x10FFFF && u_isalnum(UChar32(c));
        }))
        return false;
    const CodePoints points(outer.begin(), outer.end());
    const std::vector<size_t> starts = tokenStarts(points);
    for (const size_t at : starts)
        if (at + inner.size() <= outer.size() && outer.substr(at, inner.size()) == inner &&
            std::binary_search(starts.begin(), starts.end(), at + inner.size()))
            return true;
    return false;
}

// A change made by both sides is made once, wherever the two differences placed it: an insertion,
// or a removal, of one side that can move to a place where the other side's insertion holds the
// same text (or more, in whole tokens), or where it removes the same characters. The one that holds
// less is taken out of its side.
void takeOutMadeTwice(std::vector<Hunk>& ours, std::vector<Hunk>& others, const CodePoints& base,
                      const CodePoints& mine, const CodePoints& theirs) {
    std::vector<std::pair<size_t, size_t>> ourRanges;
    for (size_t m = 0; m < ours.size(); ++m)
        ourRanges.push_back(slideRange(ours, m, base, mine));
    std::vector<bool> ourDone(ours.size());
    std::vector<bool> otherDone(others.size());
    const auto text = [](const CodePoints& side, size_t from, size_t to) {
        return std::u32string_view(side.data() + from, to - from);
    };
    for (size_t o = 0; o < others.size(); ++o) {
        const Hunk& other = others[o];
        if (!other.inserts() && !other.removes()) {
            // A replacement the same on both sides, at the same place.
            for (auto hunk = firstEndingFrom(ours, other.end);
                 hunk != ours.end() && hunk->start <= other.start; ++hunk)
                if (hunk->start == other.start && hunk->end == other.end &&
                    text(mine, hunk->from, hunk->to) == text(theirs, other.from, other.to))
                    otherDone[o] = true;
            continue;
        }
        const auto [otherLeast, otherMost] = slideRange(others, o, base, theirs);
        // Our changes' ranges lie apart in base order, as our changes do.
        for (size_t m = size_t(
                 std::lower_bound(ourRanges.begin(), ourRanges.end(), otherLeast,
                                  [](const auto&range, size_t at) { return range.second < at; }) -
                 ourRanges.begin());
             m < ours.size() && ourRanges[m].first <= otherMost && !otherDone[o]; ++m) {
            const Hunk& hunk = ours[m];
            if (ourDone[m] || hunk.inserts() != other.inserts() ||
                hunk.removes() != other.removes())
                continue;
            const auto [least, most] = ourRanges[m];
            for (const size_t at : {std::max(least, otherLeast), hunk.start, other.start}) {
                if (at < least || at > most || at < otherLeast || at > otherMost)
                    continue;
                if (hunk.removes()) {
                    otherDone[o] = hunk.end - hunk.start == other.end - other.start;
                } else {
                    const auto ourText =
                        text(mine, hunk.from + at - hunk.start, hunk.to + at - hunk.start);
                    const auto otherText =
                        text(theirs, other.from + at - other.start, other.to + at - other.start);
                    if (holdsWhole(ourText, otherText))
                        otherDone[o] = true;
                    else if (holdsWhole(otherText, ourText))
                        ourDone[m] = true;
                }
                if (otherDone[o] || ourDone[m])
                    break;
            }
        }
    }
    const auto without = [](std::vector<Hunk>& hunks, const std::vector<bool>& done) {
        size_t kept = 0;
        for (size_t i = 0; i < hunks.size(); ++i)
            if (!done[i])
                hunks[kept++] = hunks[i];
        hunks.resize(kept);
    };
    without(ours, ourDone);
    without(others, otherDone);
}

// Whether `outer`, made of `region`, makes every change that `inner` makes of it: the same
// replacement, a removal within one of its removals, or an insertion held whole in one of its
// insertions at the same place.
// `changes` of `base` into `text`, each that only inserts or removes moved as far towards the
// start as it goes with the same result, so that two differences place the same change alike.
std::vector<Replacement> leftmost(std::vector<Replacement> changes, const CodePoints& base,
                                  const CodePoints& text) {
    for (size_t i = 0; i < changes.size(); ++i) {
        Replacement& r = changes[i];
        if (!r.inserts() && !r.removes())
            continue;
        const size_t earliest = i > 0 ? changes[i - 1].end + 1 : 0;
        while (r.start > earliest &&
               base[r.start - 1] == (r.inserts() ? text[r.to - 1] : base[r.end - 1]))
            --r.start, --r.end, --r.from, --r.to;
    }
    return changes;
}

bool makesAllOf(const std::string& region, const std::string& outer, const std::string& inner) {
    // Comparing a region most of a long note wide takes longer than a key's time; there the
    // changes are taken as they are, which at worst keeps both or reports a clash.
    if (region.size() + outer.size() + inner.size() > madeOnceBytes)
        return false;
    const CodePoints base = codePoints(region);
    const CodePoints big = codePoints(outer);
    const CodePoints small = codePoints(inner);
    const std::vector<Replacement> bigChanges = leftmost(tokenDifferences(base, big), base, big);
    const auto text = [](const CodePoints& side, size_t from, size_t to) {
        return std::u32string_view(side.data() + from, to - from);
    };
    for (const Replacement& change : leftmost(tokenDifferences(base, small), base, small)) {
        const bool made =
            std::any_of(bigChanges.begin(), bigChanges.end(), [&](const Replacement& g) {
                if (change.removes() && g.removes())
                    return g.start <= change.start && change.end <= g.end;
                if (change.inserts() && g.inserts() && g.start == change.start)
                    return holdsWhole(text(big, g.from, g.to), text(small, change.from, change.to));
                return g.start == change.start && g.end == change.end &&
                       text(big, g.from, g.to) == text(small, change.from, change.to);
            });
        if (!made)
            return false;
    }
    return true;
}

// Where a change meets or touches changes of the other side, and the other side's text there
// already makes it ("x" and "x y" put in at one place, or "a b" made "b c" and "c"), it is taken
// out: it is made already. The other side's changes are looked at first, so that of two changes
// that make each other the writer's is kept.
void takeOutHeldByTheOther(std::vector<Hunk>& ours, std::vector<Hunk>& others,
                           const CodePoints& base, const CodePoints& mine,
                           const CodePoints& theirs) {
    // Where each change can move over the base, in base order on each side.
    const auto reaches = [&base](const std::vector<Hunk>& hunks, const CodePoints& text) {
        std::vector<std::pair<size_t, size_t>> out;
        for (size_t i = 0; i < hunks.size(); ++i) {
            const auto [least, most] = hunks[i].inserts() || hunks[i].removes()
                                           ? slideRange(hunks, i, base, text)
                                           : std::pair(hunks[i].start, hunks[i].start);
            out.emplace_back(least, most + hunks[i].end - hunks[i].start);
        }
        return out;
    };
    const auto takeOut = [&](std::vector<Hunk>& hunks, const CodePoints& text,
                             const std::vector<Hunk>& held, const CodePoints& heldText) {
        const auto hunkReach = reaches(hunks, text);
        const auto heldReach = reaches(held, heldText);
        std::vector<Hunk> kept;
        for (size_t i = 0; i < hunks.size(); ++i) {
            auto [start, end] = hunkReach[i];
            const size_t first = size_t(
                std::lower_bound(heldReach.begin(), heldReach.end(), start,
                                 [](const auto& reach, size_t at) { return reach.second < at; }) -
                heldReach.begin());
            size_t last = first;
            for (; last < held.size() && heldReach[last].first <= end; ++last)
                start = std::min(start, heldReach[last].first),
                end = std::max(end, heldReach[last].second);
            bool made = false;
            if (last > first) {
                std::string alone = encoded(base, start, hunks[i].start);
                appendUTF8(alone, text, hunks[i].from, hunks[i].to);
                appendUTF8(alone, base, hunks[i].end, end);
                std::string other;
                size_t at = start;
                for (size_t k = first; k < last; ++k) {
                    appendUTF8(other, base, at, held[k].start);
                    appendUTF8(other, heldText, held[k].from, held[k].to);
                    at = held[k].end;
                }
                appendUTF8(other, base, at, end);
                made = makesAllOf(encoded(base, start, end), other, alone);
            }
            if (!made)
                kept.push_back(hunks[i]);
        }
        hunks = std::move(kept);
    };
    takeOut(others, theirs, ours, mine);
    takeOut(ours, mine, others, theirs);
}

// Where the lines of `text` start, and its end.
std::vector<size_t> lineStarts(const CodePoints& text) {
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && i + 1 < text.size())
            starts.push_back(i + 1);
    if (!text.empty())
        starts.push_back(text.size());
    return starts;
}

// How many tokens, or lines, it takes to make `b` of `a`, putting in and taking out whole ones:
// their counts less twice the most they share in order. Counted in units rather than characters,
// moving a short word past a long one costs the same as moving the long one past the short.
size_t distance(const CodePoints& a, const CodePoints& b, bool lines) {
    const std::vector<size_t> as = lines ? lineStarts(a) : tokenStarts(a);
    const std::vector<size_t> bs = lines ? lineStarts(b) : tokenStarts(b);
    std::vector<size_t> row(bs.size()), next(bs.size());
    for (size_t i = 1; i < as.size(); ++i) {
        const std::u32string_view x(a.data() + as[i - 1], as[i] - as[i - 1]);
        for (size_t j = 1; j < bs.size(); ++j) {
            const std::u32string_view y(b.data() + bs[j - 1], bs[j] - bs[j - 1]);
            next[j] = std::max({row[j], next[j - 1], x == y ? row[j - 1] + 1 : 0});
        }
        std::swap(row, next);
    }
    return as.size() + bs.size() - 2 - 2 * row.back();
}

// Changes of both sides near one another, where one side's text there already makes every change
// of the other's, are that side's text: the other's changes are taken out. Told by distance, not
// by where each difference placed a change: "e open e open app" is in "e open e app" (of "open e
// open app"), as the way from the base to the one passes through the other, though one difference
// puts the "e" first and the other puts it before "app".
void takeOutPassedThrough(std::vector<Hunk>& ours, std::vector<Hunk>& others,
                          const CodePoints& base, const CodePoints& mine,
                          const CodePoints& theirs) {
    constexpr size_t widest = 2'000;
    // Each change with how far it reaches over the base, moved as far as it goes (a line put in
    // among copies of it is put in anywhere among them), in order of where that starts.
    std::vector<std::tuple<size_t, size_t, Hunk>> reached;
    for (const bool side : {false, true}) {
        const std::vector<Hunk>& hunks = side ? ours : others;
        for (size_t i = 0; i < hunks.size(); ++i) {
            const auto [least, most] = hunks[i].inserts() || hunks[i].removes()
                                           ? slideRange(hunks, i, base, side ? mine : theirs)
                                           : std::pair(hunks[i].start, hunks[i].start);
            reached.emplace_back(least, most + hunks[i].end - hunks[i].start, hunks[i]);
        }
    }
    std::sort(reached.begin(), reached.end(),
              [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    std::vector<Hunk> all;
    for (const auto& each : reached)
        all.push_back(std::get<2>(each));
    std::vector<bool> taken(all.size());
    for (size_t first = 0; first < all.size();) {
        size_t end = std::get<1>(reached[first]);
        size_t longest = 0;
        size_t last = first;
        std::array<bool, 2> sides{};
        for (; last < all.size(); ++last) {
            const Hunk& h = all[last];
            longest = std::max({longest, h.end - h.start, h.to - h.from});
            if (last > first &&
                std::get<0>(reached[last]) > end + std::max<size_t>(32, 2 * longest))
                break;
            end = std::max(end, std::get<1>(reached[last]));
            sides[h.mine] = true;
        }
        const size_t start = std::get<0>(reached[first]);
        if (sides[0] && sides[1] && end - start <= widest) {
            std::array<CodePoints, 2> made;
            std::array<size_t, 2> at{start, start};
            for (size_t k = first; k < last; ++k) {
                const Hunk& h = all[k];
                const CodePoints& side = h.mine ? mine : theirs;
                CodePoints& out = made[h.mine];
                out.insert(out.end(), base.begin() + ptrdiff_t(at[h.mine]),
                           base.begin() + ptrdiff_t(h.start));
                out.insert(out.end(), side.begin() + ptrdiff_t(h.from),
                           side.begin() + ptrdiff_t(h.to));
                at[h.mine] = h.end;
            }
            for (const bool side : {false, true})
                made[side].insert(made[side].end(), base.begin() + ptrdiff_t(at[side]),
                                  base.begin() + ptrdiff_t(end));
            const CodePoints before(base.begin() + ptrdiff_t(start), base.begin() + ptrdiff_t(end));
            // The other's text on the way to the writer's, in words or else in lines: its changes
            // go; else the reverse. In lines only where the two share a change in words, for a
            // line edited is also a line taken out ("- open at" for "- open" takes out a copy).
            int goes = -1;
            for (const bool lines : {false, true}) {
                const size_t whole = distance(before, made[true], lines);
                const size_t toTheirs = distance(before, made[false], lines);
                const size_t between = distance(made[false], made[true], lines);
                if (goes < 0)
                    goes = toTheirs + between == whole ? 0 : whole + between == toTheirs ? 1 : -1;
                if (between == whole + toTheirs)
                    break;
            }
            for (size_t k = first; k < last && goes >= 0; ++k)
                taken[k] = all[k].mine == bool(goes);
        }
        first = last;
    }
    const auto kept = [&](bool side) {
        std::vector<Hunk> out;
        for (size_t k = 0; k < all.size(); ++k)
            if (all[k].mine == side && !taken[k])
                out.push_back(all[k]);
        return out;
    };
    ours = kept(true);
    others = kept(false);
}

// Whether a change of the other side meets `hunk`, or only shares an edge with it.
bool touchesAny(const Hunk& hunk, const std::vector<Hunk>& others) {
    const auto near = firstEndingFrom(others, hunk.start);
    return near != others.end() && near->start <= hunk.end;
}

// How well a change that only inserts, or only removes, keeps to the text's units where it is
// placed: 2 where it takes whole lines (it starts a line and ends with a line break, or starts with
// a line break and ends a line), 1 where it starts and ends between tokens, else 0. "- open\n"
// taken out of "- open\n- open\n" is also "\n- open" taken out after the line before; only the
// first leaves an edit at the end of the other line on its line.
int fit(const Hunk& hunk, const CodePoints& base, const CodePoints& text,
        const std::vector<size_t>& tokenStarts) {
    const CodePoints& side = hunk.inserts() ? text : base;
    const size_t first = hunk.inserts() ? hunk.from : hunk.start;
    const size_t last = hunk.inserts() ? hunk.to : hunk.end;
    if ((side[last - 1] == '\n' && (hunk.start == 0 || base[hunk.start - 1] == '\n')) ||
        (side[first] == '\n' && (hunk.end == base.size() || base[hunk.end] == '\n')))
        return 2;
    const auto between = [&tokenStarts](size_t at) {
        return std::binary_search(tokenStarts.begin(), tokenStarts.end(), at);
    };
    return between(hunk.start) && between(hunk.end) ? 1 : 0;
}

// A change that only inserts, or only removes, can often be made at more than one place with the
// same text as the result: "- open\n" taken out of "- open\n- open\n" is the first line or the
// second. Each such change of `hunks` that meets or touches a change of `others` where it is found
// is moved to a place where it touches none, when there is one, with an unchanged character still
// between it and the side's changes before and after it, and between tokens: of those, one that
// keeps to whole lines (see `fit`), then the nearest. Where there is none it stays: moved only to
// share an edge, the other's edit would end up beside characters its writer did not put it beside
// ("- open" taken out, and " at" put after it, would leave " at" on the line before).
void moveApart(std::vector<Hunk>& hunks, const CodePoints& base, const CodePoints& text,
               const std::vector<Hunk>& others) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < hunks.size(); ++i) {
        Hunk& hunk = hunks[i];
        if ((!hunk.inserts() && !hunk.removes()) || !touchesAny(hunk, others))
            continue;
        if (starts.empty())
            starts = tokenStarts(base);
        const size_t earliest = i > 0 ? hunks[i - 1].end + 1 : 0;
        const size_t latest = i + 1 < hunks.size() ? hunks[i + 1].start - 1 : base.size();
        const auto shifted = [](Hunk h, std::ptrdiff_t by) {
            h.start += size_t(by), h.end += size_t(by), h.from += size_t(by), h.to += size_t(by);
            return h;
        };
        Hunk best = hunk;
        int bestFit = -1;
        const auto consider = [&](const Hunk& place) {
            const int placeFit = touchesAny(place, others) ? -1 : fit(place, base, text, starts);
            if (placeFit > bestFit)
                best = place, bestFit = placeFit;
        };
        Hunk left = hunk;
        Hunk right = hunk;
        bool canLeft = true;
        bool canRight = true;
        while ((canLeft || canRight) && bestFit < 2) {
            // One character further, the same text still results.
            canLeft =
                canLeft && left.start > earliest &&
                base[left.start - 1] == (hunk.inserts() ? text[left.to - 1] : base[left.end - 1]);
            if (canLeft)
                consider(left = shifted(left, -1));
            canRight = canRight && right.end < latest &&
                       base[right.start] == (hunk.inserts() ? text[right.from] : base[right.end]);
            if (canRight && bestFit < 2)
                consider(right = shifted(right, 1));
        }
        // Only between tokens: a change moved into a word would split it.
        if (bestFit >= 1)
            hunk = best;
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
    takeOutMadeTwice(ours, others, base, mine, theirs);
    takeOutPassedThrough(ours, others, base, mine, theirs);
    takeOutHeldByTheOther(ours, others, base, mine, theirs);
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
        const size_t regionStart = out.size();
        if (last == first + 1) {
            const Hunk& alone = all[first];
            const CodePoints& side = alone.mine ? mine : theirs;
            // Two insertions at one place are kept apart where neither has a space at the seam:
            // on a line of their own, a line each, else a space between them.
            const Hunk* before = first > 0 ? &all[first - 1] : nullptr;
            if (alone.inserts() && before && before->inserts() && before->start == start &&
                !u_isWhitespace(UChar32((before->mine ? mine : theirs)[before->to - 1])) &&
                !u_isWhitespace(UChar32(side[alone.from])))
                out += (start == 0 || base[start - 1] == '\n') &&
                               (start == base.size() || base[start] == '\n')
                           ? '\n'
                           : ' ';
            appendUTF8(out, side, alone.from, alone.to);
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
            // Where one side's text there makes every change the other's does, nothing gives way.
            const std::string before = encoded(base, start, end);
            const std::string_view ourText = std::string_view(out).substr(regionStart);
            if (makesAllOf(before, dropped, std::string(ourText)))
                out.replace(regionStart, std::string::npos, dropped);
            else if (!makesAllOf(before, std::string(ourText), dropped))
                result.dropped.push_back({before, std::move(dropped)});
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
