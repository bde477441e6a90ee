#include "ui/PastedText.h"

#include <QMimeData>
#include <QTextBoundaryFinder>
#include <QTextDocumentFragment>

#include <algorithm>

namespace tavro {

QString pastedText(const QMimeData* data) {
    if (!data)
        return {};
    if (data->hasText()) {
        QString text = data->text();
        if (!text.isEmpty())
            return text;
    }
    if (data->hasHtml())
        return QTextDocumentFragment::fromHtml(data->html()).toPlainText();
    return {};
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
    const qsizetype end = graphemes.isAtBoundary() ? units : graphemes.toPreviousBoundary();
    return text.left(std::max<qsizetype>(0, end));
}

} // namespace tavro
