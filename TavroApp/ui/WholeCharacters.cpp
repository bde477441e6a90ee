/*
 * Keeps carets and selections off the middle of a user-perceived character. wholeCharacterPlace
 * finds the nearest grapheme boundary in a short stretch around a place. Each kind of editor gets
 * a handler, run on every caret or selection change, that moves the ends to such boundaries.
 * Moving them emits the same signals again, and that second run finds nothing to change.
 */
#include "ui/WholeCharacters.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace tavro {

namespace {

// How far on either side of a place its characters are looked at: further than any character a
// person types or pastes stretches.
constexpr qsizetype reach = 32;

bool splitsPair(QStringView text, qsizetype position) {
    return position > 0 && position < text.size() && text[position - 1].isHighSurrogate() &&
           text[position].isLowSurrogate();
}

// The same in a document, whose paragraph breaks always lie between characters.
int wholeCharacterPlaceIn(const QTextDocument& document, int position, bool forward) {
    // Only the block holding the place is read, without its closing paragraph break, which
    // block.length() counts. The result in that stretch is mapped back by adding `start`.
    const QTextBlock block = document.findBlock(position);
    if (!block.isValid())
        return position;
    const int start = std::max(block.position(), position - int(reach));
    const int end = std::min(block.position() + block.length() - 1, position + int(reach));
    QString around;
    around.reserve(end - start);
    for (int at = start; at < end; ++at)
        around += document.characterAt(at);
    return start + int(wholeCharacterPlace(around, position - start, forward));
}

template <class Editor> void keepWhole(Editor* editor) {
    const auto mend = [editor] {
        QTextCursor cursor = editor->textCursor();
        const QTextDocument& document = *editor->document();
        // A selection grows outwards; a caret moves on.
        const bool ahead = cursor.position() >= cursor.anchor();
        const bool caret = !cursor.hasSelection();
        // A caret always moves forward; a selection's two ends move away from each other.
        const int position = wholeCharacterPlaceIn(document, cursor.position(), ahead || caret);
        const int anchor =
            caret ? position : wholeCharacterPlaceIn(document, cursor.anchor(), !ahead);
        // This early return ends the run that setTextCursor's own signals start.
        if (anchor == cursor.anchor() && position == cursor.position())
            return;
        // The anchor is set first so that KeepAnchor holds it while the position moves.
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    };
    QObject::connect(editor, &Editor::cursorPositionChanged, editor, mend);
    QObject::connect(editor, &Editor::selectionChanged, editor, mend);
}

} // namespace

qsizetype wholeCharacterPlace(QStringView text, qsizetype position, bool forward) {
    position = std::clamp<qsizetype>(position, 0, text.size());
    const qsizetype start = std::max<qsizetype>(0, position - reach);
    const QStringView around = text.sliced(start, std::min(text.size(), position + reach) - start);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around.data(), around.size());
    finder.setPosition(position - start);
    if (finder.isAtBoundary())
        return position;
    // Example: "a" followed by the two halves of an emoji, at position 2, gives 3 forward and 1
    // backward.
    const qsizetype found = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    // -1 means there is no boundary in that direction within the stretch, so the place stays.
    qsizetype place = found < 0 ? position : start + found;
    // A character longer than the stretch looked at is at least never split in two halves.
    if (splitsPair(text, place))
        place += forward ? 1 : -1;
    return place;
}

void keepCaretOnWholeCharacters(QTextEdit* editor) {
    keepWhole(editor);
}

void keepCaretOnWholeCharacters(QPlainTextEdit* editor) {
    keepWhole(editor);
}

void keepCaretOnWholeCharacters(QLineEdit* field) {
    const auto mend = [field] {
        const QString text = field->text();
        const int cursor = field->cursorPosition();
        if (!field->hasSelectedText()) {
            const auto place = int(wholeCharacterPlace(text, cursor, true));
            if (place != cursor)
                field->setCursorPosition(place);
            return;
        }
        // The start moves back and the end forward, so the selection takes in every character it
        // cuts.
        const int start = field->selectionStart();
        const int end = field->selectionEnd();
        const auto from = int(wholeCharacterPlace(text, start, false));
        const auto to = int(wholeCharacterPlace(text, end, true));
        if (from == start && to == end)
            return;
        // The caret stays at the end it was at.
        if (cursor == start)
            field->setSelection(to, from - to);
        else
            field->setSelection(from, to - from);
    };
    QObject::connect(field, &QLineEdit::cursorPositionChanged, field, mend);
    QObject::connect(field, &QLineEdit::selectionChanged, field, mend);
}

} // namespace tavro
