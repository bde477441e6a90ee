#include "model/CodePoints.h"
#include "model/NoteChange.h"
#include "model/Text.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace tavro;

namespace {

// Text like real notes: words from a vocabulary of twenty, some of two to four bytes a character
// and a joined emoji, so that words and letters repeat; sentences, and list items that repeat.
const std::vector<std::string> vocabulary{
    "the",           "save",         "button",     "does",
    "nothing",       "on",           "a",          "aa",
    "open",          "error",        "at",         "all",
    "\u00E9t\u00E9", "\u30AB\u30FC", "\U0001F41B", "x",
    "spinner",       "for",          "app",        "\U0001F468\u200D\U0001F469\u200D\U0001F467"};

std::string sentence(size_t most) {
    const auto count = *rc::gen::inRange<size_t>(1, most + 1);
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += (i > 0 ? *rc::gen::elementOf(std::vector<std::string>{" ", " ", ", "}) : "") +
               *rc::gen::elementOf(vocabulary);
    return out;
}

std::string line() {
    return *rc::gen::weightedOneOf<std::string>(
        {{2, rc::gen::just(std::string("- open\n"))},
         {3, rc::gen::exec([] { return sentence(10) + ".\n"; })}});
}

// A part of a note, between lines no other holds, and what each writer made of it; `merged` where
// only one result is right.
struct Part {
    std::string base, mine, theirs, merged;
};

// Words, or lines, of few kinds put in by both at one place, with a copy nearby taken out by one:
// that one's text is the result, as it makes the other's change.
Part putInTwiceTakenOutOnce() {
    const bool lines = *rc::gen::arbitrary<bool>();
    const std::vector<std::string> kinds =
        lines ? std::vector<std::string>{"- open\n", "- close\n", "- quit\n"}
              : std::vector<std::string>{"open ", "e ", "app ", "\u00E9 ", "a "};
    auto units = *rc::gen::container<std::vector<std::string>>(*rc::gen::inRange<size_t>(2, 9),
                                                               rc::gen::elementOf(kinds));
    const auto join = [](const std::vector<std::string>& all) {
        std::string out;
        for (const std::string& unit : all)
            out += unit;
        return out;
    };
    Part p;
    p.base = join(units) + "\n";
    const std::string put = *rc::gen::elementOf(units);
    const size_t at = *rc::gen::inRange<size_t>(0, units.size() + 1);
    units.insert(units.begin() + std::ptrdiff_t(at), put);
    p.mine = p.theirs = join(units) + "\n";
    std::vector<size_t> copies; // not beside it: taking out that one is no change
    for (size_t k = at >= 3 ? at - 3 : 0; k < std::min(units.size(), at + 4); ++k)
        if (k + 1 < at || k > at + 1)
            copies.push_back(k);
    std::erase_if(copies, [&](size_t k) {
        return units[k] != put || std::all_of(units.begin() + std::ptrdiff_t(std::min(k, at)),
                                              units.begin() + std::ptrdiff_t(std::max(k, at)),
                                              [&](const std::string& unit) { return unit == put; });
    });
    if (!copies.empty())
        units.erase(units.begin() + std::ptrdiff_t(*rc::gen::elementOf(copies)));
    (*rc::gen::arbitrary<bool>() ? p.mine : p.theirs) = p.merged = join(units) + "\n";
    return p;
}

// A small edit: words put in, taken out or replaced at a place in a line.
std::string edited(const std::string& text) {
    const auto at = *rc::gen::inRange<size_t>(0, text.size() + 1);
    size_t start = text.rfind(' ', at);
    start = start == std::string::npos ? 0 : start;
    size_t end = text.find_first_of(" \n", start + 1);
    end = *rc::gen::element(start, end == std::string::npos ? start : end);
    return text.substr(0, start) + *rc::gen::element(std::string(), " " + sentence(3)) +
           text.substr(end);
}

// One part: left alone, changed by one side, the same change by both, a rewrite against a small
// edit, or small edits of both.
Part part(size_t lines, bool rewrites) {
    if (*rc::gen::inRange(0, 8) == 0)
        return putInTwiceTakenOutOnce();
    Part p;
    for (size_t i = *rc::gen::inRange<size_t>(1, lines + 1); i > 0; --i)
        p.base += line();
    p.mine = p.theirs = p.base;
    const auto rewrite = [] {
        std::string out;
        for (size_t i = *rc::gen::inRange<size_t>(1, 3); i > 0; --i)
            out += line();
        return out;
    };
    switch (*rc::gen::elementOf(rewrites ? std::vector{0, 1, 2, 3, 4, 5, 6}
                                         : std::vector{0, 1, 2, 3, 6})) {
    case 1:
        p.mine = edited(p.base);
        break;
    case 2:
        p.theirs = edited(p.base);
        break;
    case 3:
        p.mine = p.theirs = *rc::gen::element(edited(p.base), p.base + line());
        break;
    case 4:
        p.mine = rewrite(), p.theirs = edited(p.base);
        break;
    case 5:
        p.theirs = rewrite(), p.mine = edited(p.base);
        break;
    case 6:
        p.mine = edited(p.base), p.theirs = edited(p.base);
        break;
    default:
        break;
    }
    return p;
}

struct Drawn {
    std::vector<Part> parts;
    std::string base, mine, theirs;
};

// The line before part `k`, longer than any change so that no change takes it in.
std::string mark(size_t k) {
    return "#" + std::string(250, 'z') + std::to_string(k) + "\n";
}

Drawn drawn(size_t least, size_t most, size_t lines, bool rewrites = true) {
    Drawn d;
    d.parts.resize(*rc::gen::inRange<size_t>(least, most + 1));
    for (size_t k = 0; k < d.parts.size(); ++k) {
        d.parts[k] = part(lines, rewrites);
        d.base += mark(k) + d.parts[k].base;
        d.mine += mark(k) + d.parts[k].mine;
        d.theirs += mark(k) + d.parts[k].theirs;
    }
    return d;
}

// The merge, part by part: a part only one writer changed, or both the same way, is that text;
// one both changed otherwise is one writer's text there, the user's where the other's gave way.
void checkMerged(const Drawn& d) {
    const ChangedNote merged = withNoteChange(d.theirs, {d.base, d.mine});
    RC_LOG() << "base: " << d.base << "\nmine: " << d.mine << "\ntheirs: " << d.theirs
             << "\nmerged: " << merged.text << "\n";
    RC_ASSERT(text::isValidUTF8(merged.text));
    size_t at = 0;
    for (size_t k = 0; k < d.parts.size(); ++k) {
        const Part& p = d.parts[k];
        RC_ASSERT(merged.text.compare(at, mark(k).size(), mark(k)) == 0);
        at += mark(k).size();
        const size_t next =
            k + 1 < d.parts.size() ? merged.text.find(mark(k + 1), at) : merged.text.size();
        RC_ASSERT(next != std::string::npos);
        const std::string got = merged.text.substr(at, next - at);
        RC_LOG() << "got: " << got << "\n";
        at = next;
        if (!p.merged.empty()) {
            RC_ASSERT(got == p.merged);
            continue;
        }
        if (p.mine == p.base || p.theirs == p.base || p.mine == p.theirs) {
            RC_ASSERT(got == (p.mine == p.base ? p.theirs : p.mine));
            continue;
        }
        // Both changed it: one writer's text there, or both changes where they lie apart (each
        // change takes out the base's characters it replaces and puts in its own).
        const ChangedNote alone = withNoteChange(p.theirs, {p.base, p.mine});
        if (got != p.mine && got != p.theirs && got != alone.text) {
            std::map<char32_t, int> words;
            for (const auto& [text, count] : {std::pair(&got, 1), std::pair(&p.base, 1),
                                              std::pair(&p.mine, -1), std::pair(&p.theirs, -1)})
                for (const char32_t c : codePoints(*text))
                    words[c] += count;
            RC_ASSERT(std::all_of(words.begin(), words.end(),
                                  [](const auto& word) { return word.second == 0; }));
        }
    }
}

} // namespace

// (a) No change on one side, or the same text on both, is the other side's text.
// (b) A later text of the writer that holds its earlier write, merged with a store holding that
// write, is the later text.
RC_GTEST_PROP(NoteChangeTest, TakesOneSideWhereTheOtherAddsNothing, ()) {
    const Drawn d = drawn(1, 4, 2);
    RC_ASSERT(withNoteChange(d.theirs, {d.base, d.base}).text == d.theirs);
    RC_ASSERT(withNoteChange(d.base, {d.base, d.mine}).text == d.mine);
    RC_ASSERT(withNoteChange(d.mine, {d.base, d.mine}).text == d.mine);
    Drawn later = d;
    later.base = d.base, later.theirs = d.mine, later.mine.clear();
    for (size_t k = 0; k < d.parts.size(); ++k) { // the earlier write kept, more elsewhere
        const Part& p = d.parts[k];
        later.mine +=
            mark(k) + (p.mine == p.base ? *rc::gen::element(p.mine, edited(p.mine)) : p.mine);
    }
    RC_LOG() << "base: " << later.base << "\nmine: " << later.mine << "\ntheirs: " << later.theirs
             << "\n";
    RC_ASSERT(withNoteChange(later.theirs, {later.base, later.mine}).text == later.mine);
}

// (c), (d), (e): every region of the result is one writer's text, every change is in the result
// or was reported as given way, and the result is UTF-8.
RC_GTEST_PROP(NoteChangeTest, KeepsEachWritersChangesWholeAndApart, ()) {
    checkMerged(drawn(1, 6, 2));
}

// The same at a note's length, with hundreds of small changes on each side.
RC_GTEST_PROP(NoteChangeTest, KeepsScatteredChangesOfALongNote, ()) {
    checkMerged(drawn(250, 300, 2, false));
}

// Notes as writers meet them: a rewrite against a small edit is the rewrite, with the edit given
// way whole; a change both made is made once, wherever each placed it.
TEST(NoteChangeTest, MergesRewritesAndChangesMadeTwice) {
    struct Case {
        std::string base, stored, written, merged;
        std::vector<DroppedChange> dropped;
    };
    const std::string save = "The save button does nothing on the checkout page.";
    const std::string spinner = "Settings: the Save spinner shows a spinner forever.";
    const std::string steps = "Steps:\n- open\n- open\n", then = "Then on the second screen:\n";
    const std::vector<Case> cases{
        {save,
         "The save button does nothing at all on the checkout page.",
         "Summary: clicking Save at checkout has no effect.",
         "Summary: clicking Save at checkout has no effect.",
         {{save.substr(0, save.size() - 1),
           "The save button does nothing at all on the checkout page"}}},
        {spinner,
         "Settings: the Save spinner shows a spinner for a minute.",
         "Settings: the Save spinner stops, reproduced twice.",
         "Settings: the Save spinner stops, reproduced twice.",
         {{"shows a spinner forever", "shows a spinner for a minute"}}},
        {"x aa y", "X aaa y", "x aaa y", "X aaa y", {}},
        {steps + then + "- open\n- open\n",
         steps + then + "- open at\n- open\n",
         steps + then + "- open\n",
         steps + then + "- open at\n",
         {}},
        {"Steps:\n- open\n- open\n",
         "Steps: (seen twice)\n- open\n- open\n- open\n",
         "Steps:\n- open\n- open\n- open\n",
         "Steps: (seen twice)\n- open\n- open\n- open\n",
         {}},
        {"Steps:\n- open\n- open\n",
         "Steps:\n- open\n- open\n- open\n(seen twice)\n",
         "Steps:\n- open\n- open\n- open\n",
         "Steps:\n- open\n- open\n- open\n(seen twice)\n",
         {}},
        {steps + then + "- open\n- open\n",
         steps + "- open\n" + then + "- open at\n- open\n",
         steps + "- open\n" + then + "- open\n",
         steps + "- open\n" + then + "- open at\n",
         {}},
        {"total error error app",
         "total error error app does",
         "total errors does error app",
         "total errors does error app does",
         {}},
        {"a b c", "a b", "b c", "b", {}},
        {"open e open app", "e open e open app", "e open e app", "e open e app", {}},
        {"", "other words", "my words", "my words\nother words", {}},
    };
    for (const Case& c : cases) {
        const ChangedNote merged = withNoteChange(c.stored, {c.base, c.written});
        EXPECT_EQ(merged.text, c.merged) << c.written;
        EXPECT_EQ(merged.dropped, c.dropped) << c.written;
    }
}
