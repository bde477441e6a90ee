/*
 * Maps a text as loaded to the raw text of a QTextDocument and back. The constructor turns every
 * line break into U+2029 and records, by index, each break that was not a line feed. stored()
 * writes those recorded breaks back, and follow() moves the records through each edit. breaks_
 * stays sorted by index: the constructor appends in order, and follow() only drops entries or
 * shifts every later one by the same amount. follow() compares against the last text it took, so
 * it must be given every edit in turn.
 */
#include "ui/StoredText.h"

#include <QStringView>

#include <algorithm>

namespace tavro {

namespace {

constexpr char16_t paragraphBreak = 0x2029;

bool breaksParagraph(QChar c) {
    const char16_t code = c.unicode();
    return code == u'\n' || code == u'\r' || code == paragraphBreak || code == 0xFDD0 ||
           code == 0xFDD1;
}

// Whether `change` turns `before` into `after`, once its ends are kept to the texts. The document
// counts a paragraph break after its last paragraph that its raw text leaves out.
std::optional<StoredText::Change> agreeing(const QString& before, const QString& after,
                                           StoredText::Change change) {
    // A report out of range leaves the caller to compare the texts itself. Clamping lets a count
    // that runs past the end still agree. Example: "abc" to "aXc" with {1, 1, 1} agrees, since 3 -
    // 1 == 3 - 1, "a" matches "a" and "c" matches "c".
    if (change.position < 0 || change.removed < 0 || change.added < 0 ||
        change.position > std::min(before.size(), after.size()))
        return std::nullopt;
    change.removed = std::min(change.removed, before.size() - change.position);
    change.added = std::min(change.added, after.size() - change.position);
    if (before.size() - change.removed != after.size() - change.added)
        return std::nullopt;
    const QStringView was(before);
    const QStringView now(after);
    if (was.first(change.position) != now.first(change.position) ||
        was.sliced(change.position + change.removed) != now.sliced(change.position + change.added))
        return std::nullopt;
    return change;
}

} // namespace

StoredText::StoredText(const QString& stored) {
    document_.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
        if (!breaksParagraph(c)) {
            document_ += c;
            continue;
        }
        QString loaded(c);
        // A "\r\n" pair is one break: both units go into one entry, and the loop skips the "\n".
        if (c == u'\r' && i + 1 < stored.size() && stored[i + 1] == u'\n') {
            loaded += u'\n';
            ++i;
        }
        // A line feed is what stored() writes by default, so only other breaks need an entry.
        if (loaded != u"\n")
            breaks_.emplace_back(document_.size(), loaded);
        document_ += QChar(paragraphBreak);
    }
}

QString StoredText::stored() const {
    QString text;
    // Each "\r\n" entry writes one unit more than its break takes in the document.
    text.reserve(document_.size() + qsizetype(breaks_.size()));
    auto next = breaks_.begin();
    for (qsizetype i = 0; i < document_.size(); ++i) {
        const QChar c = document_[i];
        if (c != QChar(paragraphBreak)) {
            text += c;
            continue;
        }
        // document_ and breaks_ both run in increasing order, so one pass over breaks_ serves the
        // whole text.
        while (next != breaks_.end() && next->first < i)
            ++next;
        if (next != breaks_.end() && next->first == i)
            text += next->second;
        else
            text += u'\n';
    }
    return text;
}

StoredText::Change StoredText::follow(const QString& document, std::optional<Change> reported) {
    std::optional<Change> agreed;
    if (reported)
        agreed = agreeing(document_, document, *reported);
    // Without an agreeing report the whole text counts as replaced, and the trimming below narrows
    // it. Example: "abc" to "aXc" starts as {0, 3, 3}, the front loop makes it {1, 2, 2} and the
    // back loop {1, 1, 1}.
    Change change = agreed.value_or(Change{0, document_.size(), document.size()});
    // What the edit left as it was at either end is no part of it.
    while (change.removed > 0 && change.added > 0 &&
           document_[change.position] == document[change.position]) {
        ++change.position;
        --change.removed;
        --change.added;
    }
    while (change.removed > 0 && change.added > 0 &&
           document_[change.position + change.removed - 1] ==
               document[change.position + change.added - 1]) {
        --change.removed;
        --change.added;
    }
    const qsizetype end = change.position + change.removed;
    const qsizetype shift = change.added - change.removed;
    // Example: with a "\r\n" entry at 1, typing "x" at 0 gives {0, 0, 1}, and the entry moves to
    // 2.
    std::erase_if(breaks_, [&](const auto& loaded) {
        return loaded.first >= change.position && loaded.first < end;
    });
    for (auto& loaded : breaks_)
        if (loaded.first >= end)
            loaded.first += shift;
    document_ = document;
    return change;
}

} // namespace tavro
