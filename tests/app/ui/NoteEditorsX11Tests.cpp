/*
 * Saves pictures of the app's two note editors holding a full 100,000-character note: the detail
 * pane, opened by clicking the board's only card, and the note box, filled by pasting twice the
 * limit. Both tests first check that the editor holds the full note and shows its explanatory word
 * below. They wait for real windows to be exposed, so they need a running display.
 */
#include "board/BoardView.h"
#include "board/CaptureBoardView.h"
#include "compose/ComposePanel.h"
#include "compose/ComposeView.h"
#include "detail/CaptureDetailView.h"
#include "detail/NoteSection.h"
#include "library/Library.h"
#include "ui/NoteDocument.h"
#include "values/Preferences.h"
#include "values/Utf8.h"

#include "../compose/ComposeFixture.h"
#include "LibraryFixture.h"
#include "RecordingActions.h"
#include "ViewPicture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSettings>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace tavro;

namespace {

// A note of exactly 100,000 characters, as an agent's log pasted whole would leave it.
std::string fullNote() {
    // Log lines with varying minutes (10 to 59) and request numbers are appended until there are
    // at least 100,000 bytes. All of it is ASCII, so bytes and characters count the same.
    std::string note;
    for (int line = 0; note.size() < 100'000; ++line)
        note += "12:" + std::to_string(10 + line % 50) +
                ":07 ERROR checkout: the total overlaps the Pay button (request " +
                std::to_string(4000 + line) + ")\n";
    // Resizing cuts the last line short, leaving exactly 100,000 characters.
    note.resize(100'000);
    return note;
}

} // namespace

TEST(NoteEditorsPicture, ThePaneWithAFullNote) {
    test::LibraryFixture f;
    const Capture capture =
        test::LibraryFixture::makeCapture(fullNote(), CapturePriority::high, CaptureMode::text);
    ASSERT_TRUE(test::awaitWrite(f.library->add(capture, {"checkout"}, {})));
    f.settle();
    test::TempFolder folder;
    // Both the current and the legacy settings files live in the temporary folder, so none of the
    // user's own settings are read.
    QSettings legacy(toQString((folder.path() / "legacy.conf").string()), QSettings::IniFormat);
    Preferences preferences(
        std::make_unique<QSettings>(toQString((folder.path() / "current.conf").string()),
                                    QSettings::IniFormat),
        legacy);
    test::RecordingActions actions;
    BoardView dashboard(*f.library, preferences, actions);
    dashboard.resize(1180, 760);
    dashboard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dashboard));
    CaptureBoardView& board = *dashboard.board();
    ASSERT_EQ(board.count(), 1u);
    // Clicking the only card's centre opens its detail pane. settle lets the library's pending
    // work finish before the pane is inspected.
    QTest::mouseClick(board.viewport(), Qt::LeftButton, Qt::NoModifier, board.itemRect(0).center());
    f.settle();
    ASSERT_NE(dashboard.detail(), nullptr);
    NoteSection& note = *dashboard.detail()->note();
    // The note is full as soon as it loads, and the word saying so appears within two seconds.
    EXPECT_TRUE(note.note().isFull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return note.fullNote()->isVisible(); }, 2000));
    EXPECT_EQ(note.fullNote()->text(), QStringLiteral("A note holds at most 100,000 characters."));
    // The editor is focused with the caret at the end, so the picture shows the limit as the user
    // typing there would meet it.
    note.editor()->setFocus();
    note.editor()->moveCursor(QTextCursor::End);
    test::savePicture(dashboard, QStringLiteral("note-full-pane"));
}

// The user pastes a log longer than a note into the box.
TEST(NoteEditorsPicture, TheNoteBoxWithAFullNote) {
    test::ComposeFixture fixture;
    fixture.controller.present(fixture.pending(1), {}, fixture.callbacks());
    ComposePanel* panel = fixture.controller.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // Waiting for the thumbnail loader's cache to hold an entry ensures the picture includes the
    // capture's thumbnail.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.loader.cache().count() >= 1; }, 5000));
    ComposeView& view = *panel->view();
    EXPECT_FALSE(view.fullNote()->isVisible());
    // The clipboard holds twice the limit. The paste keeps only the first 100,000 characters,
    // which are exactly fullNote().
    QGuiApplication::clipboard()->setText(toQString(fullNote() + fullNote()));
    QTest::keyClick(view.noteEditor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view.state().note, fullNote());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.fullNote()->isVisible(); }, 2000));
    // The word takes a line of its own under the note: the box grows for it, nothing overlaps.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // All three rectangles are mapped into the panel's coordinates so they can be compared
            // with one another.
            const QRect word(view.fullNote()->mapTo(panel, QPoint()), view.fullNote()->size());
            const QRect editor(view.noteEditor()->mapTo(panel, QPoint()),
                               view.noteEditor()->size());
            const QRect box(view.mapTo(panel, QPoint()), view.size());
            return word.top() > editor.bottom() && box.contains(word);
        },
        2000));
    test::savePicture(*panel, QStringLiteral("note-full-box"));
    // The panel is dismissed once its picture is saved.
    fixture.controller.dismiss();
}
