/*
 * Builds pictures of the app's shared widgets, the status-item menu and the main menu bar on an
 * X11 display, and saves each one through test::savePicture so its look can be checked by eye. The
 * first test fills one window with rows of widgets: status pills on a plain background and on a
 * coloured one, badges, buttons, avatars, relative times, and two shortcut recorders backed by
 * Preferences kept in a temporary folder. It drives one recorder into a recorded sequence before
 * taking the picture. The same RecordingActions then feed a StatusItem and the main menu, and each
 * menu is popped up, waited on until exposed, saved and hidden in turn. A second test checks that
 * the About box is at least as wide as its bold title plus aboutTitleBarRoom.
 */
#include "app/MainMenu.h"
#include "app/StatusItem.h"
#include "capture/HotkeyRecorderView.h"
#include "desktop/X11FlowDesktop.h"
#include "sync/SyncProtocol.h"
#include "ui/AppIconView.h"
#include "ui/AssigneeMenu.h"
#include "ui/Badges.h"
#include "ui/Buttons.h"
#include "ui/Labels.h"
#include "ui/PersonAvatar.h"
#include "ui/RelativeTime.h"
#include "values/Preferences.h"
#include "values/Utf8.h"

#include "RecordingActions.h"
#include "TempLibrary.h"
#include "ViewPicture.h"

#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tavro;

namespace {

// Every picture in this file goes through this one helper, and name becomes the saved picture's
// name.
void save(QWidget& widget, const QString& name) {
    test::savePicture(widget, name);
}

// Adds a caption and a horizontal line with 8-pixel spacing under it, then returns the line. The
// column's layout takes both, so callers only add widgets to the returned line and finish it with
// a stretch.
QHBoxLayout* row(QVBoxLayout* column, const QString& caption) {
    column->addWidget(new SectionLabel(caption));
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    column->addLayout(line);
    return line;
}

// Sets the Window role of the palette from a packed rgb value through colorFromRGB. Setting
// autoFillBackground is required, because without it a plain QWidget does not paint its palette's
// window colour.
void paint(QWidget* widget, std::uint32_t rgb) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colorFromRGB(rgb));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

TEST(ViewGallery, SharedViewsRecorderAndMenusAsShown) {
    test::TempFolder folder;
    // Both settings files sit in the temporary folder, so the test never touches the user's real
    // preferences. legacy is declared before preferences, so it is destroyed after it.
    QSettings legacy(toQString((folder.path() / "legacy.conf").string()), QSettings::IniFormat);
    Preferences preferences(
        std::make_unique<QSettings>(toQString((folder.path() / "current.conf").string()),
                                    QSettings::IniFormat),
        legacy);
    // Stores a full-screen binding before the recorder below is built on that key, so that
    // recorder starts from this stored value.
    preferences.setBinding(PreferenceKey::fullScreenHotkey,
                           HotkeyBinding{std::nullopt, ModifierSet::command, 1});

    QWidget gallery;
    paint(&gallery, Theme::surface.light);
    auto* column = new QVBoxLayout(&gallery);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(6);

    auto* pills = row(column, QStringLiteral("Status pills"));
    // Each status is shown twice, with the second argument false and then true, so both variants
    // sit side by side in one row.
    for (auto status : allCases<CaptureStatus>())
        pills->addWidget(new StatusPill(status, false, false));
    for (auto status : allCases<CaptureStatus>())
        pills->addWidget(new StatusPill(status, true, false));
    pills->addStretch();

    // A coloured strip stands in for a screenshot. Pills are built with their third argument true,
    // and badges with their second true, to show how they look over an image.
    auto* onImage = new QWidget;
    paint(onImage, 0x5B8DB8);
    auto* overImage = new QHBoxLayout(onImage);
    overImage->setContentsMargins(8, 8, 8, 8);
    for (auto status : allCases<CaptureStatus>())
        overImage->addWidget(new StatusPill(status, false, true));
    overImage->addWidget(new PriorityBadge(CapturePriority::high, true));
    overImage->addWidget(new PriorityBadge(CapturePriority::low, true));
    overImage->addStretch();
    column->addWidget(new SectionLabel(QStringLiteral("Over a screenshot")));
    column->addWidget(onImage);

    auto* badges = row(column, QStringLiteral("Priorities and tags"));
    for (auto priority : allCases<CapturePriority>())
        badges->addWidget(new PriorityBadge(priority, false));
    badges->addWidget(new TagChip(QStringLiteral("checkout")));
    // One chip is given an empty callback and one is given none, so both forms of TagChip appear
    // in the picture.
    badges->addWidget(new TagChip(QStringLiteral("regression"), [] {}));
    badges->addStretch();

    auto* buttons = row(column, QStringLiteral("Buttons, key hints, app icons"));
    buttons->addWidget(new PrimaryButton(QStringLiteral("Save")));
    buttons->addWidget(new PrimaryButton(QStringLiteral("Connect"), Theme::statusOpen));
    buttons->addWidget(new SecondaryButton(QStringLiteral("Cancel")));
    buttons->addWidget(new IconButton(Icon::xmark));
    buttons->addWidget(new KeyHint(QStringLiteral("Ctrl+↩")));
    // This key hint shows the text produced by the default region binding's displayString,
    // converted to a QString.
    buttons->addWidget(new KeyHint(toQString(HotkeyBinding::defaultRegion().displayString())));
    buttons->addWidget(new AppIconView(std::nullopt, 24));
    buttons->addStretch();

    auto* people = row(column, QStringLiteral("People and times"));
    const Person ada{"p-1", "Ada Lovelace"}, grace{"p-2", "Grace Hopper"},
        claude{"b-1", "Claude", {}, {}, "bot"};
    for (const auto& person : {ada, grace, claude})
        people->addWidget(new PersonAvatar(person, 24));
    // A missing person, and an AssigneeMenu with nobody selected, are shown next to the filled-in
    // versions.
    people->addWidget(new PersonAvatar(std::nullopt, 24));
    people->addWidget(new AssigneeMenu({ada, grace, claude}, ada, {}, false));
    people->addWidget(new AssigneeMenu({ada, grace, claude}, std::nullopt, {}, false));
    // Every label is measured against one fixed now. The ages cover 2 s, 42 s, 300 s (5 min), 7200
    // s (2 h), 259200 s (3 days) and 2592000 s (30 days), which spans seconds up to a month.
    const Seconds now = tavro::now();
    for (double age : {2.0, 42.0, 300.0, 7200.0, 259200.0, 2592000.0}) {
        auto* label = new QLabel(RelativeTime::string(now - age, now));
        label->setFont(Theme::Font::caption());
        people->addWidget(label);
    }
    people->addStretch();

    column->addWidget(new SectionLabel(QStringLiteral("Shortcut recorders")));
    auto* region = new HotkeyRecorderView(QStringLiteral("Capture a region"), preferences,
                                          PreferenceKey::regionHotkey);
    // The region recorder is shown in its conflict state, while the full-screen one below keeps
    // its normal look.
    region->setConflict(true);
    column->addWidget(region);
    auto* full = new HotkeyRecorderView(QStringLiteral("Capture the whole screen"), preferences,
                                        PreferenceKey::fullScreenHotkey);
    column->addWidget(full);

    // The window must be exposed before the button is clicked and before the picture is saved;
    // otherwise the grab could be blank.
    gallery.resize(760, 520);
    gallery.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery));
    // The click starts recording. Then the same key with the same modifiers is pressed twice, 0.1
    // apart, and the expected button text shows that both presses were kept as one two-step
    // sequence.
    full->button()->click();
    full->model().keyDown(21, ModifierSet::option | ModifierSet::shift, 1);
    full->model().keyDown(21, ModifierSet::option | ModifierSet::shift, 1.1);
    EXPECT_EQ(full->button()->text(), QStringLiteral("Alt+Shift+4 Alt+Shift+4"));
    save(gallery, QStringLiteral("shared-views"));
    // Recording is cancelled only after the picture is saved, so the picture shows the recording
    // state and the recorder does not stay in it afterwards.
    full->model().cancel();

    test::RecordingActions actions;
    StatusItem status(actions);
    // The first menu state uses the region hotkey from the test preferences, the default
    // full-screen binding and a default SyncStatus.
    status.update(statusMenuState(
        {preferences.regionHotkey(), HotkeyBinding::defaultFullScreen(), 3, SyncStatus{}, {}}));
    status.menu().popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&status.menu()));
    save(status.menu(), QStringLiteral("status-menu"));
    status.menu().hide();
    // A broken service's 4 KB message, as the account would show it.
    const auto hostile = nlohmann::json{
        {"message", "line one\nline two \x1B[2J\x07\u202Ereversed " + std::string(4000, 'a')}};
    // The failed status takes its message from SyncProtocol::errorReply(500, …).what() over the
    // long JSON body, and the menu then shows that message after a "Sync problem — " prefix.
    const SyncStatus failed{
        SyncStatus::Kind::failed, {}, SyncProtocol::errorReply(500, hostile.dump()).what()};
    status.update(statusMenuState({preferences.regionHotkey(), HotkeyBinding::defaultFullScreen(),
                                   3, failed, "Sync problem \u2014 " + failed.message}));
    status.menu().popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&status.menu()));
    save(status.menu(), QStringLiteral("status-menu-sync-problem"));
    status.menu().hide();

    // The X11 desktop and the window are both handed to buildMainMenu, and the window becomes the
    // menu bar's owner.
    X11FlowDesktop desktop;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tavro"));
    window.setMenuBar(buildMainMenu(actions, desktop, &window));
    window.resize(420, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    save(*window.menuBar(), QStringLiteral("main-menu-bar"));
    // Each top-level menu is popped up in turn, and its picture is named after its title in lower
    // case. For example, a menu titled Edit would be saved as main-menu-edit.
    for (QAction* top : window.menuBar()->actions()) {
        QMenu* menu = top->menu();
        menu->popup(QPoint(40, 40));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        save(*menu, QStringLiteral("main-menu-") + top->text().toLower());
        menu->hide();
    }
}

} // namespace

namespace {

// Checks that the About box's width leaves room for its title in the title bar.
TEST(AboutBoxTest, IsWideEnoughForItsTitleAndTheTitleBarButtons) {
    const auto box = makeAboutBox(nullptr);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    // The title is measured in a bold copy of the box's font, and aboutTitleBarRoom is added to
    // that advance. The box's width must be at least the sum.
    QFont bold = box->font();
    bold.setBold(true);
    EXPECT_GE(box->width(),
              QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + aboutTitleBarRoom);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Tavro"));
    save(*box, QStringLiteral("about-box"));
    box->hide();
}

} // namespace
