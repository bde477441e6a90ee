#include "ui/WrappingLabel.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

using namespace tavro;

// Whatever a label holds (a peer's text running to megabytes, of words, line breaks, letters
// under many marks, direction controls and invisible characters), it lays out no more than its
// bound, no character longer than a few units and no half of a code point; and selecting all
// of what it shows copies all of the text.
RC_GTEST_PROP(WrappingLabelTest, LaysOutABoundedPartAndCopiesTheWhole, ()) {
    static const std::vector<QString> parts{
        QStringLiteral("Totals "),
        QStringLiteral("overlap "),
        QStringLiteral("\n"),
        QStringLiteral("\r\n"),
        QString::fromUtf8("\u00E9t\u00E9 "),
        QString::fromUtf8("\u0301"),
        QString::fromUtf8("\u202E"),
        QString::fromUtf8("\u2066"),
        QString::fromUtf8("\u200F"),
        QString::fromUtf8("\U000E0041"),
        QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
        QString::fromUtf8("\u30AB")};
    const auto pick = rc::gen::inRange<size_t>(0, parts.size());
    QString text;
    for (const size_t part : *rc::gen::container<std::vector<size_t>>(pick))
        text += parts[part];
    if (*rc::gen::inRange(0, 4) == 0) {
        const QString& run = parts[*pick];
        text.insert(text.size() / 2, run.repeated(int((1 << 20) / run.size())));
    }
    const qsizetype bound = *rc::gen::inRange<qsizetype>(1, 3000);

    WrappingLabel label(text, QFont(), Theme::textPrimary, nullptr);
    label.setShownLength(bound);
    const QString& shown = label.shownText();
    RC_ASSERT(shown.size() <= bound + 1);
    RC_ASSERT(label.isShortened() == (shown != text));
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, shown);
    for (qsizetype at = 0, next = characters.toNextBoundary(); next > 0;
         at = next, next = characters.toNextBoundary())
        RC_ASSERT(next - at <= WrappingLabel::maxCharacterLength);
    for (qsizetype at = 0; at < shown.size(); ++at)
        RC_ASSERT(shown[at].isHighSurrogate() ==
                  (at + 1 < shown.size() && shown[at + 1].isLowSurrogate()));
    RC_ASSERT(label.heightForWidth(240) > 0);
    label.selectAll();
    RC_ASSERT(label.selectedText() == text);
}
