/*
 * Checks how card text is broken into lines, and that a long group name and many tags leave a
 * row's title area and the pixels beside the row unchanged. wrappedTextLines is compared line by
 * line for a theme font and width. paintRow is run into two equal images, one plain and one
 * crowded, and regions of the two are compared pixel for pixel.
 */
#include "board/BoardLayout.h"
#include "board/BoardPainting.h"
#include "board/CaptureCardContent.h"
#include "model/Time.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using namespace tavro;

TEST(WrappedTextLines, KeepTheNotesOwnLinesAndHideWhatIsPastTheLimit) {
    // U+2026, the horizontal ellipsis, marks hidden text at the end of the last kept line.
    const QString more = QString(QChar(0x2026));
    struct Case {
        const char* name;
        QString text;
        int maxLines;
        std::vector<QString> lines;
    };
    const Case cases[] = {
        {"one short line", QStringLiteral("Typo"), 4, {QStringLiteral("Typo")}},
        {"the note's lines stay lines",
         QStringLiteral("Steps:\nopen settings\r\nclick save"),
         4,
         {QStringLiteral("Steps:"), QStringLiteral("open settings"), QStringLiteral("click save")}},
        {"lines past the limit are hidden, not joined",
         QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"),
         4,
         {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
          QStringLiteral("four") + more}},
        {"blank lines after the limit count as nothing",
         QStringLiteral("one\ntwo\n\n  \n"),
         2,
         {QStringLiteral("one"), QStringLiteral("two")}},
    };
    const QFont font = Theme::Font::callout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrappedTextLines(c.text, font, 400, c.maxLines), c.lines);
    }

    // A long line still wraps at the width, the last line cut with an ellipsis.
    const QString words =
        QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa");
    // The width of exactly the first three words, so the first line breaks after gamma.
    const double width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("alpha beta gamma"));
    const auto wrapped = wrappedTextLines(words, font, width, 2);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[0], QStringLiteral("alpha beta gamma"));
    EXPECT_TRUE(wrapped[1].endsWith(more));
}

// A row's title keeps its least width beside a long group name and many tags, and nothing is
// painted outside the row.
TEST(RowPainting, ALongGroupAndManyTagsLeaveTheTitleInPlace) {
    Capture shot{.id = "c1", .createdAt = now(), .note = "Typo"};
    // A 499-character group name, far wider than either row width.
    const CaptureGroup group{.id = "g", .name = std::string(499, 'w'), .colorHex = "#10B981"};
    const QColor canvas = Theme::canvas.resolved(QPalette());
    for (const double width : {950.0, 480.0}) {
        QImage plain, full;
        // plain gets no group and no tags, full gets the long group and twelve tags; everything
        // else is the same.
        for (QImage* picture : {&plain, &full}) {
            *picture = QImage(int(width) + 80, 80, QImage::Format_ARGB32_Premultiplied);
            picture->fill(canvas);
            QPainter painter(picture);
            const bool busy = picture == &full;
            paintRow(painter, QRectF(40, 10, width, 58),
                     rowContent(shot, busy ? std::optional(group) : std::nullopt,
                                std::vector<std::string>(busy ? 12 : 0, "responsive"), 0, now()),
                     BoardPaintInputs{QPalette()});
        }
        // The title's least-width band starts 12 points past the thumbnail frame and has to paint
        // the same in both pictures.
        const QRect title(int(rowThumbnailFrame(QRectF(40, 10, width, 58)).right()) + 12, 10,
                          int(RowListLayout::leastTextWidth), 58);
        EXPECT_EQ(full.copy(title), plain.copy(title)) << width;
        // The row spans 40 to 40+width, so these pixel columns lie just outside it.
        for (const int x : {39, int(width) + 41})
            EXPECT_EQ(full.copy(x, 0, 1, 80), plain.copy(x, 0, 1, 80)) << width;
    }
}
