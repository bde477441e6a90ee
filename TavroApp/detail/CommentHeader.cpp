/*
 * Derives a comment card's symbol, tint and author line, and joins author, age and text with
 * commas into the card's screen-reader name.
 */
#include "detail/CommentHeader.h"

#include "detail/PaneTexts.h"
#include "values/Utf8.h"

namespace tavro {

CommentHeader commentHeader(const Comment& comment) {
    CommentHeader header;
    header.agentTinted = comment.isAgent;
    header.symbol = comment.isConflict() ? Icon::arrowTriangleBranch
                    : comment.isAgent    ? Icon::sparkles
                                         : Icon::personFill;
    header.author = toQString(comment.author);
    // The suffix is part of the author, so a comment that becomes or stops being a conflict
    // changes its header and needs a new card.
    if (comment.isConflict())
        header.author += toQString(PaneTexts::conflictSuffix);
    return header;
}

QString commentItemName(const QString& author, const QString& age, const QString& text) {
    return author + QStringLiteral(", ") + age + QStringLiteral(", ") + text;
}

} // namespace tavro
