#include "compose/ComposeView.h"
#include "detail/NoteSection.h"
#include "library/Library.h"

#include "FakeTimer.h"
#include "LibraryFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

using namespace tavro;
using namespace Qt::StringLiterals;
using tavro::test::LibraryFixture;

namespace {

// What a person does in an editor: a key pressed, or text typed.
using Step = std::variant<QKeyCombination, const char*>;

const QKeyCombination toStart = Qt::ControlModifier | Qt::Key_Home;
const QKeyCombination toEnd = Qt::ControlModifier | Qt::Key_End;
const QKeyCombination paste = Qt::ControlModifier | Qt::Key_V;
const QKeyCombination right = QKeyCombination(Qt::Key_Right);
const QKeyCombination shiftRight = Qt::ShiftModifier | Qt::Key_Right;
const QKeyCombination shiftLeft = Qt::ShiftModifier | Qt::Key_Left;
const QKeyCombination back = QKeyCombination(Qt::Key_Backspace);
const QKeyCombination enter = QKeyCombination(Qt::Key_Return);
const QKeyCombination shiftEnter = Qt::ShiftModifier | Qt::Key_Return;

// A note editor's note given `note`, with the clipboard holding `clipboard`, edited by `steps`:
// what it is once the user leaves it (`stored`) and whether the editor says it is full.
struct Case {
    const char* name;
    std::string note;
    std::vector<Step> steps;
    std::string stored;
    QString clipboard = {};
    bool saysFull = false;
};

void press(QWidget* editor, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (const auto* key = std::get_if<QKeyCombination>(&step))
            QTest::keyClick(editor, key->key(), key->keyboardModifiers());
        else
            QTest::keyClicks(editor, QString::fromUtf8(std::get<const char*>(step)));
    }
}

void check(const Case& c, const char* editorName, QWidget* editor, QLabel* word,
           const std::function<std::string()>& result) {
    SCOPED_TRACE(editorName);
    QGuiApplication::clipboard()->setText(c.clipboard);
    press(editor, c.steps);
    EXPECT_EQ((word->isVisibleTo(word->window()) ? word->text() : QString()).toStdString(),
              c.saysFull ? "A note holds at most 100,000 characters." : "");
    const std::string stored = result();
    EXPECT_TRUE(stored == c.stored) << stored.size() << " bytes: " << stored.substr(0, 80);
}

// Runs every case on the app's note editors as the user finds them: the detail pane's, with the
// note stored in the library, and the note box's, with the note in its draft.
void onEveryNoteEditor(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryFixture f;
        const Capture capture = LibraryFixture::makeCapture(c.note);
        ASSERT_TRUE(test::awaitWrite(f.library->add(capture, {}, {})));
        f.settle();
        NoteSection pane(*f.library, capture.id, std::make_unique<test::FakeTimer>());
        check(c, "the pane's note", pane.editor(), pane.fullNote(), [&] {
            pane.flush();
            f.settle();
            return f.store().capture(capture.id)->note;
        });
        PendingCapture pending;
        pending.mode = CaptureMode::text;
        pending.draft.note = c.note;
        ComposeView box(pending, {}, std::nullopt, f.thumbnails, {});
        check(c, "the note box's note", box.noteEditor(), box.fullNote(),
              [&] { return box.state().note; });
    }
}

} // namespace

// An agent's or a draft's note holds characters a text document keeps otherwise (no-break spaces,
// line and paragraph separators, every kind of line break): the user's change is stored with them
// as they were.
TEST(NoteEditorsTest, TheNoteIsStoredAsItWasWithOnlyTheUsersChange) {
    onEveryNoteEditor({
        {"characters a document keeps otherwise, typed before and after",
         "Pay\u00A0now\u2028then\r\nship\rb\u2029c\uFDD0d\r\n",
         {toStart, "!", toEnd, "\u00A0x"},
         "!Pay\u00A0now\u2028then\r\nship\rb\u2029c\uFDD0d\r\n\u00A0x"},
        {"Enter before a loaded break", "ab\r\ncd", {toStart, right, right, enter}, "ab\n\r\ncd"},
        {"Shift+Enter beside a loaded line separator",
         "ab\u2028cd",
         {toEnd, shiftEnter, "e"},
         "ab\u2028cd\ne"},
        {"a loaded break taken out",
         "ab\r\ncd\r\nef",
         {toStart, right, right, right, back},
         "abcd\r\nef"},
        {"typing over a loaded break",
         "ab\r\ncd\r\nef",
         {toStart, right, shiftRight, shiftRight, shiftRight, "X"},
         "aXd\r\nef"},
    });
}

// No edit makes a note longer than 100,000 characters, which the agent server and the board's
// other computers refuse: a paste brings what fits, whole characters only, typing stops at the
// limit, and the word under the note says why. A note stored longer before stays whole.
TEST(NoteEditorsTest, ANoteTakesAtMostItsLimitAndSaysSo) {
    const std::string full(100'000, 'a');
    onEveryNoteEditor({
        {"a full note as it opens", full, {}, full, {}, true},
        {"typing into a full note", full, {toEnd, "xyz"}, full, {}, true},
        {"a paste over a selection, of whole characters only",
         full,
         {toEnd, shiftLeft, shiftLeft, shiftLeft, paste},
         full.substr(3) + "12\U0001F1EB\U0001F1F7",
         u"12\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"_s,
         true},
        {"a note stored longer before", full + "cc", {toEnd, "x", back}, full + "c", {}, true},
        {"a full note made shorter", full, {toEnd, back}, full.substr(1), {}, false},
    });
}
