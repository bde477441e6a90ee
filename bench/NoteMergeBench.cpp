// The three-way merge of a note as long as a note may be (100,000 characters of words in several
// scripts), as the writing thread runs it for every save of the pane and every agent's write:
// with a few edits scattered on each side, with the user's side replacing the whole note while the
// other side edits a few places, and with both sides replacing it. Goal: each merge within 50 ms,
// a key's time. And with a few edits scattered on each side of a note of as many characters
// holding thirty marks each, six megabytes: within 100 ms, most of it taken by reading and writing
// its three million code points. And with 400 places changed on one side against a word typed on
// the other, and with scattered edits of a note without line breaks: within 50 ms.
#include "model/NoteChange.h"
#include "model/TextLimits.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace tavro;

namespace {

// Words of Latin, Greek, CJK and emoji text, drawn the same way every run.
std::string noteOf(std::uint32_t seed) {
    static const std::vector<std::string> words{
        "checkout", "button",       "\u03B1\u03C0\u03BF\u03C4\u03C5\u03C7\u03AF\u03B1",
        "fails",    "\u7A97\u53E3", "\U0001F41B",
        "on",       "second",       "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466",
        "try",      "\u00E9t\u00E9"};
    std::string note;
    std::uint32_t state = seed;
    std::size_t characters = 0;
    while (characters < TextLimits::noteCharacters - 100) {
        state = state * 1664525u + 1013904223u;
        const std::string& word = words[(state >> 16) % words.size()];
        note += word;
        note += (state >> 8) % 13 == 0 ? '\n' : ' ';
        characters += word == words[8] ? 2 : word.size() / 2 + 1;
    }
    return note;
}

// `note` with `text` put in place of `length` bytes at each of the fractions of its length,
// each moved back to a space so that no character is cut.
std::string edited(std::string note, const std::vector<double>& at, const std::string& text,
                   std::size_t length) {
    for (auto where = at.rbegin(); where != at.rend(); ++where) {
        std::size_t place = note.rfind(' ', std::size_t(*where * double(note.size())));
        note.replace(place, length, text);
    }
    return note;
}

// Words of letters each holding thirty combining marks: some three million code points.
std::string markedNote() {
    static const std::string marks[] = {"\u0300", "\u0301", "\u0302", "\u0303", "\u0304"};
    std::string note;
    for (std::size_t i = 0; i < TextLimits::noteCharacters - 100; ++i) {
        if (i % 8 == 7) {
            note += ' ';
            continue;
        }
        note += char('a' + i % 26);
        for (std::size_t mark = 0; mark < 30; ++mark)
            note += marks[(i + mark) % 5];
    }
    return note;
}

enum class Shape { scattered, replacedHere, replacedOnBoth, scatteredMarks, many, oneLine };

// `count` places spread over the note.
std::vector<double> spread(std::size_t count, double from) {
    std::vector<double> at;
    for (std::size_t i = 0; i < count; ++i)
        at.push_back(from + 0.98 * double(i) / double(count));
    return at;
}

void BM_Merge(benchmark::State& state) {
    const auto shape = Shape(state.range(0));
    const bool scattered = shape != Shape::replacedHere && shape != Shape::replacedOnBoth;
    std::string base = shape == Shape::scatteredMarks ? markedNote() : noteOf(1);
    if (shape == Shape::oneLine)
        std::replace(base.begin(), base.end(), '\n', ' ');
    const NoteChange mine{base, !scattered ? noteOf(2)
                                : shape == Shape::many
                                    ? edited(base, {0.2}, " typed", 0)
                                    : edited(base, {0.05, 0.3, 0.55, 0.8}, " typed here", 0)};
    const std::string theirs =
        shape == Shape::replacedOnBoth
            ? noteOf(3)
            : edited(base,
                     shape == Shape::many ? spread(400, 0.001) : std::vector{0.1, 0.45, 0.7, 0.95},
                     " \u03C0\u03C1\u03AC\u03BA", 1);
    for (auto _ : state) {
        ChangedNote merged = withNoteChange(theirs, mine);
        benchmark::DoNotOptimize(merged);
        if (scattered && shape != Shape::scatteredMarks && merged.clash != NoteClash::none)
            state.SkipWithError("the scattered edits clashed");
    }
}
BENCHMARK(BM_Merge)
    ->ArgName("scattered0_replacedHere1_replacedOnBoth2_scatteredMarks3_many4_oneLine5")
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond);

} // namespace
