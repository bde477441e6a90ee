/*
 * Checks how a new group is drafted and created. NewGroupDraft turns typed text into a trimmed
 * name and an optional bound folder. NewGroupSheet is a window-modal dialog over a Library and a
 * folder chooser: it feeds typed keys, chosen swatches and chosen folders into that draft and
 * writes the group through the library. Each sheet test builds its own LibraryFixture and calls
 * settle() before reading the library, the store or the Account spy, so the write has landed.
 * AnsweringFolderChooser with no folder answers as a cancelled chooser; given one, it answers with
 * that folder and counts how often it was asked.
 */
#include "AnsweringFolderChooser.h"
#include "LibraryFixture.h"

#include "board/NewGroupSheet.h"
#include "values/Utf8.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavro;
using tavro::test::LibraryFixture;

// Tab, no-break space and line breaks all count as blank at the ends, and a line break inside the
// name folds to one space, so "Web\r\napp\n" is stored as "Web app"; create is offered exactly
// when the trimmed name is not empty.
TEST(NewGroupDraftTest, TheTrimmedNameDecidesWhetherCreateIsOffered) {
    const struct {
        std::string name;
        bool canCreate;
        std::string stored;
    } cases[] = {
        {"", false, ""},
        {"   ", false, ""},
        {"\t \u00A0", false, ""},
        {"  Checkout  ", true, "Checkout"},
        {"Web app", true, "Web app"},
        {"Web\r\napp\n", true, "Web app"},
        {"\n", false, ""},
    };
    for (const auto& c : cases) {
        NewGroupDraft draft{.name = c.name};
        EXPECT_EQ(draft.canCreate(), c.canCreate) << c.name;
        EXPECT_EQ(draft.trimmedName(), c.stored) << c.name;
    }
}

// The folder loses its outer spaces but is otherwise kept as typed, so "~" is not expanded; a
// blank entry gives no folder at all rather than an empty one.
TEST(NewGroupDraftTest, TheBoundFolderIsKeptAsTypedAndDroppedWhenBlank) {
    const struct {
        std::string typed;
        std::optional<std::string> stored;
    } cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {" ~/dev/tavro ", "~/dev/tavro"},
        {"/srv/web", "/srv/web"},
    };
    for (const auto& c : cases) {
        NewGroupDraft draft{.name = "g", .path = c.typed};
        EXPECT_EQ(draft.boundFolder(), c.stored) << c.typed;
    }
}

// chooseFolder always stores the folder unchanged, trailing slash included, and names the group
// after its last part only while the name is the empty string, so "/home/ada/dev/site/" gives
// "site"; a name of two spaces counts as typed and is kept.
TEST(NewGroupDraftTest, AChosenFolderNamesTheGroupOnlyWhileNoNameWasTyped) {
    const struct {
        std::string name;
        std::string folder;
        std::string nameAfter;
    } cases[] = {
        {"", "/home/ada/dev/tavro", "tavro"},
        {"", "/home/ada/dev/site/", "site"},
        {"  ", "/home/ada/dev/tavro", "  "},
        {"Mine", "/home/ada/dev/tavro", "Mine"},
    };
    for (const auto& c : cases) {
        NewGroupDraft draft{.name = c.name};
        draft.chooseFolder(c.folder);
        EXPECT_EQ(draft.name, c.nameAfter) << c.folder;
        EXPECT_EQ(draft.path, c.folder);
    }
}

// A fresh sheet has seven swatches with only the first checked, and create is off because the name
// is empty; swatch 3 is checked as a sample for an accessible name.
TEST(NewGroupSheetTest, OpensOnTheFirstColourWithCreateDisabled) {
    LibraryFixture f;
    test::AnsweringFolderChooser chooser;
    NewGroupSheet sheet(*f.library, chooser);
    EXPECT_TRUE(sheet.isModal());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    ASSERT_EQ(sheet.swatches().size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(sheet.swatches()[i]->isChecked(), i == 0) << i;
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    EXPECT_EQ(sheet.nameField()->placeholderText(), QStringLiteral("Tavro"));
    EXPECT_EQ(sheet.folderField()->placeholderText(), QStringLiteral("~/dev/tavro"));
    for (QWidget* control :
         {static_cast<QWidget*>(sheet.nameField()), static_cast<QWidget*>(sheet.folderField()),
          static_cast<QWidget*>(sheet.createButton()), static_cast<QWidget*>(sheet.swatches()[3])})
        EXPECT_FALSE(control->accessibleName().isEmpty());
}

// Each case builds a fresh fixture and sheet. A created group takes the trimmed name and the first
// swatch's colour, and is local and private with no workspace and no folder; Escape closes as
// rejected even with a name, while Return on a blank name leaves the sheet open.
TEST(NewGroupSheetTest, KeysAndButtonsCreateOrCancel) {
    const struct {
        const char* what;
        std::string typed;
        Qt::Key key;
        bool enabled;
        bool created;
        bool closed;
        QDialog::DialogCode result;
        Qt::KeyboardModifiers modifiers = {};
    } cases[] = {
        {"Return with a name", "  Design  ", Qt::Key_Return, true, true, true, QDialog::Accepted},
        {"Shift+Return", "Design", Qt::Key_Return, true, true, true, QDialog::Accepted,
         Qt::ShiftModifier},
        {"keypad Enter", "Design", Qt::Key_Enter, true, true, true, QDialog::Accepted},
        {"Return with only spaces", "   ", Qt::Key_Return, false, false, false, QDialog::Rejected},
        {"Escape with a name", "Design", Qt::Key_Escape, true, false, true, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        LibraryFixture f;
        test::AnsweringFolderChooser chooser;
        QSignalSpy noted(f.account.get(), &Account::localChangeNoted);
        NewGroupSheet sheet(*f.library, chooser);
        sheet.open();
        QTest::keyClicks(sheet.nameField(), toQString(c.typed));
        EXPECT_EQ(sheet.createButton()->isEnabled(), c.enabled) << c.what;
        // Key_Enter is sent with KeypadModifier, as the keypad's Enter arrives; other keys carry
        // the case's own modifiers, here Shift.
        QTest::keyClick(sheet.nameField(), c.key,
                        c.key == Qt::Key_Enter ? Qt::KeypadModifier : c.modifiers);
        f.settle();
        EXPECT_EQ(sheet.isVisible(), !c.closed) << c.what;
        if (c.closed) {
            EXPECT_EQ(sheet.result(), c.result) << c.what;
        }
        f.settle();
        ASSERT_EQ(f.library->groups().size(), c.created ? 1u : 0u) << c.what;
        EXPECT_EQ(f.store().groups().size(), c.created ? 1u : 0u) << c.what;
        // localChangeNoted fires once for a stored group and not at all when nothing was created.
        EXPECT_EQ(noted.count(), c.created ? 1 : 0) << c.what;
        if (c.created) {
            const CaptureGroup& group = f.library->groups().front();
            EXPECT_EQ(group.name, "Design");
            EXPECT_EQ(group.colorHex, "#6E7BF2");
            EXPECT_EQ(group.syncState, SyncState::local);
            EXPECT_EQ(group.visibility, GroupVisibility::privateGroup);
            EXPECT_FALSE(group.workspaceID);
            EXPECT_FALSE(group.path);
        }
    }
}

// A second click on the checked swatch 4 leaves it checked, and its colour "#8B5CF6" is stored;
// the chooser's folder fills the empty name with "site", which enables create.
TEST(NewGroupSheetTest, TheChosenSwatchAndFolderAreStored) {
    LibraryFixture f;
    test::AnsweringFolderChooser chooser("/home/ada/dev/site");
    NewGroupSheet sheet(*f.library, chooser);
    sheet.open();
    QTest::mouseClick(sheet.swatches()[4], Qt::LeftButton);
    QTest::mouseClick(sheet.swatches()[4], Qt::LeftButton);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(sheet.swatches()[i]->isChecked(), i == 4) << i;
    QTest::mouseClick(sheet.chooseButton(), Qt::LeftButton);
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("site"));
    EXPECT_EQ(sheet.folderField()->text(), QStringLiteral("/home/ada/dev/site"));
    EXPECT_TRUE(sheet.createButton()->isEnabled());
    QTest::mouseClick(sheet.createButton(), Qt::LeftButton);
    f.settle();
    ASSERT_EQ(f.store().groups().size(), 1u);
    const CaptureGroup stored = f.store().groups().front();
    EXPECT_EQ(stored.name, "site");
    EXPECT_EQ(stored.colorHex, "#8B5CF6");
    EXPECT_EQ(stored.path, "/home/ada/dev/site");
}

// The sheet is never opened here; the folder typed into the field reaches the draft, and a chooser
// that answers nothing leaves that path and the empty name as they were.
TEST(NewGroupSheetTest, ACancelledChooserChangesNothing) {
    LibraryFixture f;
    test::AnsweringFolderChooser chooser;
    NewGroupSheet sheet(*f.library, chooser);
    QTest::keyClicks(sheet.folderField(), QStringLiteral("~/typed"));
    QTest::mouseClick(sheet.chooseButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.draft(), (NewGroupDraft{.path = "~/typed"}));
    EXPECT_EQ(sheet.nameField()->text(), QString());
}

// With "Design" stored first, "dESIGN" counts as the same name: the sheet closes as if done, adds
// nothing and shows no error.
TEST(NewGroupSheetTest, ANameThatExistsInAnyCaseAddsNoGroupAndClosesQuietly) {
    LibraryFixture f;
    ASSERT_TRUE(test::awaitWrite(f.library->createGroup("Design", "#10B981")));
    test::AnsweringFolderChooser chooser;
    NewGroupSheet sheet(*f.library, chooser);
    sheet.open();
    QTest::keyClicks(sheet.nameField(), QStringLiteral("dESIGN"));
    QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    f.settle();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(f.store().groups().size(), 1u);
    EXPECT_TRUE(sheet.errorLabel()->isHidden());
}

// With default_workspace_id set in the sync meta, create() called directly puts the group in
// workspace "ws-1", still private.
TEST(NewGroupSheetTest, WithADefaultWorkspaceTheGroupJoinsItAsAPrivateGroup) {
    LibraryFixture f;
    f.store().setSyncMeta("default_workspace_id", std::string("ws-1"));
    test::AnsweringFolderChooser chooser;
    NewGroupSheet sheet(*f.library, chooser);
    QTest::keyClicks(sheet.nameField(), QStringLiteral("Team"));
    sheet.create();
    f.settle();
    ASSERT_EQ(f.library->groups().size(), 1u);
    EXPECT_EQ(f.library->groups().front().workspaceID, "ws-1");
    EXPECT_EQ(f.library->groups().front().visibility, GroupVisibility::privateGroup);
}

// An SQLite trigger aborts every insert into groups with its own message; the sheet stays open
// with the name, shows that message in its error label, and no change is noted.
TEST(NewGroupSheetTest, AFailedWriteKeepsTheSheetOpenWithTheNameAndSaysWhy) {
    LibraryFixture f;
    f.store().db().executeRaw("CREATE TRIGGER refuse_groups BEFORE INSERT ON groups "
                              "BEGIN SELECT RAISE(ABORT, 'groups are read-only today'); END;");
    QSignalSpy noted(f.account.get(), &Account::localChangeNoted);
    test::AnsweringFolderChooser chooser;
    NewGroupSheet sheet(*f.library, chooser);
    sheet.open();
    QTest::keyClicks(sheet.nameField(), QStringLiteral("Design"));
    QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    f.settle();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(sheet.errorLabel()->isHidden());
    EXPECT_TRUE(sheet.errorLabel()->text().contains(QStringLiteral("read-only today")));
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("Design"));
    EXPECT_TRUE(f.store().groups().empty());
    EXPECT_EQ(noted.count(), 0);
}
