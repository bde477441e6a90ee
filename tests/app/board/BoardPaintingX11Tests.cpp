/*
 * Paints a gallery of board pieces into one image at the primary screen's device pixel ratio, and
 * saves it as a PNG named for that ratio. The gallery holds a note card, a screenshot card and a
 * row, all drawn with the picture state set to missing. The only assertion is that the two cards
 * share a row.
 */
#include "board/BoardLayout.h"
#include "board/BoardPainting.h"
#include "model/Time.h"
#include "ui/Theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tavro;

namespace {

// Builds a capture ten minutes old whose id comes from the note's first four characters; with
// image set, it gets an image path that nothing in this test writes.
Capture capture(const std::string& note, bool image) {
    Capture made;
    made.id = "c-" + note.substr(0, 4);
    made.note = note;
    made.createdAt = now() - 600;
    made.appName = "Firefox";
    if (image)
        made.imagePath = "2026/12/gone.png";
    return made;
}

} // namespace

// Pictures of the parts of cards and rows that are hard to see on a seeded board: a note card
// whose hidden lines must stay hidden, tag chips squeezed by a long group name, centred cards of
// one row, and a row whose screenshot is missing.
TEST(BoardPaintingGallery, CardsAndARowAsShown) {
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const CaptureGroup group{.id = "g", .name = "Checkout and payments", .colorHex = "#10B981"};
    const std::vector<std::string> tags{"responsive-layout", "safari-only", "third"};
    const CaptureCardContent note = cardContent(
        capture("Cart total wrong\nStep one: open the cart\nStep two: add a coupon\nStep three: "
                "remove it\nStep four: the total keeps the discount\nHidden line six",
                false),
        group, tags, 2, 0, std::nullopt, now());
    const CaptureCardContent shot = cardContent(capture("Header clipped", true), std::nullopt,
                                                {"ui"}, 0, 1, std::nullopt, now());
    const BoardLineMetrics metrics;
    // Wide enough for exactly two 260-point columns with 16 points of spacing and 48 of padding,
    // so both cards sit in one row.
    const CardGridLayout grid(2 * 260 + 16 + 48, {{false, true, 0}, {true, true, 100}}, metrics);

    // Sized in logical points and scaled by the ratio, so the saved file is in device pixels.
    QImage picture(QSize(1000, int(grid.contentHeight()) + 120) * ratio,
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    QPalette palette;
    picture.fill(Theme::canvas.resolved(palette));
    QPainter painter(&picture);
    BoardPaintInputs inputs{palette};
    // Every picture is drawn in the missing state, including the screenshot card's and the row's.
    inputs.picture.state = BoardPicture::State::missing;
    paintCard(painter, grid.cardRect(0), note, inputs);
    paintCard(painter, grid.cardRect(1), shot, inputs);
    const CaptureRowContent row =
        rowContent(capture("Header clipped", true), group, tags, 0, now());
    // The row is painted just below the grid's content.
    paintRow(painter, QRectF(24, grid.contentHeight(), 950, 58), row, inputs);
    painter.end();

    QDir().mkpath(QStringLiteral(TAVRO_SCREENSHOT_DIR));
    const QString file = QStringLiteral(TAVRO_SCREENSHOT_DIR) +
                         QStringLiteral("/board-painting-scale") + QString::number(ratio) +
                         QStringLiteral(".png");
    ASSERT_TRUE(picture.save(file));
    EXPECT_EQ(grid.cardRect(0).top(), grid.cardRect(1).top());
}
