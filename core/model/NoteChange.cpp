#include "model/NoteChange.h"

#include "model/TextLimits.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <tuple>

namespace tavro {

namespace {

// A note as code points. Each byte of an ill-formed sequence is a unit of its own above Unicode's
// range, so that it comes back out as the same byte.
using Units = std::vector<char32_t>;
constexpr char32_t strayByte = 0x110000;

Units decode(std::string_view text) {
    Units units;
    units.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80                   ? 1
                              : lead >= 0xC2 && lead < 0xE0 ? 2
                              : lead >= 0xE0 && lead < 0xF0 ? 3
                              : lead >= 0xF0 && lead < 0xF5 ? 4
                                                            : 0;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        bool whole = length > 0 && at + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            whole = (next & 0xC0) == 0x80;
            point = point << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and points past U+10FFFF are no characters.
        whole = whole && !(length == 3 && point < 0x800) &&
                !(length == 4 && (point < 0x10000 || point > 0x10FFFF)) &&
                !(point >= 0xD800 && point <= 0xDFFF);
        units.push_back(whole ? point : strayByte + lead);
        at += whole ? length : 1;
    }
    return units;
}

void append(std::string& out, const Units& units, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        const char32_t c = units[i];
        if (c >= strayByte) {
            out += char(c - strayByte);
        } else if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

std::string encoded(const Units& units, size_t from, size_t to) {
    std::string out;
    append(out, units, from, to);
    return out;
}

// One change of one side: the base's characters [start, end) replaced by that side's units
// [from, to). An insertion replaces none.
struct Hunk {
    size_t start, end, from, to;
    bool mine;
    bool inserts() const { return start == end; }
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

// dtl's search takes time quadratic in the edit distance, which two notes with little in common
// (a whole note replaced) make as long as the notes. Past a budget every pair compares equal,
// which ends the search at once, and its script is not used. A comparison that ends a run of
// equal characters costs the search a step, and memory, some thirty times what one more equal
// character along the run costs: the budget allows about 125,000 such steps, or a few million
// equal characters, which keeps a merge of two of the longest notes within a few milliseconds.
constexpr size_t unequalCost = 32;
constexpr size_t comparisonBudget = 4'000'000;

class BudgetedCompare : public dtl::Compare<char32_t> {
public:
    BudgetedCompare() = default;
    explicit BudgetedCompare(size_t* left)
        : left_(left) {}
    bool impl(const char32_t& a, const char32_t& b) const override {
        if (*left_ == 0)
            return true;
        const bool equal = a == b;
        const size_t cost = equal ? 1 : unequalCost;
        *left_ = *left_ > cost ? *left_ - cost : 0;
        return equal;
    }

private:
    size_t* left_ = nullptr;
};

// dtl's edit script, step by step, made into changes.
struct Gathered {
    std::vector<Hunk> hunks;
    std::optional<Hunk> open;
    size_t at;
    size_t from;
    bool mine;

    void step(dtl::edit_t type) {
        if (type == dtl::SES_COMMON) {
            close();
            ++at;
            ++from;
            return;
        }
        if (!open)
            open = Hunk{at, at, from, from, mine};
        if (type == dtl::SES_DELETE)
            ++at;
        else
            ++from;
    }
    void close() {
        if (!open)
            return;
        open->end = at;
        open->to = from;
        hunks.push_back(*open);
        open.reset();
    }
};

template <typename SesElem, typename Data> class Gather : public dtl::Storage<SesElem, Data> {
public:
    explicit Gather(Data& data)
        : dtl::Storage<SesElem, Data>(data) {}
    void operator()(const SesElem& step) const override {
        this->storedData_.step(step.second.type);
    }
};

// What one side changed in the base, as changes in base order with at least one unchanged
// character between two of them.
std::vector<Hunk> changes(const Units& base, const Units& text, bool mine) {
    const size_t common = std::min(base.size(), text.size());
    size_t prefix = 0;
    while (prefix < common && base[prefix] == text[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < common - prefix &&
           base[base.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    const Hunk middle{prefix, base.size() - suffix, prefix, text.size() - suffix, mine};
    if (middle.inserts() && middle.from == middle.to)
        return {};
    if (middle.inserts() || middle.from == middle.to)
        return {middle};

    size_t left = comparisonBudget;
    dtl::Diff<char32_t, Units, BudgetedCompare> diff(
        Units(base.begin() + std::ptrdiff_t(middle.start),
              base.begin() + std::ptrdiff_t(middle.end)),
        Units(text.begin() + std::ptrdiff_t(middle.from), text.begin() + std::ptrdiff_t(middle.to)),
        BudgetedCompare(&left));
    diff.compose();
    if (left == 0)
        return {middle};
    Gathered gathered{.at = middle.start, .from = middle.from, .mine = mine};
    diff.storeSES<Gathered, Gather>(gathered);
    gathered.close();
    return std::move(gathered.hunks);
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
bool madeBy(const std::vector<Hunk>& ours, const Hunk& other, const Units& mine,
            const Units& theirs) {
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
void moveApart(std::vector<Hunk>& hunks, const Units& base, const Units& text,
               const std::vector<Hunk>& others) {
    for (size_t i = 0; i < hunks.size(); ++i) {
        Hunk& hunk = hunks[i];
        const bool removes = hunk.from == hunk.to;
        if ((!hunk.inserts() && !removes) || !clashesWithAny(hunk, others))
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
    const Units base = decode(change.before);
    const Units mine = decode(change.after);
    const Units theirs = decode(stored);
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
        append(out, base, written, start);
        if (last == first + 1) {
            const Hunk& alone = all[first];
            append(out, alone.mine ? mine : theirs, alone.from, alone.to);
        } else {
            // The writer's changes stand for the whole region, the other's give way.
            std::string dropped;
            size_t mineAt = start;
            size_t theirsAt = start;
            for (size_t k = first; k < last; ++k) {
                const Hunk& hunk = all[k];
                std::string& side = hunk.mine ? out : dropped;
                size_t& at = hunk.mine ? mineAt : theirsAt;
                append(side, base, at, hunk.start);
                append(side, hunk.mine ? mine : theirs, hunk.from, hunk.to);
                at = hunk.end;
            }
            append(out, base, mineAt, end);
            append(dropped, base, theirsAt, end);
            result.dropped.push_back({encoded(base, start, end), std::move(dropped)});
        }
        written = std::max(written, end);
        first = last;
    }
    append(out, base, written, base.size());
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
