#include "ui/ChangedSpans.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <vector>

namespace tavro {

namespace {

using Change = StoredText::Change;

// The difference of two sequences costs at most (m + n) * min(m, n) steps; past this many it is
// not looked for at that level.
constexpr qsizetype budget = 2'000'000;

bool affordable(qsizetype m, qsizetype n) {
    return (m + n) * std::min(m, n) <= budget;
}

// The changes that turn `was` into `now`, found by dtl: each run of pieces taken out or put in is
// handed to `changed` as the place in `was` it starts at, and how many pieces it takes out and
// puts in.
template <class Piece, class Changed>
void eachRun(const std::vector<Piece>& was, const std::vector<Piece>& now, Changed changed) {
    dtl::Diff<Piece, std::vector<Piece>> diff(was, now);
    diff.compose();
    qsizetype at = 0;
    qsizetype removed = 0;
    qsizetype added = 0;
    const auto flush = [&] {
        if (removed > 0 || added > 0)
            changed(at - removed, removed, added);
        removed = added = 0;
    };
    for (const auto& [piece, info] : diff.getSes().getSequence()) {
        if (info.type == dtl::SES_COMMON) {
            flush();
            ++at;
        } else if (info.type == dtl::SES_DELETE) {
            ++removed;
            ++at;
        } else {
            ++added;
        }
    }
    flush();
}

// The text's characters, whole code points, and where each starts.
struct CodePoints {
    std::vector<char32_t> points;
    std::vector<qsizetype> starts;

    explicit CodePoints(QStringView text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            starts.push_back(i);
            const bool pair =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            points.push_back(pair ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                  : char32_t(text[i].unicode()));
            i += pair ? 1 : 0;
        }
        starts.push_back(text.size());
    }
};

// Compared by code points, so that no span starts or ends between the halves of one.
void characterSpans(QStringView was, QStringView now, qsizetype offset, std::vector<Change>& out) {
    if (was.isEmpty() || now.isEmpty() || !affordable(was.size(), now.size())) {
        out.push_back({offset, was.size(), now.size()});
        return;
    }
    const CodePoints a(was);
    const CodePoints b(now);
    // Where in `now` the pieces of `was` compared so far have led.
    qsizetype wasPoint = 0;
    qsizetype nowPoint = 0;
    eachRun(a.points, b.points, [&](qsizetype from, qsizetype removed, qsizetype added) {
        nowPoint += from - wasPoint;
        const qsizetype start = a.starts[size_t(from)];
        out.push_back({offset + start, a.starts[size_t(from + removed)] - start,
                       b.starts[size_t(nowPoint + added)] - b.starts[size_t(nowPoint)]});
        wasPoint = from + removed;
        nowPoint += added;
    });
}

// The text's lines, each with the paragraph break that ends it.
std::vector<QStringView> linesOf(QStringView text) {
    std::vector<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QChar::ParagraphSeparator) {
            lines.push_back(text.sliced(start, i + 1 - start));
            start = i + 1;
        }
    if (start < text.size())
        lines.push_back(text.sliced(start));
    return lines;
}

qsizetype lengthOf(const std::vector<QStringView>& lines, qsizetype first, qsizetype count) {
    qsizetype length = 0;
    for (qsizetype i = first; i < first + count; ++i)
        length += lines[size_t(i)].size();
    return length;
}

} // namespace

std::vector<Change> changedSpans(QStringView before, QStringView after) {
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < common && before[start] == after[start])
        ++start;
    if (start > 0 && before[start - 1].isHighSurrogate())
        --start;
    qsizetype end = 0;
    while (end < common - start && before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    if (end > 0 && before[before.size() - end].isLowSurrogate())
        --end;
    const QStringView was = before.sliced(start, before.size() - start - end);
    const QStringView now = after.sliced(start, after.size() - start - end);
    std::vector<Change> spans;
    if (was.isEmpty() && now.isEmpty())
        return spans;
    if (affordable(was.size(), now.size())) {
        characterSpans(was, now, start, spans);
        return spans;
    }
    const std::vector<QStringView> wasLines = linesOf(was);
    const std::vector<QStringView> nowLines = linesOf(now);
    if (!affordable(qsizetype(wasLines.size()), qsizetype(nowLines.size()))) {
        spans.push_back({start, was.size(), now.size()});
        return spans;
    }
    // Runs of lines that differ, each looked at character by character where it can be.
    qsizetype wasAt = 0;
    qsizetype nowAt = 0;
    qsizetype wasLine = 0;
    qsizetype nowLine = 0;
    eachRun(wasLines, nowLines, [&](qsizetype from, qsizetype removed, qsizetype added) {
        const qsizetype sameLines = from - wasLine;
        const qsizetype same = lengthOf(wasLines, wasLine, sameLines);
        wasAt += same;
        nowAt += same;
        nowLine += sameLines;
        const qsizetype removedLength = lengthOf(wasLines, from, removed);
        const qsizetype addedLength = lengthOf(nowLines, nowLine, added);
        characterSpans(was.sliced(wasAt, removedLength), now.sliced(nowAt, addedLength),
                       start + wasAt, spans);
        wasAt += removedLength;
        nowAt += addedLength;
        wasLine = from + removed;
        nowLine += added;
    });
    return spans;
}

} // namespace tavro
