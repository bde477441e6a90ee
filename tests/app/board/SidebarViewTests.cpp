/*
 * Checks SidebarView, a QListWidget whose rows are library filters, groups and tags.
 * Non-selectable headers and a New group row split these rows. The view reports a chosen row as a
 * LibraryFilter through selectionChanged. The Sidebar helper writes groups and a tagged capture
 * straight to the store, reloads the library and only then builds the view, so the first rows
 * already include them. Tests drive the view as a user would, through clicks on the list's
 * viewport, keys, accessibility actions and the group menu, and then compare selection(), the
 * selected items and the signal count. Store writes made later reach the view only after
 * reloadAndWait or settle.
 */
#include "AnsweringFolderChooser.h"
#include "LibraryFixture.h"

#include "board/NewGroupSheet.h"
#include "board/SidebarView.h"
#include "model/Uuid.h"
#include "values/Utf8.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace tavro;
using tavro::test::LibraryFixture;

namespace {

// Writes the group straight to the store, not through the library, so the view shows it only after
// a reload; a workspace id puts it in that workspace, none leaves it local.
CaptureGroup storedGroup(LibraryFixture& f, const std::string& name,
                         std::optional<std::string> workspace = std::nullopt) {
    return f.store().upsertGroup(CaptureGroup{.id = makeUUID(),
                                              .name = name,
                                              .colorHex = "#F59E0B",
                                              .createdAt = now(),
                                              .updatedAt = now(),
                                              .workspaceID = std::move(workspace)});
}

// A sidebar over a library with two groups and a tagged capture in the first.
struct Sidebar {
    // Checkout has no workspace and Team is in "ws-1", which the tooltip and menu tests rely on;
    // the one capture sits in Checkout with the tag "layout", which gives the single tag row.
    Sidebar() {
        checkout = storedGroup(f, "Checkout");
        team = storedGroup(f, "Team", "ws-1");
        Capture capture = LibraryFixture::makeCapture("Button overlaps");
        capture.groupID = checkout.id;
        f.store().insert(capture);
        f.store().setTags({"layout"}, capture.id);
        f.reloadAndWait();
        view = std::make_unique<SidebarView>(*f.library, folders);
        // A fixed size and a shown window give the items real rectangles for click() to aim at.
        view->resize(214, 640);
        view->show();
    }

    // A QListWidget takes its mouse events on its viewport, so the click goes to the centre of the
    // item's visual rectangle there.
    void click(QListWidgetItem* item, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(item, nullptr);
        QListWidget* list = view->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualItemRect(item).center());
    }

    // Matches the exact text and takes the first hit; it answers nullptr when nothing matches,
    // which click() turns into a failed assertion.
    QListWidgetItem* itemNamed(const QString& text) {
        const auto found = view->list()->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }

    LibraryFixture f;
    test::AnsweringFolderChooser folders;
    CaptureGroup checkout;
    CaptureGroup team;
    // Declared last, so it is destroyed first, before the fixture and the chooser it was built
    // over.
    std::unique_ptr<SidebarView> view;
};

} // namespace

// The inbox is chosen when the view opens, and selectionChanged is counted only for real changes:
// 1 after Checkout, still 1 after the clicks that change nothing, 2 after the tag.
TEST(SidebarViewTest, ARowClickChoosesItsFilterAndNothingClearsIt) {
    Sidebar s;
    QSignalSpy chosen(s.view.get(), &SidebarView::selectionChanged);
    EXPECT_TRUE(s.view->selection() == LibraryFilter::inbox());
    EXPECT_TRUE(s.view->itemFor(LibraryFilter::inbox())->isSelected());

    s.click(s.view->itemFor(LibraryFilter::group(s.checkout.id)));
    EXPECT_TRUE(s.view->selection() == LibraryFilter::group(s.checkout.id));
    ASSERT_EQ(chosen.count(), 1);

    // A control-click on the chosen row, and a click on a section header, clear nothing.
    s.click(s.view->itemFor(LibraryFilter::group(s.checkout.id)), Qt::ControlModifier);
    s.click(s.itemNamed(QStringLiteral("Groups")));
    EXPECT_TRUE(s.view->selection() == LibraryFilter::group(s.checkout.id));
    EXPECT_TRUE(s.view->itemFor(LibraryFilter::group(s.checkout.id))->isSelected());
    EXPECT_EQ(s.view->list()->selectedItems().size(), 1);
    EXPECT_EQ(chosen.count(), 1);

    s.click(s.view->itemFor(LibraryFilter::tag("layout")));
    EXPECT_TRUE(s.view->selection() == LibraryFilter::tag("layout"));
    EXPECT_EQ(chosen.count(), 2);
}

// A screen reader chooses a row by its one action, "Toggle"; on the chosen row it clears nothing.
TEST(SidebarViewTest, ARowsToggleActionChoosesItsFilter) {
    Sidebar s;
    QListWidget* list = s.view->list();
    QAccessibleTableInterface* rows = QAccessible::queryAccessibleInterface(list)->tableInterface();
    // The same tag twice, then the inbox: after each toggle exactly one row stays selected, the
    // chosen one.
    for (const LibraryFilter& filter :
         {LibraryFilter::tag("layout"), LibraryFilter::tag("layout"), LibraryFilter::inbox()}) {
        QAccessibleInterface* row = rows->cellAt(list->row(s.view->itemFor(filter)), 0);
        row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_TRUE(s.view->selection() == filter);
        EXPECT_EQ(list->selectedItems().size(), 1);
    }
}

// From the everything row one Down lands on Checkout, passing the Groups header; from Team one
// Down lands on "layout", passing the non-selectable rows between them, and Up returns to Team.
TEST(SidebarViewTest, ArrowKeysPassOverTheSectionHeaders) {
    Sidebar s;
    s.view->setSelection(LibraryFilter::everything());
    s.view->list()->setFocus();
    QTest::keyClick(s.view->list(), Qt::Key_Down);
    EXPECT_TRUE(s.view->selection() == LibraryFilter::group(s.checkout.id));
    QTest::keyClick(s.view->list(), Qt::Key_Down);
    QTest::keyClick(s.view->list(), Qt::Key_Down);
    EXPECT_TRUE(s.view->selection() == LibraryFilter::tag("layout"));
    QTest::keyClick(s.view->list(), Qt::Key_Up);
    EXPECT_TRUE(s.view->selection() == LibraryFilter::group(s.team.id));
}

// Deleting every capture removes the only tag row; the filter stays tag "layout" with no row
// selected, and selectionChanged is not emitted.
TEST(SidebarViewTest, AChosenTagThatGoesKeepsTheSelection) {
    Sidebar s;
    s.view->setSelection(LibraryFilter::tag("layout"));
    QSignalSpy chosen(s.view.get(), &SidebarView::selectionChanged);
    const std::vector<Capture> captures = s.f.library->captures();
    for (const Capture& capture : captures)
        ASSERT_TRUE(test::awaitWrite(s.f.library->deleteCapture(capture.id)));
    s.f.settle();
    EXPECT_TRUE(s.view->rows().tags.empty());
    EXPECT_TRUE(s.view->selection() == LibraryFilter::tag("layout"));
    EXPECT_TRUE(s.view->list()->selectedItems().isEmpty());
    EXPECT_EQ(chosen.count(), 0);
}

// Team, in a workspace, is described as a private group and offers Archive; Checkout, in none, is
// local only and offers Delete; each menu holds a single action.
TEST(SidebarViewTest, GroupRowsSayWhoSeesThemAndOfferArchiveOrDelete) {
    Sidebar s;
    const struct {
        std::string id;
        QString help;
        QString remove;
    } cases[] = {
        {s.checkout.id, QStringLiteral("Only on this computer"), QStringLiteral("Delete group")},
        {s.team.id, QStringLiteral("Private group \u2014 visible to its members"),
         QStringLiteral("Archive group")},
    };
    for (const auto& c : cases) {
        QListWidgetItem* item = s.view->itemFor(LibraryFilter::group(c.id));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->toolTip(), c.help);
        QMenu* menu = s.view->openGroupMenu(c.id, QPoint(10, 10));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().front()->text(), c.remove);
        menu->close();
    }
}

// The second run adds a trigger that aborts every update of groups, and with it both removals fail
// and both groups stay in the store. Removing the chosen Checkout still moves the selection to the
// inbox, keeps its row and shows the trigger's message.
TEST(SidebarViewTest, RemovingTheChosenGroupFallsBackToTheInboxEvenWhenTheWriteFails) {
    for (bool fails : {false, true}) {
        Sidebar s;
        if (fails)
            s.f.store().db().executeRaw(
                "CREATE TRIGGER refuse_groups BEFORE UPDATE ON groups "
                "BEGIN SELECT RAISE(ABORT, 'groups are read-only today'); END;");
        s.view->setSelection(LibraryFilter::group(s.checkout.id));
        QSignalSpy chosen(s.view.get(), &SidebarView::selectionChanged);

        // Another group's removal leaves the selection where it is.
        s.view->removeGroup(s.team.id);
        EXPECT_TRUE(s.view->selection() == LibraryFilter::group(s.checkout.id)) << fails;
        EXPECT_EQ(chosen.count(), 0);

        QMenu* menu = s.view->openGroupMenu(s.checkout.id, QPoint(10, 10));
        ASSERT_NE(menu, nullptr);
        // Triggering the menu's only action removes the chosen group, as choosing it from the menu
        // would.
        menu->actions().front()->trigger();
        s.f.settle();
        EXPECT_TRUE(s.view->selection() == LibraryFilter::inbox()) << fails;
        ASSERT_EQ(chosen.count(), 1);
        EXPECT_TRUE(s.view->itemFor(LibraryFilter::inbox())->isSelected());
        EXPECT_EQ(s.view->itemFor(LibraryFilter::group(s.checkout.id)) != nullptr, fails);
        EXPECT_EQ(s.f.store().groups().size(), fails ? 2u : 0u);
        EXPECT_EQ(s.view->errorLabel()->isHidden(), !fails);
        if (fails) {
            EXPECT_TRUE(s.view->errorLabel()->text().contains(QStringLiteral("read-only today")));
        }
    }
}

// The New group button opens the sheet without touching the selection; the group it creates comes
// first of three group rows and gets its own item, while tag "layout" stays chosen.
TEST(SidebarViewTest, NewGroupOpensTheSheetWhoseGroupJoinsTheList) {
    Sidebar s;
    s.view->setSelection(LibraryFilter::tag("layout"));
    ASSERT_NE(s.view->newGroupButton(), nullptr);
    EXPECT_EQ(s.view->newGroupButton()->accessibleName(), QStringLiteral("New group"));
    QTest::mouseClick(s.view->newGroupButton(), Qt::LeftButton);
    NewGroupSheet* sheet = s.view->newGroupSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(s.view->selection() == LibraryFilter::tag("layout"));

    QTest::keyClicks(sheet->nameField(), QStringLiteral("Billing"));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    s.f.settle();
    ASSERT_EQ(s.view->rows().groups.size(), 3u);
    EXPECT_EQ(s.view->rows().groups.front().group.name, "Billing");
    EXPECT_NE(s.view->itemFor(s.view->rows().groups.front().filter), nullptr);
    EXPECT_TRUE(s.view->selection() == LibraryFilter::tag("layout"));
}

TEST(SidebarViewTest, TheTagsSectionShowsOnlyWhileThereAreTags) {
    LibraryFixture f;
    test::AnsweringFolderChooser folders;
    SidebarView view(*f.library, folders);
    // Headers are read as the non-selectable rows, and the New group row is one of them; an empty
    // library has no Tags header until a tag exists.
    const auto headers = [&view] {
        QStringList out;
        for (int i = 0; i < view.list()->count(); ++i)
            if (!(view.list()->item(i)->flags() & Qt::ItemIsSelectable))
                out << view.list()->item(i)->text();
        return out;
    };
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("Groups"), QStringLiteral("New group")}));
    Capture capture = LibraryFixture::makeCapture("n");
    f.store().insert(capture);
    f.store().setTags({"ui"}, capture.id);
    f.reloadAndWait();
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("Groups"), QStringLiteral("New group"),
                                      QStringLiteral("Tags")}));
}

// A right press and release on a group, tag or library row must neither select that row nor emit
// selectionChanged; the inbox stays the one selected row.
TEST(SidebarViewTest, ARightClickLeavesTheSelectionAndTheBoardAlone) {
    Sidebar s;
    QSignalSpy chosen(s.view.get(), &SidebarView::selectionChanged);
    const struct {
        const char* name;
        LibraryFilter row;
    } cases[] = {
        {"a group row", LibraryFilter::group(s.checkout.id)},
        {"a tag row", LibraryFilter::tag("layout")},
        {"a library row", LibraryFilter::everything()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QListWidget* list = s.view->list();
        const QPoint at = list->visualItemRect(s.view->itemFor(c.row)).center();
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
        EXPECT_TRUE(s.view->selection() == LibraryFilter::inbox());
        EXPECT_TRUE(s.view->itemFor(LibraryFilter::inbox())->isSelected());
        EXPECT_EQ(list->selectedItems().size(), 1);
    }
    EXPECT_EQ(chosen.count(), 0);
}

// Forty tags, tag-100 to tag-139, make the list scroll in a view 360 high, with the scrollbar
// range past 200, and tag-120 is chosen. Each reload must keep the scroll value and the selection,
// and must reuse the same item when the rows stay the same.
TEST(SidebarViewTest, AReloadKeepsTheScrollPositionAndTheSelection) {
    Sidebar s;
    Capture tagged = LibraryFixture::makeCapture("Many tags");
    s.f.store().insert(tagged);
    std::vector<std::string> tags;
    for (int i = 0; i < 40; ++i)
        tags.push_back("tag-" + std::to_string(100 + i));
    s.f.store().setTags(tags, tagged.id);
    s.f.reloadAndWait();
    s.view->resize(214, 360);
    s.view->setSelection(LibraryFilter::tag("tag-120"));
    QScrollBar* bar = s.view->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    // The first library row's count before the cases; the captures "Another" and "Third" inserted
    // below raise it by two by the end.
    const std::int64_t inbox = s.view->rows().library.front().count;
    const struct {
        const char* name;
        std::function<void()> change;
        bool sameRows;
    } cases[] = {
        {"a count changes", [&] { s.f.store().insert(LibraryFixture::makeCapture("Another")); },
         true},
        {"nothing changes", [] {}, true},
        {"a tag comes",
         [&] {
             Capture third = LibraryFixture::makeCapture("Third");
             s.f.store().insert(third);
             s.f.store().setTags({"zz-new"}, third.id);
         },
         false},
        {"a group comes", [&] { storedGroup(s.f, "Billing"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scrolled to 40 short of the bottom before each change, so a reload that reset the
        // position would show.
        bar->setValue(bar->maximum() - 40);
        const int scrolled = bar->value();
        QListWidgetItem* before = s.view->itemFor(LibraryFilter::tag("tag-120"));
        c.change();
        s.f.reloadAndWait();
        EXPECT_EQ(bar->value(), scrolled);
        EXPECT_TRUE(s.view->selection() == LibraryFilter::tag("tag-120"));
        QListWidgetItem* after = s.view->itemFor(LibraryFilter::tag("tag-120"));
        ASSERT_NE(after, nullptr);
        EXPECT_TRUE(after->isSelected());
        if (c.sameRows) {
            EXPECT_EQ(after, before) << "updated in place";
        }
    }
    EXPECT_EQ(s.view->rows().library.front().count, inbox + 2) << "the counts follow the reloads";
}

// Each group's menu, local or in a workspace, has one action with an icon, and opening the menu
// leaves the inbox chosen.
TEST(SidebarViewTest, TheGroupMenuMarksItsOneActionAsDestructive) {
    Sidebar s;
    for (const CaptureGroup& group : {s.checkout, s.team}) {
        SCOPED_TRACE(group.name);
        QMenu* menu = s.view->openGroupMenu(group.id, QPoint(10, 10));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_FALSE(menu->actions().front()->icon().isNull());
        EXPECT_TRUE(s.view->selection() == LibraryFilter::inbox()) << "opening it chose nothing";
        menu->close();
    }
}
