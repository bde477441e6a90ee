#pragma once

#include <QStringView>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

namespace tavro {

// The place nearest `position` in `text`, after it (`forward`) or before it, that lies between two
// user-perceived characters: `position` itself where it does.
qsizetype wholeCharacterPlace(QStringView text, qsizetype position, bool forward);

// Keeps the field's caret, and the ends of its selection, between whole characters however they
// are set: a screen reader sets them by offsets in UTF-16 units, which may fall between the two
// halves of an emoji, and what is typed there would split it. A caret moves on past the
// character it was put in; a selection grows to take in the characters it cuts.
void keepCaretOnWholeCharacters(QTextEdit* editor);
void keepCaretOnWholeCharacters(QPlainTextEdit* editor);
void keepCaretOnWholeCharacters(QLineEdit* field);

} // namespace tavro
