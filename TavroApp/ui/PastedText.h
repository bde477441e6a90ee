#pragma once

#include <QString>

class QMimeData;

namespace tavro {

// What a paste or a drop brings into a text field: the plain text it holds, else the text of its
// HTML; empty when it holds neither (nothing on the clipboard, only an image). A NUL, which would
// end the text for much that reads it, is left out. `data` may be null.
QString pastedText(const QMimeData* data);

// `text` as a one-line field takes it, as if typed: each control character (a tab, a line break)
// and each line or paragraph separator is a space, a CR LF pair one space.
QString onOneLine(const QString& text);

// Whether a paste or a drop of `data` may bring text, without reading it all.
bool mayHoldText(const QMimeData* data);

// The first user-perceived characters of `text` that fill at most `units` UTF-16 code units: a
// cut never splits a character.
QString leadingUnits(const QString& text, qsizetype units);

} // namespace tavro
