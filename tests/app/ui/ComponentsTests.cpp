/*
 * Exercises the app's small shared widgets and the pure helpers behind them: relative ages, the
 * icon table, priority and status badges, tag chips, section labels, app icons found through
 * desktop entries, avatar colours and the assignee menu. Each test either calls a static helper
 * and checks the value it returns, or builds a widget standalone and checks its size hint,
 * tooltip, actions or callbacks. The app icon test points both XDG data variables at a temporary
 * folder, so the look-up sees only the desktop entry and picture it writes there.
 */
#include "ui/AppIconView.h"
#include "ui/AssigneeMenu.h"
#include "ui/Badges.h"
#include "ui/Icons.h"
#include "ui/Labels.h"
#include "ui/PersonAvatar.h"
#include "ui/RelativeTime.h"
#include "values/Utf8.h"

#include "TempLibrary.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QHBoxLayout>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string_view>

using namespace tavro;

namespace {

// The ages sit just below and exactly on each unit's boundary, so every step is pinned from both
// sides. A negative age is a time in the future, and it reads "just now".
TEST(RelativeTime, AgesByTheDesignedSteps) {
    // A fixed "now" keeps the expected texts independent of the real clock.
    const Seconds now = 1'800'000'000;
    struct Case {
        double age;
        const char* text;
    };
    // The expected texts show that each unit rounds down: 3599 s is 59.98 minutes yet reads "59m
    // ago", and 86399 s is 23.99 hours yet reads "23h ago".
    const Case cases[] = {
        {4.9, "just now"}, {5, "5s ago"},      {42, "42s ago"},     {59, "59s ago"},
        {60, "1m ago"},    {3599, "59m ago"},  {3600, "1h ago"},    {86399, "23h ago"},
        {86400, "1d ago"}, {604799, "6d ago"}, {-3600, "just now"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RelativeTime::string(now - c.age, now), QString::fromUtf8(c.text)) << c.age;
        // Every age up to a week still changes with time.
        EXPECT_FALSE(RelativeTime::settled(now - c.age, now)) << c.age;
    }

    // At exactly a week the text becomes an absolute date in the system locale's "MMM d" form. It
    // is settled because it no longer changes as time passes.
    const Seconds week = now - 604800;
    EXPECT_EQ(RelativeTime::string(week, now),
              QLocale::system().toString(QDateTime::fromSecsSinceEpoch(qint64(week)),
                                         QStringLiteral("MMM d")));
    EXPECT_TRUE(RelativeTime::settled(week, now));
}

TEST(Icons, EverySymbolHasItsOwnNameAndDrawsSomething) {
    std::set<std::string_view> names;
    // Casting each index below iconCount to Icon takes for granted that the enum's values run
    // contiguously from zero.
    for (std::size_t i = 0; i < iconCount; ++i) {
        const Icon icon = static_cast<Icon>(i);
        const std::string_view name = iconName(icon);
        EXPECT_FALSE(name.empty()) << i;
        // insert reports false for a name already seen, which would mean two symbols share a name.
        EXPECT_TRUE(names.insert(name).second) << name;
        // The name must lead back to the same symbol through iconNamed.
        EXPECT_EQ(iconNamed(name), icon) << name;

        // A transparent 24×24 image is painted with the icon in black, so any pixel with non-zero
        // alpha proves something was drawn.
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintIcon(painter, icon, QRectF(0, 0, 24, 24), Qt::black);
        // Painting is ended before the pixels are read.
        painter.end();
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(painted) << name;
    }
    EXPECT_EQ(iconNamed("no.such.symbol"), std::nullopt);
}

// With zero margins and zero spacing, a 10-pixel widget and a normal-priority badge give a width
// of exactly 10. The normal badge therefore adds neither width nor spacing to the row.
TEST(Badges, NormalPriorityTakesNoSpaceInARow) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* before = new QWidget;
    before->setFixedSize(10, 10);
    layout->addWidget(before);
    layout->addWidget(new PriorityBadge(CapturePriority::normal, false));
    layout->addStretch();
    EXPECT_EQ(layout->sizeHint().width(), 10);

    PriorityBadge high(CapturePriority::high, false);
    EXPECT_GT(high.sizeHint().width(), 0);
}

TEST(Badges, PillsShowTheUpperCaseTitleUnlessCompact) {
    EXPECT_EQ(StatusPill::title(CaptureStatus::inProgress), QStringLiteral("IN PROGRESS"));
    EXPECT_EQ(StatusPill::symbol(CaptureStatus::resolved), Icon::checkmarkCircleFill);
    EXPECT_EQ(StatusPill::color(CaptureStatus::archived), Theme::statusArchived);

    StatusPill compact(CaptureStatus::open, true, false);
    // The 8-point symbol alone, with 5 by 3 of padding.
    EXPECT_EQ(compact.sizeHint(), QSize(8 + 2 * 5, 8 + 2 * 3));
    StatusPill full(CaptureStatus::open, false, false);
    // The full pill adds its title text, so it is well over 10 pixels wider than the symbol-only
    // compact pill.
    EXPECT_GT(full.sizeHint().width(), compact.sizeHint().width() + 10);
}

TEST(Badges, TagChipHasARemoveButtonOnlyWhenAsked) {
    TagChip plain(QStringLiteral("ui"));
    EXPECT_EQ(plain.removeButton(), nullptr);

    // The counter is captured by reference, so each call of the remove callback shows up here.
    int removed = 0;
    TagChip removable(QStringLiteral("ui"), [&] { ++removed; });
    ASSERT_NE(removable.removeButton(), nullptr);
    removable.show();
    QTest::mouseClick(removable.removeButton(), Qt::LeftButton);
    EXPECT_EQ(removed, 1);
    // The remove button is what makes the removable chip wider than the plain one.
    EXPECT_GT(removable.sizeHint().width(), plain.sizeHint().width());
}

TEST(Labels, SectionLabelIsUpperCase) {
    EXPECT_EQ(SectionLabel(QStringLiteral("Recent groups")).shownText(),
              QStringLiteral("RECENT GROUPS"));
}

TEST(AppIcon, FoundThroughTheDesktopEntryElseTheWindowSymbol) {
    test::TempFolder data;
    test::ScopedEnv home("XDG_DATA_HOME", data.path().string());
    test::ScopedEnv dirs("XDG_DATA_DIRS", data.path().string());
    const auto applications = data.path() / "applications";
    std::filesystem::create_directories(applications);

    // A solid red picture makes the centre-pixel check below prove that this very file was loaded.
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const auto png = data.path() / "editor.png";
    ASSERT_TRUE(picture.save(toQString(png.string())));

    // With no id there is no icon, and an id without a desktop entry has none either. The view
    // then shows its fallback while keeping the requested 32×32 size.
    EXPECT_FALSE(AppIconView::icon(std::nullopt));
    EXPECT_FALSE(AppIconView::icon(std::string("org.example.Editor")));
    AppIconView missing(std::string("org.example.Editor"), 32);
    EXPECT_TRUE(missing.showsFallback());
    EXPECT_EQ(missing.size(), QSize(32, 32));

    // Installed after the first look-up: found by the next.
    test::writeFile(applications / "org.example.Editor.desktop",
                    "[Desktop Entry]\nName=Editor\nIcon=" + png.string() +
                        "\n[Desktop Action x]\nIcon=other\n");
    // The main section's Icon key holds the picture's path. The action section's Icon=other must
    // not be the one taken.
    const auto icon = AppIconView::icon(std::string("org.example.Editor"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_FALSE(AppIconView(std::string("org.example.Editor"), 32).showsFallback());
    // An id with path segments finds nothing, even though, read relative to the applications
    // folder, it names the same entry.
    EXPECT_FALSE(AppIconView::icon(std::string("../applications/org.example.Editor")));
}

TEST(PersonAvatar, ColourComesFromTheIdAlone) {
    // h = 97 × 31 + 98 = 3105; 3105 mod 360 = 225.
    EXPECT_DOUBLE_EQ(PersonAvatar::hue("ab"), 225.0 / 360.0);
    // An empty id gives hue 0.
    EXPECT_DOUBLE_EQ(PersonAvatar::hue(""), 0.0);
    EXPECT_EQ(PersonAvatar::color("p-1"), PersonAvatar::color("p-1"));
    EXPECT_NE(PersonAvatar::color("p-1"), PersonAvatar::color("p-2"));
    // Long ids wrap within 31 bits instead of overflowing.
    const std::string longID(200, 'z');
    // 200 'z' characters would overflow a plain multiply-and-add; the hue still lands in [0, 1).
    EXPECT_GE(PersonAvatar::hue(longID), 0.0);
    EXPECT_LT(PersonAvatar::hue(longID), 1.0);

    PersonAvatar nobody(std::nullopt, 16);
    EXPECT_EQ(nobody.toolTip(), QStringLiteral("Unassigned"));
    PersonAvatar ada(Person{"p-1", "Ada Lovelace"}, 16);
    EXPECT_EQ(ada.toolTip(), QStringLiteral("Ada Lovelace"));
}

// Entries are "Unassigned" first, then a divider and the humans, then a divider and the bots. Kind
// is matched regardless of case, so "BOT" counts as a bot here, and a bot's label gains " (bot)".
// Humans keep their input order, and a section without members brings no divider.
TEST(AssigneeMenu, SectionsForHumansAndBotsOnlyWhenPresent) {
    const Person ada{"p-1", "Ada", {}, {}, "human"};
    const Person claude{"b-1", "Claude", {}, {}, "bot"};
    const Person shouty{"p-2", "Shouty", {}, {}, "BOT"};
    using E = AssigneeEntry;
    const E unassigned{false, "Unassigned", std::nullopt};
    const E divider{true, "", std::nullopt};

    EXPECT_EQ(assigneeEntries({}), std::vector<E>{unassigned});
    EXPECT_EQ(assigneeEntries({claude}),
              (std::vector<E>{unassigned, divider, {false, "Claude (bot)", "b-1"}}));
    EXPECT_EQ(assigneeEntries({claude, ada, shouty}),
              (std::vector<E>{unassigned,
                              divider,
                              {false, "Ada", "p-1"},
                              {false, "Shouty", "p-2"},
                              divider,
                              {false, "Claude (bot)", "b-1"}}));

    // Dividers are actions too, so the menu for Ada and Claude has five: Unassigned, divider, Ada,
    // divider, Claude.
    std::vector<std::optional<std::string>> chosen;
    AssigneeMenu menu(
        {ada, claude}, ada, [&](const auto& id) { chosen.push_back(id); }, false);
    const auto actions = menu.menu()->actions();
    ASSERT_EQ(actions.size(), 5);
    // Choosing Unassigned reports no id; choosing Claude reports "b-1".
    actions[0]->trigger();
    actions[4]->trigger();
    EXPECT_EQ(chosen, (std::vector<std::optional<std::string>>{std::nullopt, "b-1"}));

    // The compact menu is narrower. In both menus the accessible description names the current
    // choice, or "Unassigned" when there is none.
    AssigneeMenu compact({ada}, std::nullopt, {}, true);
    EXPECT_LT(compact.width(), menu.width());
    for (const auto& [button, chosen] : {std::pair{&menu, "Ada"}, {&compact, "Unassigned"}}) {
        EXPECT_EQ(button->accessibleName(), QStringLiteral("Assignee"));
        EXPECT_EQ(button->accessibleDescription(), QString::fromUtf8(chosen));
    }

    // Names come from other people's accounts; an ampersand in one is shown, not a mnemonic.
    const Person pair{"p-3", "Tom & Jerry", {}, {}, "human"};
    const Person agents{"b-2", "R&D", {}, {}, "bot"};
    AssigneeMenu named({pair, agents}, pair, {}, false);
    const auto shown = named.menu()->actions();
    ASSERT_EQ(shown.size(), 5);
    // iconText is checked because it shows the ampersand literally, proving the name was not taken
    // as a shortcut marker.
    EXPECT_EQ(shown[2]->iconText(), QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(shown[4]->iconText(), QStringLiteral("R&D (bot)"));
}

} // namespace
