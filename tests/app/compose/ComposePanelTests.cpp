/*
 * Drives the note box through its controller with synthetic keys, clicks and wheel turns, then
 * checks which fixture callbacks fired and what the view shows. The tests cover Escape in the box,
 * menus, a separate overlay and the new-group field; Ctrl+Return saving; groups made or refused;
 * tile and preview clicks; strip scrolling; the restored note cursor; the cut group pill; and
 * focus rings on every tab stop. OpenBox presents a capture, waits until the panel is exposed and
 * active, and puts focus in the note. Most cases end with dismiss and settle, so deleteLater has
 * run before the next box opens.
 */
#include "ComposeFixture.h"

#include "compose/ComposeControls.h"
#include "compose/ComposeHeader.h"
#include "compose/ComposeView.h"
#include "compose/EscapeKeyFilter.h"
#include "values/Utf8.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

using namespace tavro;
using namespace tavro::test;

namespace {

// Counts the key presses that reach one widget.
class KeyCounter final : public QObject {
public:
    // Returning false lets every event go on, and the filter sees a press before its target does,
    // so the count holds even when the target or a filter ahead of it swallows the key.
    explicit KeyCounter(QObject* target) { target->installEventFilter(this); }
    int escapes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            ++escapes;
        return false;
    }
};

// processEvents alone leaves deleteLater requests pending. Sending DeferredDelete events first
// lets QPointer checks see a closed box as null.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Counts visible top-level widgets named "noteBox", so a hidden but undeleted panel is not
// counted.
int openBoxes() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("noteBox") && widget->isVisible())
            ++count;
    return count;
}

// The panel is held in a QPointer so a test can see it deleted. The window is activated and
// awaited before focusing the note, so key clicks land in it.
struct OpenBox : ComposeFixture {
    explicit OpenBox(int images = 1) {
        controller.present(pending(images), {}, callbacks());
        panel = controller.panel();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
        panel->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel));
        view()->noteEditor()->setFocus();
    }
    ComposeView* view() const { return panel->view(); }
    QPointer<ComposePanel> panel;
};

} // namespace

TEST(ComposePanelTest, EscapeDiscardsOnceAndNeverReachesTheNote) {
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        int discards;
        int reachedNote;
    } cases[] = {
        {"Escape", Qt::NoModifier, 1, 0},
        {"Shift+Escape", Qt::ShiftModifier, 1, 0},
        {"Ctrl+Escape passes", Qt::ControlModifier, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBox box;
        KeyCounter counter(box.view()->noteEditor());
        QTest::keyClick(box.view()->noteEditor(), Qt::Key_Escape, c.modifiers);
        EXPECT_EQ(box.discards, c.discards);
        EXPECT_EQ(counter.escapes, c.reachedNote);
        // The controller drops its panel only when Escape discarded the box.
        EXPECT_EQ(box.controller.hasPanel(), c.discards == 0);
        settle();
        EXPECT_EQ(box.panel.isNull(), c.discards == 1) << "closed with deleteLater";
        if (c.discards) {
            // The filter went with the box: a later Escape discards nothing.
            QWidget other;
            other.show();
            QTest::keyClick(&other, Qt::Key_Escape);
            EXPECT_EQ(box.discards, 1);
        }
        // Equal to discards: no save, add or mark-up request fired beside it.
        EXPECT_EQ(box.calls(), size_t(c.discards));
        box.controller.dismiss();
        settle();
    }
}

TEST(ComposePanelTest, EscapeLeavesAnOpenMenuToCloseItself) {
    OpenBox box;
    QMenu* menu = box.view()->groupMenu();
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // Escape goes to the menu itself, not the note, so the box's filter must let the menu close
    // and leave the box open.
    QTest::keyClick(menu, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(box.discards, 0);
    EXPECT_TRUE(box.controller.hasPanel());
    box.controller.dismiss();
    settle();
}

TEST(ComposePanelTest, EscapeInTheSelectionOverlayCancelsItAndKeepsTheBox) {
    OpenBox box;
    // A frameless window outside the window manager, standing in for the selection overlay; Escape
    // must reach it and not discard the box.
    QWidget overlay(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    KeyCounter counter(&overlay);
    overlay.show();
    QTest::keyClick(&overlay, Qt::Key_Escape);
    EXPECT_EQ(counter.escapes, 1);
    EXPECT_EQ(box.discards, 0);
    EXPECT_TRUE(box.controller.hasPanel());
    box.controller.dismiss();
    settle();
}

TEST(ComposePanelTest, CtrlReturnInTheNoteSavesWhatWasTyped) {
    OpenBox box;
    box.view()->noteEditor()->setFocus();
    QTest::keyClicks(box.view()->noteEditor(), QStringLiteral("Button misaligned"));
    EXPECT_EQ(box.edited, "Button misaligned") << "each edit reaches the flow";
    QTest::keyClicks(box.view()->tagsEditor(), QStringLiteral("ui, Login"));
    // Focus goes back to the note, since the tags editor had it and Ctrl+Return is checked from
    // the note.
    box.view()->noteEditor()->setFocus();
    QTest::keyClick(box.view()->noteEditor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(box.saved.size(), 1u);
    EXPECT_EQ(box.saved[0].note, "Button misaligned");
    // "ui, Login" is split at the comma, trimmed and lowercased.
    EXPECT_EQ(box.saved[0].tags, (std::vector<std::string>{"ui", "login"}));
    EXPECT_EQ(box.calls(), 1u);
    EXPECT_FALSE(box.controller.hasPanel()) << "closed before the save ran";
    settle();
    EXPECT_TRUE(box.panel.isNull());
}

TEST(ComposePanelTest, PresentingTwiceLeavesOnePanelAndOneFilter) {
    OpenBox box;
    // Held in a QPointer so its deletion by the second present can be seen.
    QPointer<EscapeKeyFilter> firstFilter = box.controller.escapeFilter();
    box.controller.present(box.pending(0), {}, box.callbacks());
    settle();
    EXPECT_TRUE(box.panel.isNull());
    EXPECT_TRUE(firstFilter.isNull());
    EXPECT_EQ(openBoxes(), 1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.controller.panel()));
    QTest::keyClick(box.controller.panel()->view()->noteEditor(), Qt::Key_Escape);
    EXPECT_EQ(box.discards, 1) << "one filter, one discard";
    settle();
    EXPECT_EQ(openBoxes(), 0);
    EXPECT_EQ(box.controller.escapeFilter(), nullptr);
}

TEST(ComposePanelTest, ATileClickOnlySwitchesThePreview) {
    OpenBox box(2);
    PendingStrip* strip = box.view()->strip();
    ASSERT_EQ(strip->tiles().size(), 2u);
    EXPECT_TRUE(strip->tiles()[0]->isSelected());
    EXPECT_TRUE(box.view()->preview()->shownPath().endsWith(QStringLiteral("shot-1.png")));
    QTest::mouseClick(strip->tiles()[1], Qt::LeftButton);
    EXPECT_TRUE(box.view()->preview()->shownPath().endsWith(QStringLiteral("shot-2.png")));
    EXPECT_FALSE(strip->tiles()[0]->isSelected());
    EXPECT_TRUE(strip->tiles()[1]->isSelected());
    EXPECT_EQ(strip->tiles()[0]->imageID(), "shot-1") << "the strip keeps its order";
    EXPECT_EQ(box.calls(), 0u);
    EXPECT_TRUE(box.controller.hasPanel());
    // The draft follows the click, so a box presented again opens on the same screenshot.
    EXPECT_EQ(box.view()->state().currentDraft().selectedImageID, "shot-2");

    // Clicking the preview asks to mark up the screenshot shown and closes the box.
    QTest::mouseClick(box.view()->preview(), Qt::LeftButton);
    EXPECT_EQ(box.annotated, (std::vector<std::string>{"shot-2"}));
    EXPECT_FALSE(box.controller.hasPanel());
    settle();
}

TEST(ComposePanelTest, TheBoxShowsWhatItsCaptureHas) {
    struct Case {
        int images;
        bool preview;
        QString placeholder;
    } cases[] = {
        {0, false, QStringLiteral("What's the issue?")},
        {1, true, QStringLiteral("What's wrong here?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.images);
        OpenBox box(c.images);
        ComposeView* view = box.view();
        EXPECT_EQ(view->preview() != nullptr, c.preview);
        EXPECT_EQ(view->strip() != nullptr, c.preview);
        EXPECT_EQ(view->textOnlyHeader() != nullptr, !c.preview);
        EXPECT_EQ(view->noteEditor()->placeholderText(), c.placeholder);
        // Application, window title and URL, separated by middle dots.
        EXPECT_EQ(view->contextRow()->shownTexts(),
                  (QStringList{QStringLiteral("Firefox"), QStringLiteral("·"),
                               QStringLiteral("Sign in — Example"), QStringLiteral("·"),
                               QStringLiteral("https://example.com/login?next=%2Fboard")}));
        EXPECT_EQ(view->width(), ComposeView::boxWidth);
        box.controller.dismiss();
        settle();
    }
}

TEST(ComposePanelTest, AGroupThatCannotBeMadeIsShownAndNothingIsSavedWithoutIt) {
    struct Case {
        const char* name;
        bool save; // Save pressed with the field open, else Return in the field
    } cases[] = {{"Return in the field", false}, {"Save with the field open", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBox box;
        // Every group the box asks for now fails with this reason.
        box.groupRefusal = "disk full";
        ComposeView* view = box.view();
        // Fills the menu without showing it; back() is "New group…".
        emit view->groupMenu()->aboutToShow();
        view->groupMenu()->actions().back()->trigger();
        QTest::keyClicks(view->newGroupField()->lineEdit(), QStringLiteral("Login"));
        if (c.save)
            view->saveButton()->click();
        else
            QTest::keyClick(view->newGroupField()->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(box.saved.empty());
        // The refusal keeps the box open, with the field and its typed name, so the same press can
        // be tried again.
        EXPECT_TRUE(box.panel && box.panel->isVisible());
        EXPECT_EQ(view->failure(), QStringLiteral("disk full"));
        EXPECT_TRUE(view->newGroupField()->isVisibleTo(view));
        EXPECT_EQ(view->newGroupField()->lineEdit()->text(), QStringLiteral("Login"));

        // Once the group can be made, the same press goes through.
        box.groupRefusal.reset();
        if (c.save)
            view->saveButton()->click();
        else
            QTest::keyClick(view->newGroupField()->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(view->failure().isEmpty());
        // Return only makes the group and shows it in the pill; Save makes it and then saves into
        // it.
        EXPECT_EQ(box.saved.size(), c.save ? 1u : 0u);
        if (c.save)
            EXPECT_EQ(box.saved[0].groupID, "new-Login");
        else
            EXPECT_EQ(view->groupPill()->shownName(), QStringLiteral("Login"));
        box.controller.dismiss();
        settle();
    }
}

TEST(ComposePanelTest, NewGroupFieldCreatesTheGroupAndSavesIntoIt) {
    OpenBox box;
    ComposeView* view = box.view();
    QMenu* menu = view->groupMenu();
    emit menu->aboutToShow();
    QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 3); // "No group", a divider, "New group…"
    EXPECT_EQ(items[0]->text(), QStringLiteral("No group"));
    EXPECT_TRUE(items[1]->isSeparator());
    items[2]->trigger();
    EXPECT_TRUE(view->newGroupField()->isVisibleTo(view));
    EXPECT_FALSE(view->groupPill()->isVisibleTo(view));
    // The confirm button stays off while the field is empty.
    EXPECT_FALSE(view->newGroupField()->confirmButton()->isEnabled());
    // Only spaces, so Return is ignored and the field stays open.
    QTest::keyClicks(view->newGroupField()->lineEdit(), QStringLiteral("  "));
    QTest::keyClick(view->newGroupField()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(view->newGroupField()->isVisibleTo(view)) << "a blank name does nothing";
    QTest::keyClicks(view->newGroupField()->lineEdit(), QStringLiteral("Login"));
    QTest::keyClick(view->newGroupField()->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(view->newGroupField()->isVisibleTo(view));
    EXPECT_EQ(view->groupPill()->shownName(), QStringLiteral("Login"));
    view->prioritySelector()->button(CapturePriority::high)->click();
    view->saveButton()->click();
    ASSERT_EQ(box.saved.size(), 1u);
    EXPECT_EQ(box.saved[0].groupID, "new-Login");
    EXPECT_EQ(box.saved[0].priority, CapturePriority::high);
    settle();
}

TEST(ComposePanelTest, EscapeInTheNewGroupFieldLeavesTheFieldBeforeTheBox) {
    struct Case {
        const char* name;
        bool focusField;
        int discardsAfterFirst;
        bool namingAfterFirst;
    } cases[] = {
        {"typing a group name", true, 0, false},
        {"naming, the keyboard in the note", false, 1, true},
    };
    // With focus in the field, the first Escape closes the field and keeps the box. With focus in
    // the note, the first Escape discards the box, though naming was under way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBox box(2);
        ComposeView* view = box.view();
        emit view->groupMenu()->aboutToShow();
        view->groupMenu()->actions().last()->trigger();
        QLineEdit* field = view->newGroupField()->lineEdit();
        QTest::keyClicks(field, QStringLiteral("Login"));
        (c.focusField ? static_cast<QWidget*>(field) : view->noteEditor())->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(box.discards, c.discardsAfterFirst);
        EXPECT_EQ(view->state().isNamingGroup, c.namingAfterFirst);
        if (!c.discardsAfterFirst) {
            EXPECT_TRUE(view->groupPill()->isVisibleTo(view));
            EXPECT_EQ(view->state().pending().images.size(), 2u);
            // Closing the field hands the keyboard back to the note, so the next Escape is the
            // box's.
            EXPECT_TRUE(view->noteEditor()->hasFocus());
            QTest::keyClick(view->noteEditor(), Qt::Key_Escape);
            EXPECT_EQ(box.discards, 1) << "a second Escape discards the box";
        }
        box.controller.dismiss();
        settle();
    }
}

TEST(ComposePanelTest, TheWheelScrollsTheScreenshotStripSideways) {
    struct Case {
        const char* name;
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"the wheel", {0, -120}, Qt::NoModifier},
        {"Shift+wheel", {0, -120}, Qt::ShiftModifier},
        {"Shift+wheel sent sideways", {-120, 0}, Qt::ShiftModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBox box(8);
        PendingStrip* strip = box.view()->strip();
        auto* scroll = strip->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QScrollBar* bar = scroll->horizontalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "eight screenshots overflow the box";
        // Wheel events are sent at the viewport's centre, where the strip's tiles are.
        const QPointF inside(scroll->viewport()->width() / 2.0, scroll->viewport()->height() / 2.0);
        // Twenty notches of 120 are more than eight screenshots need, so the bar must end at its
        // maximum whichever way the wheel turns.
        for (int turn = 0; turn < 20; ++turn) {
            QWheelEvent wheel(inside, scroll->viewport()->mapToGlobal(inside), QPoint(), c.angle,
                              Qt::NoButton, c.modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(scroll->viewport(), &wheel);
        }
        EXPECT_EQ(bar->value(), bar->maximum()) << "\"Add\" comes into reach";
        box.controller.dismiss();
        settle();
    }
}

TEST(ComposePanelTest, TheNoteKeepsItsCursorWhenTheBoxComesBack) {
    struct Case {
        const char* name;
        std::function<void(ComposeView&)> leave;
        const char* returningCapture;
        int cursor;
    };
    const QString typed = QStringLiteral("Button misaligned on login");
    // For the same capture id, the cursor comes back at 6, just after "Button". For another id it
    // goes to the end of the 26-character note.
    const Case cases[] = {
        {"after Add", [](ComposeView& v) { v.strip()->addTile()->click(); }, "capture-1", 6},
        {"after the mark-up", [](ComposeView& v) { v.preview()->click(); }, "capture-1", 6},
        {"after a failed save", [](ComposeView& v) { v.saveButton()->click(); }, "capture-1", 6},
        {"another capture starts at the note's end", [](ComposeView& v) { v.discard(); },
         "capture-2", int(typed.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBox box;
        QTest::keyClicks(box.view()->noteEditor(), typed);
        QTextCursor cursor = box.view()->noteEditor()->textCursor();
        cursor.setPosition(6);
        box.view()->noteEditor()->setTextCursor(cursor);
        c.leave(*box.view());
        EXPECT_FALSE(box.controller.hasPanel());
        PendingCapture again = box.pending(1);
        again.id = c.returningCapture;
        // The note comes back through the draft, as the flow would restore it.
        again.draft.note = toStdString(typed);
        box.controller.present(again, {}, box.callbacks());
        QPlainTextEdit* note = box.controller.panel()->view()->noteEditor();
        EXPECT_EQ(note->toPlainText(), typed);
        EXPECT_EQ(note->textCursor().position(), c.cursor);
        box.controller.dismiss();
        settle();
    }
}

TEST(ComposePanelTest, ALongGroupNameEndsInAnEllipsisAndKeepsTheChevron) {
    struct Case {
        const char* name;
        std::string group;
        bool cut;
    } cases[] = {
        {"a short name", "Login", false},
        {"a long name", "Checkout and payment flow regressions found in the spring release", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBox box;
        GroupPill* pill = box.view()->groupPill();
        // Set straight on the pill, so no group list is needed.
        pill->setGroup(CaptureGroup{.id = "g", .name = c.group, .colorHex = "#10B981"});
        // Sized to its own hint, so the cut follows the width it asks for.
        pill->resize(pill->sizeHint());
        // U+2026 is the one-character ellipsis.
        EXPECT_EQ(pill->visibleName().endsWith(QChar(0x2026)), c.cut);
        EXPECT_EQ(pill->visibleName() == toQString(c.group), !c.cut);
        EXPECT_TRUE(QRectF(pill->rect()).contains(pill->chevronRect()));
        // The pill may grow only 60 pixels past the name limit, room for its other parts.
        EXPECT_LE(pill->width(), GroupPill::nameWidthLimit + 60);
        box.controller.dismiss();
        settle();
    }
}

// A text field's ring is around its well; Return on the group pill opens its menu.
TEST(ComposePanelTest, EveryTabStopHasANameAndShowsWhereTheKeyboardIs) {
    // For a text field, the parent is grabbed with the field's own area blacked out, so the ring
    // around its well is compared and the text and blinking cursor are not.
    const auto look = [](QWidget* stop) {
        const bool field = qobject_cast<QLineEdit*>(stop) || qobject_cast<QPlainTextEdit*>(stop);
        QImage picture = (field ? stop->parentWidget() : stop)->grab().toImage();
        if (field) // the text and its cursor aside
            QPainter(&picture).fillRect(stop->geometry(), Qt::black);
        return picture;
    };
    for (int images : {0, 2}) {
        OpenBox box(images);
        // Waits for thumbnails so loading screenshots cannot change the pictures being compared.
        ASSERT_TRUE(QTest::qWaitFor([&] { return box.loader.cache().count() >= size_t(images); }));
        QWidget* at = box.view()->noteEditor();
        // Walks the Tab chain from the note until focus comes back to it, stopping after 20 stops
        // in case the chain never closes.
        for (int stop = 0; stop < 20 && (!stop || at != box.view()->noteEditor()); ++stop) {
            QTest::keyClick(at, Qt::Key_Tab);
            at = QApplication::focusWidget();
            SCOPED_TRACE(std::to_string(images) + at->metaObject()->className());
            EXPECT_NE(QAccessible::queryAccessibleInterface(at)->text(QAccessible::Name), u"");
            const QImage focused = look(at);
            at->clearFocus();
            // The same widget pictured with and without focus must differ, or the focus shows
            // nowhere.
            EXPECT_NE(look(at), focused) << "no ring";
            at->setFocus();
        }
        QMenu* menu = box.view()->groupMenu();
        bool opened = false;
        // The zero timer fires only once an event loop runs after Return. It records whether the
        // menu is showing and closes it, so the test can go on.
        QTimer::singleShot(0, menu, [&] { opened = menu->isVisible() && menu->close(); });
        box.view()->groupPill()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box.view()->groupPill(), Qt::Key_Return);
        EXPECT_TRUE(opened);
        box.controller.dismiss();
        settle();
    }
}
