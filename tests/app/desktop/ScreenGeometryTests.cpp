#include "desktop/ScreenGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tavro;

TEST(ScreenGeometry, CropRectRoundsTheCornerDownAndTheSizeToNearest) {
    struct Case {
        QRectF selection;
        QRectF frame;
        double scale;
        QSize image;
        std::optional<QRect> crop;
    };
    const QSize retina(2880, 2000);
    const Case cases[] = {
        // 100.3 from the left and 241.1 from the bottom of a 1000-point-high 2x display.
        {{100.3, 1000 - 241.1, 50.5, 40.5},
         {0, 0, 1440, 1000},
         2,
         retina,
         QRect(200, 1517, 101, 81)},
        {{10.25, 20.75, 3.25, 5.75}, {0, 0, 100, 100}, 1, {100, 100}, QRect(10, 20, 3, 6)},
        {{1930, 110, 40, 30}, {1920, 100, 800, 600}, 1.5, {1200, 900}, QRect(15, 15, 60, 45)},
        // Cut to the image where the selection spills over its edge.
        {{1400, 950, 100, 100}, {0, 0, 1440, 1000}, 2, retina, QRect(2800, 1900, 80, 100)},
        {{-20, -20, 30, 30}, {0, 0, 1440, 1000}, 1, {1440, 1000}, QRect(0, 0, 10, 10)},
        // Nothing left of it.
        {{3000, 3000, 50, 50}, {0, 0, 1440, 1000}, 2, retina, std::nullopt},
        {{1440.2, 0, 10, 10}, {0, 0, 1440, 1000}, 1, {1440, 1000}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenGeometry::cropRect(c.selection, c.frame, c.scale, c.image), c.crop)
            << c.selection.x() << "," << c.selection.y();
}

TEST(ScreenGeometry, ScreenHoldingMostOfASelection) {
    const std::vector<QRectF> frames{{0, 0, 1000, 800}, {1000, 0, 1000, 800}, {0, 800, 1000, 800}};
    struct Case {
        QRectF rect;
        std::optional<size_t> screen;
    };
    const Case cases[] = {
        {{100, 100, 50, 50}, 0}, {{980, 100, 50, 50}, 1}, // 30 of 50 points on the second
        {{975, 100, 50, 50}, 0},                          // equal halves: the first wins
        {{1000, 100, 0, 50}, 0}, // touches both edges with no area: the first
        {{2000, 0, 30, 30}, 1},  // touching the right edge only
        {{100, 790, 50, 50}, 2}, {{5000, 5000, 10, 10}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenGeometry::screenHoldingMostOf(c.rect, frames), c.screen)
            << c.rect.x() << "," << c.rect.y();

    EXPECT_EQ(ScreenGeometry::screenContaining({1500, 10}, frames), 1u);
    EXPECT_EQ(ScreenGeometry::screenContaining({1000, 799}, frames), 1u) << "edges are half-open";
    EXPECT_EQ(ScreenGeometry::screenContaining({-1, 0}, frames), std::nullopt);
}

// Qt reports pointer positions rounded to whole logical pixels; refined with the events' own
// device pixels, a drag crops exactly the device pixels it spans, at any scale and on any screen.
TEST(ScreenGeometry, ADragCropsTheDevicePixelsItSpans) {
    struct Case {
        const char* name;
        QRectF frame;
        double scale;
        QPointF pressed; // on the root window, in device pixels
        QPointF released;
        QRect crop;
    };
    const Case cases[] = {
        {"scale 1", {0, 0, 1280, 800}, 1, {99, 49}, {160, 90}, {99, 49, 61, 41}},
        {"scale 2, odd corner", {0, 0, 640, 400}, 2, {199, 99}, {260, 140}, {199, 99, 61, 41}},
        {"scale 2, odd both", {0, 0, 640, 400}, 2, {201, 101}, {263, 143}, {201, 101, 62, 42}},
        {"scale 2, dragged up and left",
         {0, 0, 640, 400},
         2,
         {263, 143},
         {201, 101},
         {201, 101, 62, 42}},
        {"scale 2, second screen",
         {1280, 0, 640, 400},
         2,
         {1479, 99},
         {1540, 140},
         {199, 99, 61, 41}},
        {"scale 1.5", {0, 0, 800, 500}, 1.5, {301, 151}, {450, 299}, {301, 151, 149, 148}},
        {"scale 1.75", {0, 0, 640, 400}, 1.75, {61, 115}, {230, 237}, {61, 115, 169, 122}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refined = [&](const QPointF& device) {
            const QPointF exact = ScreenGeometry::fromDevicePixels(device, c.frame, c.scale);
            const QPointF reported(std::round(exact.x()), std::round(exact.y()));
            return ScreenGeometry::refinedPoint(reported, device, c.frame, c.scale);
        };
        const auto from = refined(c.pressed);
        const auto to = refined(c.released);
        ASSERT_TRUE(from && to);
        const QSize image = (c.frame.size() * c.scale).toSize();
        EXPECT_EQ(
            ScreenGeometry::cropRect(QRectF(*from, *to).normalized(), c.frame, c.scale, image),
            c.crop);
    }
    // A position noted for another event, a logical pixel or more away, is not this one's.
    EXPECT_EQ(ScreenGeometry::refinedPoint({100, 50}, {203, 99}, {0, 0, 640, 400}, 2),
              std::nullopt);
    EXPECT_EQ(ScreenGeometry::refinedPoint({100, 50}, {199, 99}, {0, 0, 640, 400}, 2),
              QPointF(99.5, 49.5));
}
