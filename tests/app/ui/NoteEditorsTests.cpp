#include "compose/ComposeView.h"
#include "detail/NoteSection.h"
#include "library/Library.h"
#include "values/Utf8.h"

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
#include <memory>
#include <string>
#include <variant>
#include <vector>

using namespace tavro;
using tavro::test::LibraryFixture;

namespace {

// What a person does in an editor: keys with modifiers, and text typed.
using Key = std::variant<QKeyCombination, QString>;
using Keys = std::vector<Key>;

const Key toStart = QKeyCombination(Qt::ControlModifier, Qt::Key_Home);
const Key toEnd = QKeyCombination(Qt::ControlModifier, Qt::Key_End);
const Key paste = QKeyCombination(Qt::ControlModifier, Qt::Key_V);
const Key back = QKeyCombination(Qt::Key_Backspace);
const Key enter = QKeyCombination(Qt::Key_Return);

Keys repeated(QKeyCombination key, int times) {
    return Keys(std::size_t(times), key);
}

Keys operator+(Keys keys, const Keys& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

void press(QWidget* editor, const Keys& keys) {
    for (const Key& key : keys) {
        if (const auto* text = std::get_if<QString>(&key))
            QTest::keyClicks(editor, *text);
        else {
            const auto combination = std::get<QKeyCombination>(key);
            QTest::keyClick(editor, combination.key(), combination.keyboardModifiers());
        }
    }
}

// A note editor of the app with a note in it, as the user finds it: the detail pane's, with the
// note stored in the library, and the note box's, with the note in its draft.
struct NoteEditor {
    std::string name;
    QWidget* editor;
    QWidget* view;
    // What the note is once the user leaves it: stored, or handed to the flow.
    std::function<std::string()> result;
};

struct PaneNote {
    explicit PaneNote(const std::string& note) {
        const Capture capture = LibraryFixture::makeCapture(note);
        EXPECT_TRUE(test::awaitWrite(f.library->add(capture, {}, {})));
        f.settle();
        section = std::make_unique<NoteSection>(*f.library, capture.id,
                                                std::make_unique<test::FakeTimer>());
        id = capture.id;
    }
    NoteEditor editor() {
        return {"the pane's note", section->editor(), section.get(), [this] {
                    section->flush();
                    f.settle();
                    return f.store().capture(id)->note;
                }};
    }

    LibraryFixture f;
    std::string id;
    std::unique_ptr<NoteSection> section;
};

struct BoxNote {
    BoxNote(const std::string& note, ThumbnailLoader& loader) {
        PendingCapture pending;
        pending.id = "capture-1";
        pending.mode = CaptureMode::text;
        pending.draft.note = note;
        view = std::make_unique<ComposeView>(pending, std::vector<CaptureGroup>{}, std::nullopt,
                                             loader, ComposeCallbacks{});
    }
    NoteEditor editor() {
        return {"the note box's note", view->noteEditor(), view.get(), [this] {
                    return view->state().note;
                }};
    }

    std::unique_ptr<ComposeView> view;
};

// Runs `check` on both note editors, each given `note`.
void onEveryNoteEditor(const std::string& note, const std::function<void(NoteEditor)>& check) {
    PaneNote pane(note);
    check(pane.editor());
    BoxNote box(note, pane.f.thumbnails);
    check(box.editor());
}

bool saysTheNoteIsFull(QWidget* view) {
    for (QLabel* label : view->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("A note holds at most 100,000 characters.") &&
            label->isVisibleTo(view))
            return true;
    return false;
}

} // namespace

// An agent's or a draft's note holds characters a text document keeps otherwise (no-break spaces,
// line and paragraph separators, carriage returns): the user's change is stored with them as
// they were.
TEST(NoteEditorsTest, TheNoteIsStoredAsItWasWithOnlyTheUsersChange) {
    struct Case {
        const char* name;
        std::string note;
        Keys keys;
        std::string stored;
    };
    const std::vector<Case> cases{
        {"no-break spaces and a line separator",
         "Pay\u00A0now\u00A0\u2192 Checkout\u2028then ship",
         {toEnd, QStringLiteral("!")},
         "Pay\u00A0now\u00A0\u2192 Checkout\u2028then ship!"},
        {"carriage returns and line feeds",
         "first\r\nsecond\r\nthird\r\n",
         {toStart, QStringLiteral("!")},
         "!first\r\nsecond\r\nthird\r\n"},
        {"a lone carriage return, a paragraph separator and a frame mark",
         "a\rb\u2029c\uFDD0d",
         {toEnd, QStringLiteral("!")},
         "a\rb\u2029c\uFDD0d!"},
        {"a line typed before a loaded line break", "one\r\ntwo",
         Keys{toStart} + repeated(QKeyCombination(Qt::Key_Right), 3) + Keys{enter}, "one\n\r\ntwo"},
        {"a loaded line break taken out", "one\r\ntwo\r\nthree",
         Keys{toStart} + repeated(QKeyCombination(Qt::Key_Right), 4) + Keys{back},
         "onetwo\r\nthree"},
        {"a selection across a loaded line break typed over", "one\r\ntwo\r\nthree",
         Keys{toStart} + repeated(QKeyCombination(Qt::Key_Right), 2) +
             repeated(QKeyCombination(Qt::ShiftModifier, Qt::Key_Right), 4) +
             Keys{QStringLiteral("X")},
         "onXo\r\nthree"},
        {"a no-break space typed", "plain", {toEnd, QStringLiteral("\u00A0x")}, "plain\u00A0x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onEveryNoteEditor(c.note, [&](NoteEditor note) {
            SCOPED_TRACE(note.name);
            press(note.editor, c.keys);
            EXPECT_EQ(note.result(), c.stored);
        });
    }
}

// No edit makes a note longer than 100,000 characters, which the agent server and the board's
// other computers refuse: a paste brings what fits, whole characters only, typing stops at the
// limit, and the word under the note says why. A note stored longer before stays whole.
TEST(NoteEditorsTest, ANoteTakesAtMostItsLimitAndSaysSo) {
    const std::string full(100'000, 'a');
    struct Case {
        const char* name;
        std::string note;
        QString clipboard;
        Keys keys;
        std::string stored;
        bool saysFull;
    };
    const std::vector<Case> cases{
        {"a paste longer than a note",
         "",
         QString(100'010, u'b'),
         {paste},
         std::string(100'000, 'b'),
         true},
        {"typing into a full note", full, {}, {toEnd, QStringLiteral("xyz")}, full, true},
        {"a paste over a selection", full, QStringLiteral("12345"),
         Keys{toEnd} + repeated(QKeyCombination(Qt::ShiftModifier, Qt::Key_Left), 3) + Keys{paste},
         std::string(99'997, 'a') + "123", true},
        {"whole characters only",
         std::string(99'999, 'a'),
         QStringLiteral("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"),
         {toEnd, paste},
         std::string(99'999, 'a') + "\U0001F1EB\U0001F1F7",
         true},
        {"a note stored longer before",
         full + "ccc",
         {},
         Keys{toEnd, QStringLiteral("x")} + repeated(QKeyCombination(Qt::Key_Backspace), 2),
         full + "c",
         true},
        {"a full note made shorter", full, {}, {toEnd, back}, std::string(99'999, 'a'), false},
        {"a short note", "short", {}, {toEnd, QStringLiteral("!")}, "short!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onEveryNoteEditor(c.note, [&](NoteEditor note) {
            SCOPED_TRACE(note.name);
            QGuiApplication::clipboard()->setText(c.clipboard);
            press(note.editor, c.keys);
            EXPECT_EQ(saysTheNoteIsFull(note.view), c.saysFull);
            const std::string stored = note.result();
            EXPECT_EQ(stored.size(), c.stored.size());
            EXPECT_TRUE(stored == c.stored);
        });
    }
}
