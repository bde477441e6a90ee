#include "ui/ChangedSpans.h"

#include "model/TextDifference.h"

#include <vector>

namespace tavro {

namespace {

// The text's code points, and where each starts in UTF-16 units, so that no span starts or ends
// between the halves of one.
struct Units {
    CodePoints points;
    std::vector<qsizetype> starts;

    explicit Units(QStringView text) {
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

} // namespace

std::vector<StoredText::Change> changedSpans(QStringView before, QStringView after) {
    const Units was(before);
    const Units now(after);
    std::vector<StoredText::Change> spans;
    for (const Replacement& place : characterDifferences(was.points, now.points))
        spans.push_back({was.starts[place.start], was.starts[place.end] - was.starts[place.start],
                         now.starts[place.to] - now.starts[place.from]});
    return spans;
}

} // namespace tavro
