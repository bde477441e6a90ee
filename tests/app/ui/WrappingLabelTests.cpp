#include "ui/WrappingLabel.h"

#include <QImage>
#include <QTextBoundaryFinder>

#include <array>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

using namespace tavro;

// Whatever a label holds (a peer's text of megabytes: words, line breaks, letters under many
// marks, direction controls, invisible characters), it lays out no more than its bound, no
// character longer than a few units and no half of a code point; selecting all it shows copies
// all of the text.
RC_GTEST_PROP(WrappingLabelTest, LaysOutABoundedPartAndCopiesTheWhole, ()) {
    static const QStringList parts =
        QString::fromUtf8("Totals |over |\n|\r\n|\u00E9t\u00E9 |\u0301|"
                          "\u202E|\u2066|\u200F|\U000E0041|\u30AB|"
                          "\U0001F468\u200D\U0001F469")
            .split(u'|');
    const auto pick = rc::gen::inRange<qsizetype>(0, parts.size());
    QString text;
    for (const qsizetype part : *rc::gen::container<std::vector<qsizetype>>(pick))
        text += parts[part];
    if (*rc::gen::inRange(0, 4) == 0) {
        // Between two code points: a text from UTF-8 never holds half of one.
        const qsizetype middle =
            text.size() / 2 - (text.size() > 1 && text[text.size() / 2].isLowSurrogate());
        text.insert(middle, parts[*pick].repeated(int((1 << 20) / parts[*pick].size())));
    }
    WrappingLabel label(text, QFont(), Theme::textPrimary, nullptr);
    const qsizetype bound = *rc::gen::inRange<qsizetype>(1, 3000);
    label.setShownLength(bound);
    const QString& shown = label.shownText();
    RC_ASSERT(label.isShortened() == (shown != text));
    RC_ASSERT(shown.size() <= bound + 1);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, shown);
    for (qsizetype at = 0, next = characters.toNextBoundary(); next > 0;
         at = next, next = characters.toNextBoundary())
        RC_ASSERT(next - at <= WrappingLabel::maxCharacterLength);
    for (qsizetype at = 0; at < shown.size(); ++at)
        RC_ASSERT(!shown[at].isHighSurrogate() ||
                  (at + 1 < shown.size() && shown[at + 1].isLowSurrogate()));
    RC_ASSERT(label.heightForWidth(240) > 0);
    label.selectAll();
    RC_ASSERT(label.selectedText() == text);
}

// Marks piled on a letter reach far past its line; each line is drawn in its own band.
TEST(WrappingLabelTest, EachLineDrawsOnlyInItsOwnBand) {
    const QString above(31, QChar(0x0301)), below(31, QChar(0x0316)), a(1, u'a'), n(1, u'\n');
    const std::pair<QString, std::array<bool, 3>> cases[] = {
        {n + n + a + above, {false, false, true}},
        {a + below + n + n, {true, false, false}},
        {QString::fromUtf8("Totals\nover\nthe button"), {true, true, true}},
    };
    for (const auto& [text, inked] : cases) {
        WrappingLabel label(text, QFont(), Theme::textPrimary, nullptr);
        label.resize(200, label.heightForWidth(200));
        QImage image(label.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        std::array<bool, 3> seen{};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                seen.at(size_t(y * 3 / image.height())) |= qAlpha(image.pixel(x, y)) > 0;
        EXPECT_EQ(seen, inked) << text.toStdString();
    }
}
