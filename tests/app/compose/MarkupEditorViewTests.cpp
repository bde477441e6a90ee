// The editor window and its controls, driven as a user would, on Qt's offscreen platform.
#include "MarkupEditorSupport.h"

#include "compose/MarkupControls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tavro;
using tavro::test::EditorFixture;

namespace {

// Returns the first button whose accessible name matches exactly, or null if none does; the tests
// dereference the result directly, so each name they pass must exist in the window.
QAbstractButton* buttonNamed(QWidget& root, const char* name) {
    for (auto* button : root.findChildren<QAbstractButton*>())
        if (button->accessibleName() == QString::fromUtf8(name))
            return button;
    return nullptr;
}

// Gives the widget that holds the named button, whose enabled state and opacity effect show
// whether the whole row of choices is usable.
QWidget* groupOf(QWidget& root, const char* buttonName) {
    return buttonNamed(root, buttonName)->parentWidget();
}

// Before each test, writes an 800 by 500 screenshot and opens it; the assertions in SetUp stop a
// test before its body if no editor window appears or it is never exposed.
class MarkupEditorViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        image = test::writeScreenshot("2026/12/shot.png", 800, 500);
        f.open(image);
        ASSERT_TRUE(f.controller.hasWindow());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.controller.window()));
    }
    // Dereferences the controller's window, so it is only valid while hasWindow() is true.
    QWidget& window() { return *f.controller.window(); }

    EditorFixture f;
    CaptureImage image;
};

TEST_F(MarkupEditorViewTest, OpensTitledAndSizedWithTheStoredChoices) {
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Mark up screenshot"));
    // Cut to a screen too small for it, as the test platform's of 800 by 600 is.
    EXPECT_EQ(window().size(),
              QSize(940, 700).boundedTo(window().screen()->availableGeometry().size()));
    EXPECT_EQ(window().minimumSize(), QSize(640, 480));
    EXPECT_TRUE(buttonNamed(window(), "Draw")->isChecked());
    EXPECT_TRUE(buttonNamed(window(), "Red")->isChecked());
    EXPECT_TRUE(buttonNamed(window(), "Medium")->isChecked());
    EXPECT_EQ(f.view().hint(), QStringLiteral("Drag to draw freehand."));
    // A fresh editor has no marks, so nothing can be undone, redone or cleared.
    for (const char* name : {"Undo", "Redo", "Clear all marks"})
        EXPECT_FALSE(buttonNamed(window(), name)->isEnabled()) << name;
}

TEST_F(MarkupEditorViewTest, ChoicesAreStoredAtOnceAndBlurDimsColourAndWidth) {
    buttonNamed(window(), "Box")->click();
    buttonNamed(window(), "Green")->click();
    buttonNamed(window(), "Large")->click();
    // Each click is written to the preferences at once; the widths are stored as an index, with
    // Large as 2.
    EXPECT_EQ(f.preferences.text(PreferenceKey::markupTool), "rectangle");
    EXPECT_EQ(f.preferences.text(PreferenceKey::markupColor), "#34C759");
    EXPECT_EQ(f.preferences.integer(PreferenceKey::markupWidth), 2);
    EXPECT_EQ(f.view().hint(), QStringLiteral("Drag to place a box."));

    buttonNamed(window(), "Blur")->click();
    // Blur disables the colour and width rows and dims each to 0.35 opacity.
    for (const char* member : {"Green", "Small"}) {
        QWidget* group = groupOf(window(), member);
        EXPECT_FALSE(group->isEnabled()) << member;
        // The static_cast takes the row's graphics effect to be an opacity effect; a row without
        // one would crash here.
        EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(group->graphicsEffect())->opacity(),
                         0.35);
    }
    // QAbstractButton::click does nothing on a disabled button, so the stored colour stays the one
    // chosen before Blur.
    buttonNamed(window(), "White")->click();
    EXPECT_EQ(f.preferences.text(PreferenceKey::markupColor), "#34C759");

    buttonNamed(window(), "Arrow")->click();
    EXPECT_TRUE(groupOf(window(), "Small")->isEnabled());
    EXPECT_DOUBLE_EQ(
        static_cast<QGraphicsOpacityEffect*>(groupOf(window(), "Small")->graphicsEffect())
            ->opacity(),
        1.0);
}

// Both the press and the toggle action must check a radio choice; Small after Large shows that the
// width chosen last is the one kept, as index 0.
TEST_F(MarkupEditorViewTest, AScreenReaderChoosesEachToolColourAndWidth) {
    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    for (const auto& [name, action] : {std::pair{"Box", press},
                                       {"Highlight", toggle},
                                       {"Blue", toggle},
                                       {"Large", press},
                                       {"Small", toggle}}) {
        SCOPED_TRACE(name);
        QAccessibleInterface* choice =
            QAccessible::queryAccessibleInterface(buttonNamed(window(), name));
        // A null interface is mapped to NoRole so the assertion fails instead of crashing on the
        // next line.
        ASSERT_EQ(choice ? choice->role() : QAccessible::NoRole, QAccessible::RadioButton);
        choice->actionInterface()->doAction(action);
        EXPECT_TRUE(choice->state().checked);
    }
    EXPECT_EQ(f.view().state().style(), (MarkupStyle{"highlight", "#0A84FF", 0}));
}

TEST_F(MarkupEditorViewTest, DragsBecomeShapesAndTheKeysReachUndoRedoSaveAndCancel) {
    buttonNamed(window(), "Box")->click();
    f.drag({200, 200}, {400, 350});
    ASSERT_EQ(f.view().state().shapes().size(), 1u);
    EXPECT_TRUE(buttonNamed(window(), "Undo")->isEnabled());
    EXPECT_FALSE(buttonNamed(window(), "Redo")->isEnabled());

    // Ctrl+Z undoes the box and Ctrl+Shift+Z brings it back.
    QTest::keyClick(&window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(f.view().state().shapes().empty());
    QTest::keyClick(&window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.view().state().shapes().size(), 1u);
    QTest::keyClick(&window(), Qt::Key_Y, Qt::ControlModifier);
    // With nothing left to redo, Ctrl+Y leaves the one shape as it is.
    EXPECT_EQ(f.view().state().shapes().size(), 1u);

    QTest::keyClick(&window(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(f.saved.size(), 1u);
    EXPECT_EQ(f.saved[0].shapes.size(), 1u);
    EXPECT_EQ(f.saved[0].shapes[0].tool, AnnotationTool::rectangle);
    EXPECT_FALSE(f.controller.hasWindow());
    // Saving closes the editor without counting as an ending without a save.
    EXPECT_EQ(f.ended, 0);
}

TEST_F(MarkupEditorViewTest, AFailedSaveKeepsTheEditorOpenWithItsMarksAndTheReason) {
    buttonNamed(window(), "Box")->click();
    f.drag({200, 200}, {400, 350});
    // Setting a refusal makes the next save fail with that reason, though the attempt is still
    // recorded in saved.
    f.refusal = "disk full";
    QTest::keyClick(&window(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(f.saved.size(), 1u);
    ASSERT_TRUE(f.controller.hasWindow());
    EXPECT_EQ(f.view().state().shapes().size(), 1u);
    // The reason is shown as a fixed summary over a detail that is capitalised and ends with a
    // full stop.
    EXPECT_EQ(f.view().saveFailure(), QStringLiteral("Your marks couldn't be saved.\nDisk full."));
    EXPECT_EQ(f.ended, 0);

    // Saving again once the cause is gone closes it, with the same marks.
    f.refusal.reset();
    buttonNamed(window(), "Save marks")->click();
    ASSERT_EQ(f.saved.size(), 2u);
    EXPECT_EQ(f.saved[1], f.saved[0]);
    EXPECT_FALSE(f.controller.hasWindow());
    EXPECT_EQ(f.ended, 0);
}

TEST_F(MarkupEditorViewTest, EscapeAndTheCloseButtonEndWithoutASaveOnce) {
    QTest::keyClick(&window(), Qt::Key_Escape);
    EXPECT_FALSE(f.controller.hasWindow());
    EXPECT_EQ(f.ended, 1);

    f.open(image);
    f.controller.window()->close();
    EXPECT_FALSE(f.controller.hasWindow());
    (void)QTest::qWaitFor([&] { return f.ended == 2; }, 2000);
    EXPECT_EQ(f.ended, 2);
    EXPECT_TRUE(f.saved.empty());
}

TEST_F(MarkupEditorViewTest, PresentingAgainReplacesTheEditorWithoutItsCallbacks) {
    QPointer<QWidget> first = &window();
    f.open(image);
    (void)QTest::qWaitFor([&] { return first.isNull() || !first->isVisible(); }, 2000);
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    EXPECT_NE(f.controller.window(), first.data());
    EXPECT_EQ(f.ended, 0);
    EXPECT_TRUE(f.saved.empty());
}

TEST_F(MarkupEditorViewTest, StoredMarksOpenAsShapesOverTheOriginal) {
    // The fixture's editor is dismissed first so that the marked image opens in a new one.
    f.controller.dismiss();
    CaptureImage marked = image;
    marked.annotatedPath = "2026/12/shot-marked.png";
    const Annotation stored{
        {{"a", AnnotationTool::ellipse, "#FF3B30", 0.005, {{0.1, 0.1}, {0.5, 0.5}}}}};
    marked.annotationJSON = stored.encoded();
    f.open(marked);
    EXPECT_EQ(f.view().state().annotation(), stored);
    // The size comes from the original 800 by 500 screenshot, not from the marked copy.
    EXPECT_EQ(f.view().state().originalSize(), (PixelSize{800, 500}));
    // Marks loaded from storage can be undone like ones drawn in this session.
    EXPECT_TRUE(buttonNamed(window(), "Undo")->isEnabled());
}

TEST(MarkupEditorControllerTest, AMissingOrDamagedScreenshotSaysWhichAndEndsWithoutASave) {
    EditorFixture f;
    CaptureImage gone;
    gone.id = "x";
    gone.imagePath = "2026/12/gone.png";
    // No file is written for this image, so opening it gives an alert of title and message split
    // by a bar, with the full path under the captures root, and counts one ending.
    f.open(gone);
    EXPECT_FALSE(f.controller.hasWindow());
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_EQ(f.alerts[0], QStringLiteral("That screenshot is missing|Tavro couldn't find ") +
                               toQString((TavroPaths::capturesRoot() / gone.imagePath).string()) +
                               u'.');
    EXPECT_EQ(f.ended, 1);
    EXPECT_TRUE(f.saved.empty());
    const auto cut = TavroPaths::capturesRoot() / "2026/12/cut.png";
    // A file that exists but is cut short gives the damaged alert instead of the missing one.
    test::writeFile(cut, "\x89PNG cut short");
    gone.imagePath = "2026/12/cut.png";
    f.open(gone);
    EXPECT_EQ(f.alerts.back(),
              QStringLiteral("That screenshot can't be opened|Tavro couldn't read ") +
                  toQString(cut.string()) + QStringLiteral(": the file is damaged."));
}

TEST(MarkupEditorControllerTest, AStoredWidthOutsideTheChoicesDrawsTheMiddleWidth) {
    EditorFixture f;
    // Both a width index and a tool name outside the choices fall back, to Medium and Draw, and
    // the shape then drawn takes that pen and width.
    f.preferences.setInteger(PreferenceKey::markupWidth, 9);
    f.preferences.setText(PreferenceKey::markupTool, "spray");
    f.open(test::writeScreenshot("2026/12/w.png", 400, 300));
    ASSERT_TRUE(f.controller.hasWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.controller.window()));
    EXPECT_TRUE(buttonNamed(*f.controller.window(), "Medium")->isChecked());
    EXPECT_TRUE(buttonNamed(*f.controller.window(), "Draw")->isChecked());
    f.drag({100, 100}, {300, 200});
    ASSERT_EQ(f.view().state().shapes().size(), 1u);
    EXPECT_EQ(f.view().state().shapes()[0].lineWidth, 0.005);
    EXPECT_EQ(f.view().state().shapes()[0].tool, AnnotationTool::pen);
}

} // namespace
