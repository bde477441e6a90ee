#include "ui/LongParagraphs.h"

#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

namespace tavro {

namespace {

// What a block's long words cost, kept with the block.
struct BlockCost final : QTextBlockUserData {
    explicit BlockCost(qint64 cost)
        : cost(cost) {}
    qint64 cost;
};

qint64 costOf(const QTextBlock& block) {
    const auto* kept = static_cast<const BlockCost*>(block.userData());
    return kept ? kept->cost : 0;
}

} // namespace

qint64 LongParagraphs::costOf(QStringView text) {
    // A word is never longer than the text.
    if (text.size() <= longWord)
        return 0;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qint64 cost = 0;
    qsizetype from = 0;
    for (qsizetype at = lines.toNextBoundary(); at != -1; at = lines.toNextBoundary()) {
        // The spaces a word ends with hang past the line's end.
        qsizetype end = at;
        while (end > from && text[end - 1].isSpace())
            --end;
        if (const qint64 length = end - from; length > longWord)
            cost += length * length;
        from = at;
    }
    return cost;
}

LongParagraphs::LongParagraphs(QTextDocument* document)
    : QObject(document)
    , document_(document) {
    // Before the document lays the edit out, so that it does so in the mode wanted.
    connect(document_, &QTextDocument::contentsChange, this, &LongParagraphs::follow);
    follow(0, 0, document_->characterCount());
}

void LongParagraphs::expect(QStringView text) {
    // A paragraph break is a place where a line must break: the text's words are its paragraphs'.
    setBreakAnywhere(costOf(text) > anywhereAbove);
}

qint64 LongParagraphs::measure(QTextBlock block) {
    const QString text = block.text();
    const qint64 cost = costOf(text);
    block.setUserData(cost > 0 ? new BlockCost(cost) : nullptr);
    block.layout()->setCacheEnabled(text.size() > longParagraph);
    return cost;
}

void LongParagraphs::follow(int position, int removed, int added) {
    // The blocks the edit touched, and the one it ends at: a paragraph break typed splits one.
    qint64 was = 0;
    qint64 is = 0;
    for (QTextBlock block = document_->findBlock(position);
         block.isValid() && block.position() <= position + added; block = block.next()) {
        was += tavro::costOf(block);
        is += measure(block);
    }
    cost_ += is - was;
    if (removed > 0 && cost_ > 0) {
        // The blocks the edit took away are gone with their measure.
        cost_ = 0;
        for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
            cost_ += tavro::costOf(block);
    }
    if (!document_->isEmpty())
        setBreakAnywhere(cost_ > anywhereAbove);
}

void LongParagraphs::setBreakAnywhere(bool anywhere) {
    if (anywhere == anywhere_)
        return;
    anywhere_ = anywhere;
    QTextOption option = document_->defaultTextOption();
    if (anywhere)
        usual_ = option.wrapMode();
    option.setWrapMode(anywhere ? QTextOption::WrapAnywhere : usual_);
    document_->setDefaultTextOption(option);
}

} // namespace tavro
