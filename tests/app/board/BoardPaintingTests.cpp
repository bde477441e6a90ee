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
    const double width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("alpha beta gamma"));
    const auto wrapped = wrappedTextLines(words, font, width, 2);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[0], QStringLiteral("alpha beta gamma"));
    EXPECT_TRUE(wrapped[1].endsWith(more));
}

// A row's title keeps its place and its least width beside a long group name, many tags, or both,
// and nothing is painted outside the row.
TEST(RowPainting, ALongGroupOrManyTagsLeaveTheTitleInPlace) {
    Capture shot;
    shot.id = "c1";
    shot.note = "Typo";
    shot.createdAt = now() - 600;
    const CaptureGroup group{.id = "g", .name = std::string(499, 'w'), .colorHex = "#10B981"};
    const std::vector<std::string> tags(12, "responsive-layout");
    const QPalette palette;
    const QColor canvas = Theme::canvas.resolved(palette);
    const auto paint = [&](double width, const std::optional<CaptureGroup>& in,
                           const std::vector<std::string>& tagged) {
        QImage picture(int(width) + 80, 80, QImage::Format_ARGB32_Premultiplied);
        picture.fill(canvas);
        QPainter painter(&picture);
        paintRow(painter, QRectF(40, 10, width, 58), rowContent(shot, in, tagged, 0, now()),
                 BoardPaintInputs{palette});
        return picture;
    };
    const struct {
        const char* name;
        bool group;
        bool tags;
    } cases[] = {{"a long group", true, false}, {"many tags", false, true}, {"both", true, true}};
    for (const double width : {950.0, 600.0, 480.0}) {
        const QImage plain = paint(width, std::nullopt, {});
        const QRectF row(40, 10, width, 58);
        const double left = rowThumbnailFrame(row).right() + 12;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(width)));
            const QImage full = paint(width, c.group ? std::optional(group) : std::nullopt,
                                      c.tags ? tags : std::vector<std::string>{});
            EXPECT_EQ(full.copy(QRect(int(left), 10, int(RowListLayout::leastTextWidth), 58)),
                      plain.copy(QRect(int(left), 10, int(RowListLayout::leastTextWidth), 58)));
            for (const int x : {0, 39, int(width) + 41, int(width) + 79})
                for (int y = 0; y < 80; y += 5)
                    EXPECT_EQ(full.pixelColor(x, y), canvas) << x << "," << y;
        }
    }
}
