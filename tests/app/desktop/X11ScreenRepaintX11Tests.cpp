/*
 * Checks that afterWindowsLeave calls back only once the program under a hidden window has drawn
 * its area again. An ExposePainter fills a device-pixel rectangle with white, and a red widget
 * covers part of it. The widget is hidden, and the callback samples the X screen under where the
 * cover was; it must see white, and the painter must have painted again.
 */
#include "desktop/X11FlowDesktop.h"

#include "ExposePainter.h"
#include "SolidWindow.h"
#include "XClient.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace tavro;
using tavro::test::XClient;

namespace {

constexpr std::uint32_t white = 0xffffff, red = 0xff0000;

} // namespace

TEST(X11ScreenRepaintTest, AHiddenWindowHasLeftOnceTheProgramUnderItHasDrawnAgain) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen->devicePixelRatio();
    const QRect device(40, 40, 400, 300);
    test::ExposePainter painter(device, white, std::chrono::milliseconds(120));
    XClient x;
    // Before the cover appears, the sampled point must already show the painter's white.
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.pixel(200, 200) == white; }, 5000));

    QWidget cover;
    // QWidget geometry is in logical pixels while the painter and XClient work in device pixels,
    // so the rectangle is divided by the scale. Example: at scale 2 the cover becomes (50,50)
    // sized 100x75, which still covers device point (200,200).
    test::showSolid(cover, QRect(QPoint(100, 100) / scale, QSize(200, 150) / scale), Qt::red);
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.pixel(200, 200) == red; }, 5000));
    const int paintsBefore = painter.paints;

    cover.hide();
    X11FlowDesktop desktop;
    QObject context;
    std::optional<std::uint32_t> seen;
    // The callback samples the same device point the cover hid. It is tied to `context` and to the
    // cover's native window id.
    desktop.afterWindowsLeave({std::uint32_t(cover.winId())}, 3000, &context,
                              [&] { seen = x.pixel(200, 200); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.has_value(); }, 5000));
    EXPECT_EQ(*seen, white) << std::hex << *seen;
    // A later paint shows that the white came from a fresh expose, not from pixels left over from
    // before.
    EXPECT_GT(painter.paints, paintsBefore);
}
