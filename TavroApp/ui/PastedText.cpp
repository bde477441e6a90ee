/*
 * Turns what a paste or a drop brings into text a field can take. pastedText reads the MIME data,
 * leadingUnits cuts it to a length without splitting a character, and onOneLine flattens it for a
 * one-line field.
 */
#include "ui/PastedText.h"

#include <QMimeData>
#include <QTextBoundaryFinder>
#include <QTextDocumentFragment>

#include <algorithm>

namespace tavro {

QString pastedText(const QMimeData* data) {
    if (!data)
        return {};
    QString text;
    if (data->hasText())
        text = data->text();
    // An empty plain text counts as none, so the HTML is read whether the text is missing or
    // merely empty.
    if (text.isEmpty() && data->hasHtml())
        text = QTextDocumentFragment::fromHtml(data->html()).toPlainText();
    return text.remove(QChar(u'\0'));
}

QString onOneLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The CR of a CR LF pair is dropped, so the LF alone makes the pair's one space: "a\r\nb"
        // gives "a b".
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        const QChar::Category category = c.category();
        const bool breaks = category == QChar::Other_Control || category == QChar::Separator_Line ||
                            category == QChar::Separator_Paragraph;
        line += breaks ? QChar(u' ') : c;
    }
    return line;
}

bool mayHoldText(const QMimeData* data) {
    return data && (data->hasText() || data->hasHtml());
}

QString leadingUnits(const QString& text, qsizetype units) {
    if (text.size() <= units)
        return text;
    if (units <= 0)
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(units);
    // A position inside a character falls back to the boundary before it, so the cut is shorter
    // than `units`, never longer.
    const qsizetype end = graphemes.isAtBoundary() ? units : graphemes.toPreviousBoundary();
    return text.left(std::max<qsizetype>(0, end));
}

} // namespace tavro
