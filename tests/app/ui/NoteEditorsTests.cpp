#include "compose/ComposeView.h"
#include "detail/NoteSection.h"
#include "library/Library.h"
#include "ui/NoteEditors.h"
#include "ui/PlainLineEdit.h"

#include "FakeTimer.h"
#include "LibraryFixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using namespace tavro;
using namespace Qt::StringLiterals;
using tavro::test::LibraryFixture;

namespace {

// A selection between UTF-16 offsets (a caret where they are one), set as a screen reader sets it.
using SetFromOutside = std::pair<int, int>;

// What a person does in an editor: a key pressed, text typed, or a caret set from outside.
using Step = std::variant<QKeyCombination, const char*, SetFromOutside>;

const QKeyCombination toStart = Qt::ControlModifier | Qt::Key_Home;
const QKeyCombination toEnd = Qt::ControlModifier | Qt::Key_End;
const QKeyCombination paste = Qt::ControlModifier | Qt::Key_V;
const QKeyCombination right = QKeyCombination(Qt::Key_Right);
const QKeyCombination shiftRight = Qt::ShiftModifier | Qt::Key_Right;
const QKeyCombination shiftLeft = Qt::ShiftModifier | Qt::Key_Left;
const QKeyCombination back = QKeyCombination(Qt::Key_Backspace);
const QKeyCombination enter = QKeyCombination(Qt::Key_Return);
const QKeyCombination shiftEnter = Qt::ShiftModifier | Qt::Key_Return;
const QKeyCombination all = Qt::ControlModifier | Qt::Key_A;
const QKeyCombination nextWord = Qt::ControlModifier | Qt::Key_Right;
const QKeyCombination lineEnd = QKeyCombination(Qt::Key_End);
const QKeyCombination selectToEnd = Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_End;

// A note editor's note given `note`, with the clipboard holding `clipboard`, edited by `steps`:
// what it is once the user leaves it (`stored`), whether the editor says it is full, and, where
// given, whether its lines break anywhere rather than between words.
struct Case {
    const char* name;
    std::string note;
    std::vector<Step> steps;
    std::string stored;
    QString clipboard = {};
    bool saysFull = false;
    std::optional<bool> breaksAnywhere = std::nullopt;
};

void press(QWidget* editor, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (const auto* key = std::get_if<QKeyCombination>(&step)) {
            QTest::keyClick(editor, key->key(), key->keyboardModifiers());
        } else if (const auto* set = std::get_if<SetFromOutside>(&step)) {
            QAccessible::queryAccessibleInterface(editor)->textInterface()->setSelection(
                0, set->first, set->second);
        } else {
            QTest::keyClicks(editor, QString::fromUtf8(std::get<const char*>(step)));
        }
    }
}

void check(const Case& c, const char* editorName, QWidget* editor, const QTextDocument* document,
           QLabel* word, const std::function<std::string()>& result) {
    SCOPED_TRACE(editorName);
    QGuiApplication::clipboard()->setText(c.clipboard);
    press(editor, c.steps);
    if (c.breaksAnywhere) {
        EXPECT_EQ(document->defaultTextOption().wrapMode(),
                  *c.breaksAnywhere ? QTextOption::WrapAnywhere
                                    : QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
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
        check(c, "the pane's note", pane.editor(), pane.editor()->document(), pane.fullNote(), [&] {
            pane.flush();
            f.settle();
            return f.store().capture(capture.id)->note;
        });
        PendingCapture pending;
        pending.mode = CaptureMode::text;
        pending.draft.note = c.note;
        ComposeView box(pending, {}, std::nullopt, f.thumbnails, {});
        check(c, "the note box's note", box.noteEditor(), box.noteEditor()->document(),
              box.fullNote(), [&] { return box.state().note; });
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
        // A screen reader's caret between an emoji's halves, or inside a flag, moves on past it;
        // its selection takes in the characters it cuts.
        {"a caret inside an emoji", "a\U0001F600b", {SetFromOutside{2, 2}, "x"}, "a\U0001F600xb"},
        {"in a flag", "\U0001F1EB\U0001F1F7", {SetFromOutside{2, 2}, "x"}, "\U0001F1EB\U0001F1F7x"},
        {"a selection across half an emoji", "a\U0001F600b", {SetFromOutside{4, 2}, "x"}, "ax"},
    });
    PlainLineEdit field;
    field.setText(u"a\U0001F600b"_s);
    QAccessible::queryAccessibleInterface(&field)->textInterface()->setCursorPosition(2);
    QTest::keyClicks(&field, u"x"_s);
    EXPECT_EQ(field.text(), u"a\U0001F600xb"_s);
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

// The toolkit lays a word out whole before it breaks it, again for each of its lines: a note whose
// words longer than a line take more than one of 5,000 characters (a pasted key, a minified line)
// breaks its lines anywhere instead, and between words again once they take less.
TEST(NoteEditorsTest, ANoteBreaksItsLinesAnywhereOnlyWhileItsLongWordsWouldTakeTooLong) {
    const std::string word(5000, 'k');
    const std::string longer = word + "k";
    const std::string twoWords = std::string(3600, 'x') + " " + std::string(3600, 'y');
    onEveryNoteEditor({
        {"a longer word as it opens",
         "see " + longer + " end",
         {},
         "see " + longer + " end",
         {},
         false,
         true},
        {"a word of 5,000 characters", word + " end", {}, word + " end", {}, false, false},
        {"two long words together", twoWords, {}, twoWords, {}, false, true},
        {"a word typed longer", word, {toEnd, "k"}, longer, {}, false, true},
        {"a longer word made shorter", longer, {toEnd, back}, word, {}, false, false},
        {"a longer word pasted",
         "Pay now",
         {toEnd, paste},
         "Pay now" + longer,
         QString::fromStdString(longer),
         false,
         true},
        {"a paragraph break typed into a longer word",
         "Pay," + longer,
         {toStart, nextWord, enter},
         "Pay\n," + longer,
         {},
         false,
         true},
        {"an edit in another paragraph",
         longer + "\nPay now",
         {toEnd, back},
         longer + "\nPay no",
         {},
         false,
         true},
        {"a longer word's paragraph taken out",
         "Pay\n" + longer,
         {toStart, lineEnd, selectToEnd, back},
         "Pay",
         {},
         false,
         false},
        {"the whole note typed over", longer + "\nPay", {all, "ab"}, "ab", {}, false, false},
        {"the note emptied, then typed", longer, {all, back, "ab"}, "ab", {}, false, false},
    });
    // A note changed elsewhere, shown in place of the one the editor holds.
    NotePlainTextEdit editor(100'000);
    for (const std::string& note : {longer, std::string("Pay now"), longer + "\nPay", word}) {
        editor.note().load(QString::fromStdString(note));
        EXPECT_EQ(editor.document()->defaultTextOption().wrapMode() == QTextOption::WrapAnywhere,
                  note.size() > word.size())
            << note.size();
        EXPECT_EQ(editor.note().stored().toStdString(), note);
    }
}
