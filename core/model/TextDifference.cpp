#include "model/TextDifference.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <optional>

namespace tavro {

namespace {

// dtl's search takes time quadratic in the edit distance, which two notes with little in common
// (a whole note replaced) make as long as the notes. Past a budget every pair compares equal,
// which ends the search at once, and its script is not used. A comparison that ends a run of
// equal characters costs the search a step, and memory, some thirty times what one more equal
// character along the run costs: the budget allows about 125,000 such steps, or a few million
// equal characters, which keeps a merge of two of the longest notes within a key's time.
constexpr size_t unequalCost = 32;
constexpr size_t comparisonBudget = 4'000'000;
// Whatever it compares, dtl keeps arrays and an edit script entry for every code point it is
// given, some 25 ns and tens of bytes each: a note of characters holding many code points
// each (marks, joined emoji) would take a key's time many times over. Past a million together,
// the middle is taken as one replacement unread.
constexpr size_t comparedCodePoints = 1'000'000;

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

} // namespace

std::vector<Replacement> differences(const CodePoints& base, const CodePoints& changed) {
    const size_t common = std::min(base.size(), changed.size());
    size_t prefix = 0;
    while (prefix < common && base[prefix] == changed[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < common - prefix &&
           base[base.size() - 1 - suffix] == changed[changed.size() - 1 - suffix])
        ++suffix;
    const Replacement middle{prefix, base.size() - suffix, prefix, changed.size() - suffix};
    if (middle.inserts() && middle.removes())
        return {};
    if (middle.inserts() || middle.removes() ||
        (middle.end - middle.start) + (middle.to - middle.from) > comparedCodePoints)
        return {middle};

    size_t left = comparisonBudget;
    const auto part = [](const CodePoints& units, size_t from, size_t to) {
        return CodePoints(units.begin() + std::ptrdiff_t(from), units.begin() + std::ptrdiff_t(to));
    };
    dtl::Diff<char32_t, CodePoints, BudgetedCompare> diff(part(base, middle.start, middle.end),
                                                          part(changed, middle.from, middle.to),
                                                          BudgetedCompare(&left));
    diff.compose();
    if (left == 0)
        return {middle};
    Gathered gathered{.at = middle.start, .from = middle.from};
    diff.storeSES<Gathered, Gather>(gathered);
    gathered.close();
    return std::move(gathered.replacements);
}

} // namespace tavro
