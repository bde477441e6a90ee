// "Add screenshot" in a real note box, through the capture flow, the selection overlay and the
// desktop as the app builds them, over a window of another program, with no compositor.
#include "ExposePainter.h"
#include "FlowFakes.h"
#include "LibraryFixture.h"
#include "RecordingActions.h"
#include "XClient.h"

#include "capture/CaptureController.h"
#include "capture/RegionSelectionOverlay.h"
#include "compose/ComposePanel.h"
#include "compose/ComposeTexts.h"
#include "desktop/PermissionsService.h"
#include "desktop/X11FlowDesktop.h"
#include "values/Preferences.h"

#include "TempLibrary.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

using namespace std::chrono_literals;
using namespace tavro;
using namespace tavro::test;

namespace {

// Compared with pixels masked by 0xffffff, so their alpha is ignored.
constexpr std::uint32_t green = 0x00ff00;

// The capture flow as the app builds it, with the real X11 desktop, selection overlay and note box
// controller, and fakes for the editor, grabber and window context. Members are built in
// declaration order: the legacy settings before preferences, the probe before permissions, and
// flow last, over all the others.
struct AddScreenshotWorld {
    AddScreenshotWorld()
        : legacy(QString::fromStdString((settingsFolder.path() / "legacy.ini").string()),
                 QSettings::IniFormat)
        , preferences(std::make_unique<QSettings>(
                          QString::fromStdString((settingsFolder.path() / "tavro.ini").string()),
                          QSettings::IniFormat),
                      legacy)
        , permissions(probe)
        , flow(*f.library, preferences, permissions, actions,
               {overlay, compose, editor, grabber, context, desktop, timer}) {}
    // Abandons the overlay before the members it uses are destroyed.
    ~AddScreenshotWorld() { overlay.abandon(); }

    LibraryFixture f;
    TempFolder settingsFolder;
    QSettings legacy;
    Preferences preferences;
    FakeProbe probe;
    PermissionsService permissions;
    RecordingActions actions;
    X11FlowDesktop desktop;
    RegionSelectionOverlay overlay{desktop};
    ComposePanelController compose{f.thumbnails, desktop, [] {
                                       return std::nullopt;
                                   }};
    FakeEditor editor;
    FakeGrabber grabber;
    FakeContext context;
    EventLoopTimer timer;
    CaptureController flow;
};

} // namespace

namespace tavro {
// Lets gtest print a DepartureEnd by name in failure messages; the names follow the enum's values
// in order.
void PrintTo(DepartureEnd end, std::ostream* out) {
    const char* names[] = {"drawn", "fixedTime", "cap", "notShown"};
    *out << names[int(end)];
}
} // namespace tavro

// The screen freezes once the window the box uncovered has drawn there again, long before the
// longest wait, whether that window then sits still or goes on drawing.
TEST(AddScreenshotTest, TheFrozenFrameShowsWhatTheNoteBoxCovered) {
    struct Case {
        const char* name;
        std::chrono::milliseconds redrawEvery;
    };
    const Case cases[] = {{"still", 0ms}, {"redrawing all the time", 5ms}};
    QScreen* screen = QGuiApplication::primaryScreen();
    // The whole screen in device pixels, its logical size times the device pixel ratio.
    const QRect device(QPoint(0, 0), screen->geometry().size() * screen->devicePixelRatio());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExposePainter painter(device, green, 0ms, c.redrawEvery);
        XClient x;
        // The other program's green must be on screen before the flow starts.
        ASSERT_TRUE(QTest::qWaitFor([&] { return x.pixel(10, 10) == green; }, 5000));
        AddScreenshotWorld w;
        ASSERT_TRUE(w.flow.request(FlowRequest::note()));
        ComposePanel* box = w.compose.panel();
        ASSERT_TRUE(box);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        const QRectF boxRect(box->frameGeometry());
        // The box's centre in device pixels, where XClient reads; once that pixel is no longer
        // green, the box has been drawn over the painter's window.
        const QPoint middle = (boxRect.center() * screen->devicePixelRatio()).toPoint();
        ASSERT_TRUE(QTest::qWaitFor([&] { return x.pixel(middle.x(), middle.y()) != green; }));
        QAbstractButton* add = nullptr;
        // Finds the add button by its accessible name.
        for (auto* button : box->findChildren<QAbstractButton*>())
            if (button->accessibleName() == ComposeTexts::addScreenshot())
                add = button;
        ASSERT_TRUE(add);

        add->click();
        ASSERT_FALSE(w.compose.hasPanel());
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.desktop.lastDepartureEnd().has_value(); }));
        // The wait after the box left must end on the uncovered window's redraw, reported as
        // drawn.
        EXPECT_EQ(w.desktop.lastDepartureEnd(), DepartureEnd::drawn);
        const auto shot = w.overlay.frozenShot(boxRect);
        ASSERT_TRUE(shot);
        int other = 0;
        // Every pixel of the frozen shot under the box's old rectangle must be the painter's
        // green.
        for (int y = 0; y < shot->image.height(); ++y)
            for (int x = 0; x < shot->image.width(); ++x)
                other += (shot->image.pixel(x, y) & 0xffffff) != green;
        EXPECT_EQ(other, 0) << "of " << shot->image.width() << "x" << shot->image.height();
    }
}
