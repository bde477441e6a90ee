/*
 * Shows the note box in the states a person meets, saves pictures of them to the screenshot
 * folder, and checks what those pictures must hold. Each test builds a ComposeFixture, presents a
 * capture through its controller, then waits until the window is exposed and its thumbnails have
 * loaded. The menu test steps through a group list with the keyboard and checks that each item
 * stays inside the menu and that cut names keep their full text. The window test reads the box's X
 * properties over the application's own xcb connection. It then lays the box over a white
 * backdrop, with and without a compositor.
 */
#include "ComposeFixture.h"

#include "compose/ComposeControls.h"
#include "compose/ComposeHeader.h"
#include "compose/ComposeView.h"

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include "ViewPicture.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace tavro;
using namespace tavro::test;

namespace {

void save(QWidget& widget, const QString& name) {
    test::savePicture(widget, name);
}

CaptureGroup group(const std::string& id, const std::string& name, const std::string& color) {
    CaptureGroup made;
    made.id = id;
    made.name = name;
    made.colorHex = color;
    return made;
}

} // namespace

TEST(ComposeGallery, TheNoteBoxAsShown) {
    ComposeFixture fixture;
    fixture.defaultGroup = "g2";
    PendingCapture pending = fixture.pending(3);
    // A single empty shape is enough to give the second screenshot an annotation.
    pending.images[1].annotation.shapes.push_back({});
    pending.draft.note = "The sign-in button overlaps the footer";
    pending.draft.tagText = "ui, Login";
    pending.draft.priority = CapturePriority::high;
    const std::vector<CaptureGroup> groups{group("g1", "Backlog", "#F59E0B"),
                                           group("g2", "Checkout", "#10B981")};
    // groups is sorted neither by id nor by name here; defaultGroup "g2" is what the controller's
    // lambda returns.
    fixture.controller.present(pending, groups, fixture.callbacks());
    ComposePanel* panel = fixture.controller.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // The thumbnails arrive from the loader's pool.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.loader.cache().count() >= 3; }, 5000));
    save(*panel, QStringLiteral("note-box"));

    QMenu* menu = panel->view()->groupMenu();
    // Emitting aboutToShow fills the menu without popping it up; its last action starts naming a
    // new group.
    emit menu->aboutToShow();
    menu->actions().last()->trigger();
    QTest::keyClicks(panel->view()->newGroupField()->lineEdit(), QStringLiteral("Onboard"));
    save(*panel, QStringLiteral("note-box-new-group"));

    // Presenting again replaces the box, so the panel pointer is fetched once more.
    fixture.controller.present(fixture.pending(0), groups, fixture.callbacks());
    panel = fixture.controller.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    (void)QTest::qWaitFor([&] { return panel->height() < 400; }, 2000);
    EXPECT_LT(panel->height(), 400) << "a note-only box is shorter";
    save(*panel, QStringLiteral("note-box-text-only"));
    fixture.controller.dismiss();
}

// "New group…" too scrolls into view; a cut name is whole in its tooltip and for screen readers.
TEST(ComposeGallery, TheGroupMenuKeepsToTheScreenWithLongNamesCutAsThePillCutsThem) {
    // Far wider than GroupPill::nameWidthLimit, so the menu must cut it.
    const QString longName(499, u'W');
    // 200 groups with and without a long name make the menu taller than the screen; 3 groups with
    // a long name check the cut on its own.
    for (const auto& [count, oneLong] : {std::pair{200, true}, {200, false}, {3, true}}) {
        SCOPED_TRACE(std::to_string(count) + (oneLong ? " with a long name" : ""));
        ComposeFixture fixture;
        std::vector<CaptureGroup> groups;
        // Names run "Group 1000" to "Group 1199", all four digits, so they sort in index order.
        // The long name at index 1 is all W and sorts after every "Group".
        for (int i = 0; i < count; ++i)
            groups.push_back(group("g" + std::to_string(i),
                                   oneLong && i == 1 ? toStdString(longName)
                                                     : "Group " + std::to_string(1000 + i),
                                   "#10B981"));
        fixture.controller.present(fixture.pending(1), groups, fixture.callbacks());
        GroupPill* pill = fixture.controller.panel()->view()->groupPill();
        QMenu* menu = fixture.controller.panel()->view()->groupMenu();
        menu->popup(pill->mapToGlobal(pill->rect().bottomLeft()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // The actions are "No group", a divider, the groups, a divider and "New group…", so count
        // plus 2 presses of Up reach every selectable item and end at the top.
        for (int step = 0; step < count + 2; ++step) { // up from "New group…" to the top
            QTest::keyClick(menu, Qt::Key_Up);
            EXPECT_TRUE(menu->rect().contains(menu->actionGeometry(menu->activeAction()))) << step;
        }
        // The two actions after the last group are the divider and "New group…".
        const int last = int(menu->actions().size()) - 3;
        const QAction* named = menu->actions()[last]; // the long name, sorted last
        EXPECT_EQ(named->toolTip() == longName, oneLong);
        // One pixel of slack allows for rounding in the measured advance.
        EXPECT_LE(QFontMetricsF(menu->font()).horizontalAdvance(named->text()),
                  GroupPill::nameWidthLimit + 1);
        // The accessible child at the action's own index must carry the whole long name, or the
        // shown text when nothing was cut.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(menu)->child(last)->text(QAccessible::Name),
                  oneLong ? longName : named->text());
        menu->close();
        fixture.controller.dismiss();
    }
}

namespace {

// Reads a property of 32-bit items, asking for at most 64 of them. An unknown atom, no reply or
// another format all give an empty list. xcb replies are malloc'd, hence std::free as the deleter.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, const char* name,
                                     xcb_atom_t type) {
    auto atomCookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, atomCookie, nullptr), &std::free);
    if (!atom)
        return {};
    auto cookie = xcb_get_property(c, 0, window, atom->atom, type, 0, 64);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes for this call, so dividing by 4 gives the item count.
    return std::vector<std::uint32_t>(values,
                                      values + xcb_get_property_value_length(reply.get()) / 4);
}

// only_if_exists is 0, so the atom is interned even if nobody has used it; a failed reply gives
// XCB_ATOM_NONE.
xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

TEST(ComposeGallery, TheBoxIsOnEveryDesktopAndKeepsItsEdgeOverAWhiteWindow) {
    ComposeFixture fixture;
    PendingCapture pending = fixture.pending(3);
    // One screenshot whose file has gone shows the shared missing-image notice in the strip.
    pending.images[2].written.relativePath = "2026/12/gone.png";
    pending.draft.note = "The sign-in button overlaps the footer";
    const std::vector<CaptureGroup> groups{group(
        "g1", "Checkout and payment flow regressions found in the spring release", "#F59E0B")};
    pending.draft.groupID = "g1";
    pending.draft.groupChosen = true;
    fixture.controller.present(pending, groups, fixture.callbacks());
    ComposePanel* panel = fixture.controller.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));

    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* c = x11->connection();
    const auto window = xcb_window_t(panel->winId());
    const auto states = cardinals(c, window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    EXPECT_NE(std::find(states.begin(), states.end(), atomNamed(c, "_NET_WM_STATE_STICKY")),
              states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), atomNamed(c, "_NET_WM_STATE_ABOVE")),
              states.end())
        << "Qt's own states stay beside it";
    // In EWMH, 0xFFFFFFFF as _NET_WM_DESKTOP puts a window on all desktops.
    EXPECT_EQ(cardinals(c, window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL),
              std::vector<std::uint32_t>{0xFFFFFFFF});

    // No timeout is given, so QTest's default applies.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto& tiles = panel->view()->strip()->tiles();
        return std::all_of(tiles.begin(), tiles.end(), [](StripTile* t) { return t->isLoaded(); });
    }));
    // Over a white window, as a person would see it.
    const double ratio = panel->devicePixelRatioF();
    // The backdrop is the panel plus its shadow margin on both sides and 40 more pixels each way,
    // in device pixels. For a 400 by 300 panel with margin m at ratio 2, that is (480 + 2m) by
    // (380 + 2m) logical pixels.
    QPixmap backdrop((panel->size() + QSize(2 * ComposePanel::shadowMargin + 80,
                                            2 * ComposePanel::shadowMargin + 80)) *
                     ratio);
    backdrop.setDevicePixelRatio(ratio);
    backdrop.fill(Qt::white);
    // The controller's box goes first, so only the standalone panels below are on screen.
    fixture.controller.dismiss();
    for (bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without one");
        // A fresh view per case, handed to a panel whose compositing is forced by the case rather
        // than read from the display.
        auto* view = new ComposeView(pending, groups, std::nullopt, fixture.loader, {});
        ComposePanel shown(view, composited, fixture.desktop);
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto& tiles = view->strip()->tiles();
            return std::all_of(tiles.begin(), tiles.end(),
                               [](StripTile* t) { return t->isLoaded(); });
        }));
        // The window as the screen shows it (its shape, or its own transparency), laid over the
        // white window.
        const QPixmap layer = shown.grab();
        // Copied so each case starts from plain white.
        QPixmap picture = backdrop.copy();
        QPainter painter(&picture);
        // 40 is half the 80 added to the backdrop, so the window sits centred with white all
        // round.
        painter.translate(40, 40);
        // Without a compositor the screen shows only what the window's shape mask covers; with
        // one, the grab's own alpha decides.
        if (!composited)
            painter.setClipRegion(shown.mask());
        painter.drawPixmap(QPoint(0, 0), layer);
        painter.end();
        const QString name = composited ? QStringLiteral("note-box-edge-composited")
                                        : QStringLiteral("note-box-edge");
        QDir().mkpath(QStringLiteral(TAVRO_SCREENSHOT_DIR));
        ASSERT_TRUE(picture.save(
            QStringLiteral(TAVRO_SCREENSHOT_DIR) + u'/' + name + QStringLiteral("-scale") +
            QString::number(picture.devicePixelRatio()) + QStringLiteral(".png")));
        // The border shows at the middle of the box's left edge, where white meets white.
        const QImage image = picture.toImage();
        // The box's left edge at its vertical middle, moved by the 40-pixel offset and scaled to
        // device pixels.
        const QPoint edge =
            ((QPointF(40, 40) + QPointF(shown.boxRect().left(), shown.boxRect().center().y())) *
             ratio)
                .toPoint();
        // Lightness under 240 means something darker than the white on either side is drawn there.
        EXPECT_LT(image.pixelColor(edge).lightness(), 240);
        if (composited) {
            // One logical pixel in from the box's top-left corner; if the corner is rounded off,
            // the white backdrop shows through.
            const QPoint corner =
                ((QPointF(40, 40) + QPointF(shown.boxRect().topLeft()) + QPointF(1, 1)) * ratio)
                    .toPoint();
            EXPECT_GT(image.pixelColor(corner).lightness(), 200) << "the corner is cut away";
        }
    }
}
