#include "ui/LongParagraphs.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace tavro {

namespace {

// A block's user state: whether it holds a word longer than LongParagraphs::longRun.
constexpr int holdsLongRun = 1;
constexpr int holdsNoLongRun = 0;

} // namespace

qsizetype longestUnbrokenRun(QStringView text) {
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype longest = 0;
    qsizetype from = 0;
    for (qsizetype at = lines.toNextBoundary(); at != -1; at = lines.toNextBoundary()) {
        // The spaces a word ends with hang past the line's end.
        qsizetype end = at;
        while (end > from && text[end - 1].isSpace())
            --end;
        longest = std::max(longest, end - from);
        from = at;
    }
    return longest;
}

LongParagraphs::LongParagraphs(QTextDocument* document)
    : QObject(document)
    , document_(document) {
    // Before the document lays the edit out, so that it does so in the mode wanted.
    connect(document_, &QTextDocument::contentsChange, this, &LongParagraphs::follow);
    follow(0, 0, document_->characterCount());
}

void LongParagraphs::expect(QStringView text) {
    // A paragraph break is a place where a line must break.
    setBreakAnywhere(text.size() > longRun && longestUnbrokenRun(text) > longRun);
}

bool LongParagraphs::measure(QTextBlock block) {
    const bool longBlock = block.length() > longRun;
    // A word is never longer than its paragraph.
    const bool holds = longBlock && longestUnbrokenRun(block.text()) > longRun;
    block.setUserState(holds ? holdsLongRun : holdsNoLongRun);
    block.layout()->setCacheEnabled(longBlock);
    return holds;
}

void LongParagraphs::follow(int position, int, int added) {
    bool found = false;
    // The blocks the edit touched, and the one it ends at: a paragraph break typed splits one.
    for (QTextBlock block = document_->findBlock(position);
         block.isValid() && block.position() <= position + added; block = block.next())
        found = measure(block) || found;
    if (found || !anywhere_) {
        setBreakAnywhere(found);
        return;
    }
    if (document_->isEmpty())
        return;
    // The word may have gone, or stand in a paragraph the edit left alone.
    for (QTextBlock other = document_->begin(); !found && other.isValid(); other = other.next())
        found = other.userState() == holdsLongRun;
    setBreakAnywhere(found);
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
