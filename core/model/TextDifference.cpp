#include "model/TextDifference.h"

#include "model/TextUnits.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace tavro {

namespace {

// dtl's search takes time quadratic in the edit distance, which two texts with little in common
// make as long as the texts. Past a budget every pair compares equal, which ends the search at
// once, and its script is not used. A comparison that ends a run of equal items costs the search
// a step, and memory, some thirty times what one more equal item along the run costs.
constexpr size_t unequalCost = 32;
constexpr size_t comparisonBudget = 4'000'000;

// A line longer than this is compared in pieces, so that a note with no line breaks is not one
// line. A piece ends after a sentence, or after a word chosen by its letters, once it holds
// `pieceAtLeast` code points, so that the same text is cut the same way wherever it stands; a
// piece of `pieceAtMost` ends anywhere.
constexpr size_t longLine = 4000;
constexpr size_t pieceAtLeast = 1000;
constexpr size_t pieceAtMost = 8000;
// Runs of changed lines at most this many lines and code points apart are compared as one.
constexpr size_t linesApart = 3;
constexpr size_t apartAtMost = 120;
constexpr size_t uniqueWeight = 16;

template <typename T> class BudgetedCompare : public dtl::Compare<T> {
public:
    BudgetedCompare() = default;
    explicit BudgetedCompare(size_t* left)
        : left_(left) {}
    bool impl(const T& a, const T& b) const override {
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

// dtl's edit script, step by step, made into replacements.
struct Gathered {
    std::vector<Replacement> replacements;
    std::optional<Replacement> open;
    size_t at;
    size_t from;

    void step(dtl::edit_t type) {
        if (type == dtl::SES_COMMON) {
            close();
            ++at;
            ++from;
            return;
        }
        if (!open)
            open = Replacement{at, at, from, from};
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
        replacements.push_back(*open);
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

using Ids = std::vector<std::uint32_t>;

std::vector<size_t> everyStart(const CodePoints& text) {
    std::vector<size_t> starts(text.size() + 1);
    for (size_t i = 0; i < starts.size(); ++i)
        starts[i] = i;
    return starts;
}

// What makes `b` of `a`, counted from `at` in one and `from` in the other, or nothing where it
// takes more than the budget to find.
std::optional<std::vector<Replacement>> compared(const Ids& a, const Ids& b, size_t at,
                                                 size_t from) {
    if (a.empty() || b.empty())
        return std::vector<Replacement>{{at, at + a.size(), from, from + b.size()}};
    size_t left = comparisonBudget;
    dtl::Diff<std::uint32_t, Ids, BudgetedCompare<std::uint32_t>> diff(
        a, b, BudgetedCompare<std::uint32_t>(&left));
    diff.compose();
    if (left == 0)
        return std::nullopt;
    Gathered gathered{.at = at, .from = from};
    diff.storeSES<Gathered, Gather>(gathered);
    gathered.close();
    return std::move(gathered.replacements);
}

// A text and where its tokens start.
struct Tokens {
    const CodePoints& text;
    std::vector<size_t> starts;

    Tokens(const CodePoints& text, bool characters)
        : text(text)
        , starts(characters ? everyStart(text) : tokenStarts(text)) {}

    size_t count() const { return starts.size() - 1; }
    std::u32string_view span(size_t from, size_t to) const { // tokens [from, to)
        return {text.data() + starts[from], starts[to] - starts[from]};
    }
    std::u32string_view token(size_t i) const { return span(i, i + 1); }
    size_t length(size_t from, size_t to) const { return starts[to] - starts[from]; }
};

std::uint32_t fingerprint(std::u32string_view token) {
    std::uint32_t hash = 2166136261u;
    for (const char32_t c : token)
        hash = (hash ^ std::uint32_t(c)) * 16777619u;
    return hash;
}

bool endsSentence(std::u32string_view token) {
    return token == U"." || token == U"!" || token == U"?" || token == U"\u3002";
}

// Where the lines of tokens [from, to) start, a long one cut in pieces, and `to`.
std::vector<size_t> lineStarts(const Tokens& tokens, size_t from, size_t to) {
    std::vector<size_t> starts;
    for (size_t line = from; line < to;) {
        size_t end = line;
        while (end < to && tokens.token(end).back() != '\n' && tokens.token(end).back() != '\r')
            ++end;
        end = std::min(end + 1, to);
        starts.push_back(line);
        if (tokens.length(line, end) > longLine)
            for (size_t piece = line, i = line; i + 1 < end; ++i) {
                const size_t length = tokens.length(piece, i + 1);
                if (length >= pieceAtMost ||
                    (length >= pieceAtLeast &&
                     (endsSentence(tokens.token(i)) || fingerprint(tokens.token(i)) % 32 == 0))) {
                    starts.push_back(piece = i + 1);
                }
            }
        line = end;
    }
    starts.push_back(to);
    return starts;
}

// The tokens [r.start, r.end) of `a` made into [r.from, r.to) of `b`, compared token by token, as
// one replacement where that takes more than the budget.
void compareTokens(const Tokens& a, const Tokens& b, Replacement r, std::vector<Replacement>& out) {
    while (r.start < r.end && r.from < r.to && a.token(r.start) == b.token(r.from))
        ++r.start, ++r.from;
    while (r.start < r.end && r.from < r.to && a.token(r.end - 1) == b.token(r.to - 1))
        --r.end, --r.to;
    std::unordered_map<std::u32string_view, std::uint32_t> ids;
    const auto idsOf = [&ids](const Tokens& tokens, size_t from, size_t to) {
        Ids out;
        out.reserve(to - from);
        for (size_t i = from; i < to; ++i)
            out.push_back(
                ids.try_emplace(tokens.token(i), std::uint32_t(ids.size())).first->second);
        return out;
    };
    const auto found = compared(idsOf(a, r.start, r.end), idsOf(b, r.from, r.to), r.start, r.from);
    if (found)
        out.insert(out.end(), found->begin(), found->end());
    else
        out.push_back(r);
}

// The tokens [middle.start, middle.end) of `a` made into [middle.from, middle.to) of `b`: lines
// compared first, then the tokens of each run of changed lines.
std::vector<Replacement> compareLines(const Tokens& a, const Tokens& b, const Replacement& middle) {
    const std::vector<size_t> linesA = lineStarts(a, middle.start, middle.end);
    const std::vector<size_t> linesB = lineStarts(b, middle.from, middle.to);
    std::unordered_map<std::u32string_view, std::uint32_t> ids;
    const auto idsOf = [&ids](const Tokens& tokens, const std::vector<size_t>& lines) {
        Ids out;
        out.reserve(lines.size() - 1);
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            out.push_back(
                ids.try_emplace(tokens.span(lines[i], lines[i + 1]), std::uint32_t(ids.size()))
                    .first->second);
        return out;
    };
    const Ids idsA = idsOf(a, linesA);
    const Ids idsB = idsOf(b, linesB);
    // A line found once on each side counts as several, more the longer it is, so that where
    // lines repeat ("- open") the comparison pairs the lines that mark a place rather than the
    // short ones that repeat.
    std::vector<int> seen(ids.size());
    for (const std::uint32_t id : idsA)
        seen[id] += 1;
    for (const std::uint32_t id : idsB)
        seen[id] += 16;
    const auto weighed = [&seen](const Tokens& tokens, const std::vector<size_t>& lines,
                                 const Ids& ids, std::vector<size_t>& at) {
        Ids out;
        for (size_t i = 0; i < ids.size(); ++i) {
            at.push_back(out.size());
            const size_t length = tokens.length(lines[i], lines[i + 1]);
            out.insert(out.end(),
                       seen[ids[i]] == 17 ? std::clamp<size_t>(length / 8, 1, uniqueWeight) : 1,
                       ids[i]);
        }
        at.push_back(out.size());
        return out;
    };
    std::vector<size_t> atA;
    std::vector<size_t> atB;
    const Ids weighedA = weighed(a, linesA, idsA, atA);
    const Ids weighedB = weighed(b, linesB, idsB, atB);
    // Back from the weighed lines to lines, taking in a line of which only some copies differ.
    const auto lineOf = [](const std::vector<size_t>& at, size_t i, bool up) {
        const auto next = std::upper_bound(at.begin(), at.end(), i);
        const size_t line = size_t(next - at.begin()) - 1;
        return up && at[line] != i ? line + 1 : line;
    };
    std::vector<Replacement> runs;
    for (const Replacement& r :
         compared(weighedA, weighedB, 0, 0)
             .value_or(std::vector<Replacement>{{0, weighedA.size(), 0, weighedB.size()}}))
        runs.push_back({lineOf(atA, r.start, false), lineOf(atA, r.end, true),
                        lineOf(atB, r.from, false), lineOf(atB, r.to, true)});
    // Runs a few short lines apart are compared as one, so that how the lines happened to pair
    // up does not split a change that the tokens show whole.
    std::vector<Replacement> joined;
    for (const Replacement& run : runs)
        if (!joined.empty() && run.start - joined.back().end <= linesApart &&
            a.length(linesA[joined.back().end], linesA[run.start]) <= apartAtMost)
            joined.back().end = run.end, joined.back().to = run.to;
        else
            joined.push_back(run);
    std::vector<Replacement> out;
    for (const Replacement& run : joined)
        compareTokens(a, b, {linesA[run.start], linesA[run.end], linesB[run.from], linesB[run.to]},
                      out);
    return out;
}

size_t extent(const Tokens& a, const Tokens& b, const Replacement& r) {
    return std::max(a.length(r.start, r.end), b.length(r.from, r.to));
}

// An unchanged run no longer than the changes on both sides of it is taken into one change with
// them: it is most likely what a rewrite happened to keep, and a change of another writer there
// would otherwise fall between the pieces of the rewrite.
std::vector<Replacement> absorbed(const Tokens& a, const Tokens& b,
                                  const std::vector<Replacement>& found) {
    std::vector<Replacement> out;
    for (const Replacement& next : found) {
        out.push_back(next);
        while (out.size() >= 2) {
            Replacement& before = out[out.size() - 2];
            const Replacement& after = out.back();
            const size_t unchanged = a.length(before.end, after.start);
            if (unchanged > extent(a, b, before) || unchanged > extent(a, b, after))
                break;
            before.end = after.end;
            before.to = after.to;
            out.pop_back();
        }
    }
    return out;
}

std::vector<Replacement> differencesIn(const CodePoints& base, const CodePoints& changed,
                                       bool whole, bool characters = false) {
    const Tokens a(base, characters);
    const Tokens b(changed, characters);
    const size_t common = std::min(a.count(), b.count());
    size_t prefix = 0;
    while (prefix < common && a.token(prefix) == b.token(prefix))
        ++prefix;
    size_t suffix = 0;
    while (suffix < common - prefix &&
           a.token(a.count() - 1 - suffix) == b.token(b.count() - 1 - suffix))
        ++suffix;
    // The middle is taken in whole lines, so that its lines compare as they stand in the texts.
    const auto breaksLine = [](std::u32string_view token) {
        return token.back() == '\n' || token.back() == '\r';
    };
    while (prefix > 0 && !breaksLine(a.token(prefix - 1)))
        --prefix;
    while (suffix > 0 && a.count() - suffix > 0 && !breaksLine(a.token(a.count() - suffix - 1)))
        --suffix;
    const Replacement middle{prefix, a.count() - suffix, prefix, b.count() - suffix};
    if (middle.inserts() && middle.removes())
        return {};
    const std::vector<Replacement> found = middle.inserts() || middle.removes()
                                               ? std::vector<Replacement>{middle}
                                           : whole ? absorbed(a, b, compareLines(a, b, middle))
                                                   : compareLines(a, b, middle);
    std::vector<Replacement> out;
    out.reserve(found.size());
    for (const Replacement& r : found)
        out.push_back({a.starts[r.start], a.starts[r.end], b.starts[r.from], b.starts[r.to]});
    return out;
}

} // namespace

std::vector<Replacement> differences(const CodePoints& base, const CodePoints& changed) {
    return differencesIn(base, changed, true);
}

std::vector<Replacement> tokenDifferences(const CodePoints& base, const CodePoints& changed) {
    return differencesIn(base, changed, false);
}

std::vector<Replacement> characterDifferences(const CodePoints& base, const CodePoints& changed) {
    return differencesIn(base, changed, false, true);
}

} // namespace tavro
