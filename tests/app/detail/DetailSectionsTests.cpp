/*
 * Tests the detail pane's sections one by one, each built directly on a LibraryFixture library.
 * OpenCapture stores one capture tagged "ui". Its writeElsewhere updates the store row directly
 * and reloads, so the board publishes a change the section did not make. OpenNote builds a
 * NoteSection around a FakeTimer, so a test counts countdown starts and fires it at will.
 * OpenedLinks takes over QDesktopServices for five schemes, so a link activation is recorded
 * instead of opening a browser. The tests cover note autosave, merging with other programs' notes,
 * undo and cursor placement across those merges, text clamping, and context, tag and comment
 * sections with their failure reports. They end with comment headers, history, and comment card
 * layout.
 */
#include "detail/ClampedLabel.h"
#include "detail/ClampedText.h"
#include "detail/CommentCard.h"
#include "detail/CommentHeader.h"
#include "detail/CommentSection.h"
#include "detail/ContextSection.h"
#include "detail/HistorySection.h"
#include "detail/NoteSection.h"
#include "detail/TagSection.h"
#include "ui/Theme.h"
#include "ui/WrappingLabel.h"
#include "values/Utf8.h"

#include "FakeTimer.h"
#include "LibraryFixture.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace tavro;
using tavro::test::FakeTimer;
using tavro::test::LibraryFixture;

namespace {

// One stored capture, as the pane opens it.
struct OpenCapture {
    // The constructor settles after adding, so a section opened next finds the capture already
    // published.
    explicit OpenCapture(const std::string& note = "first") {
        capture = LibraryFixture::makeCapture(note);
        EXPECT_TRUE(test::awaitWrite(f.library->add(capture, {"ui"}, {})));
        f.settle();
    }

    // stored() reads the row straight from the store, not the board, so it shows what was really
    // written and when.
    Capture stored() { return *f.store().capture(capture.id); }
    // Another program (an agent, sync) changes the capture while the pane is open.
    void writeElsewhere(const std::function<void(Capture&)>& change) {
        // The change starts from the stored row, and reloadAndWait publishes it before returning.
        Capture other = stored();
        change(other);
        f.store().update(other);
        f.reloadAndWait();
    }

    LibraryFixture f;
    Capture capture;
};

// A note section whose countdown the test runs out.
struct OpenNote : OpenCapture {
    using OpenCapture::OpenCapture;
    // The section is built on first use. The raw timer pointer is kept after the FakeTimer moves
    // into the section, and it stays valid only while note exists.
    NoteSection& section() {
        if (!note) {
            auto fake = std::make_unique<FakeTimer>();
            timer = fake.get();
            note = std::make_unique<NoteSection>(*f.library, capture.id, std::move(fake));
        }
        return *note;
    }
    FakeTimer* timer = nullptr;
    std::unique_ptr<NoteSection> note;
};

// Records what the desktop was asked to open, instead of a browser.
class OpenedLinks final : public QObject {
    Q_OBJECT

public:
    // file and javascript are registered too, so an attempt to open either would also be recorded
    // rather than reach the desktop.
    OpenedLinks() {
        for (const char* scheme : {"http", "https", "mailto", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // The handlers are removed again so that none outlives this object.
    ~OpenedLinks() override {
        for (const char* scheme : {"http", "https", "mailto", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    std::vector<QUrl> opened;

public slots:
    // Qt calls the handler by the slot name given as "open" to setUrlHandler, so renaming this
    // slot breaks the hookup.
    void open(const QUrl& url) { opened.push_back(url); }
};

} // namespace

// Every key restarts the countdown, so starts equals the number of keys, and nothing is stored
// until it fires. "x\b" ends with the note unchanged, so no write happens and updatedAt stays. A
// trailing space is a change and is written. After the write, flushing again stores nothing.
TEST(NoteSectionTest, TypingIsWrittenOnceWhenTheCountdownRunsOutAndOnlyWhenItChangedTheNote) {
    struct Case {
        const char* name;
        QString keys; // typed at the end of the note; "\b" deletes one character
        std::string stored;
    };
    const std::vector<Case> cases{
        {"three quick keys", QStringLiteral("abc"), "firstabc"},
        {"typed and deleted again", QStringLiteral("x\b"), "first"},
        {"a trailing space", QStringLiteral(" "), "first "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenNote pane;
        QTextEdit* editor = pane.section().editor();
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("first"));
        // Filling the editor with the loaded note does not start the countdown.
        EXPECT_EQ(pane.timer->starts, 0); // loading the note is no edit
        editor->moveCursor(QTextCursor::End);
        const Seconds before = pane.stored().updatedAt;
        for (QChar key : c.keys) {
            if (key == u'\b')
                QTest::keyClick(editor, Qt::Key_Backspace);
            else
                QTest::keyClicks(editor, QString(key));
        }
        EXPECT_EQ(pane.timer->starts, static_cast<int>(c.keys.size()));
        EXPECT_EQ(pane.stored().note, "first");
        pane.timer->fire();
        pane.f.settle();
        EXPECT_EQ(pane.stored().note, c.stored);
        EXPECT_EQ(pane.stored().updatedAt != before, c.stored != "first");
        // The pane closing afterwards writes nothing more.
        const Seconds written = pane.stored().updatedAt;
        pane.f.settle();
        // flush on a note already written must not write again, as the unchanged updatedAt shows.
        pane.section().flush();
        pane.f.settle();
        EXPECT_EQ(pane.stored().updatedAt, written);
    }
}

// setPlainText counts as an edit and starts the countdown. flush writes at once and stops the
// timer, so no second write can follow.
TEST(NoteSectionTest, ClosingThePaneWritesAnEditAtOnce) {
    OpenNote pane;
    pane.section().editor()->setPlainText(QStringLiteral("closed early"));
    EXPECT_TRUE(pane.timer->isActive());
    pane.section().flush();
    pane.f.settle();
    EXPECT_FALSE(pane.timer->isActive());
    EXPECT_EQ(pane.stored().note, "closed early");
}

// A write the store refuses is said under the note, in words, with the text kept; the next
// write that succeeds takes the message away.
TEST(NoteSectionTest, AFailedAutosaveIsShownAndKeepsTheText) {
    // The trigger aborts every update on captures with a disk-full message. The section turns that
    // into words for the user, without any SQL wording, and the editor keeps the text. Once the
    // trigger is dropped, the next fired write stores the text and hides the label.
    OpenNote pane;
    QLabel* failure = pane.section().failure();
    pane.f.store().db().executeRaw("CREATE TRIGGER refuse BEFORE UPDATE ON captures BEGIN "
                                   "SELECT RAISE(ABORT, 'database or disk is full'); END;");
    pane.section().editor()->setPlainText(QStringLiteral("typed on a full disk"));
    pane.timer->fire();
    pane.f.settle();
    EXPECT_EQ(pane.stored().note, "first");
    EXPECT_FALSE(failure->isHidden());
    EXPECT_TRUE(failure->text().contains(QStringLiteral("The disk is full")));
    EXPECT_FALSE(failure->text().contains(QStringLiteral("SQL")));
    EXPECT_EQ(pane.section().editor()->toPlainText(), QStringLiteral("typed on a full disk"));

    pane.f.store().db().executeRaw("DROP TRIGGER refuse;");
    pane.section().editor()->setPlainText(QStringLiteral("typed again"));
    pane.timer->fire();
    pane.f.settle();
    EXPECT_EQ(pane.stored().note, "typed again");
    EXPECT_TRUE(failure->isHidden());
}

// Another program's note is shown while nothing typed is unsaved, whatever its update time (sync
// writes back the service's, earlier than the pane's last write), and closing writes nothing.
TEST(NoteSectionTest, AnotherProgramsNoteIsShownAndSurvivesClosingIt) {
    // What the user typed and wrote first, and how much older the other note's time is.
    const std::pair<QString, Seconds> cases[] = {{{}, -1}, {{}, 0}, {QStringLiteral("mine"), 60}};
    // Cases: nothing typed with the other note one second newer (age -1); nothing typed with the
    // same time; and "mine" typed and flushed with the other note a minute older. In all three the
    // editor shows the other note, and a flush leaves both the note and its time as they were set.
    for (const auto& [typed, age] : cases) {
        SCOPED_TRACE(age);
        OpenNote pane;
        QTest::keyClicks(pane.section().editor(), typed);
        pane.section().flush();
        pane.f.settle();
        const Seconds time = pane.stored().updatedAt - age;
        // The UPDATE has no WHERE clause, so it touches every row, of which the fixture holds one.
        pane.f.store().db().execute("UPDATE captures SET note = 'theirs', updated_at = ?;", {time});
        pane.f.reloadAndWait();
        EXPECT_EQ(pane.section().editor()->toPlainText(), QStringLiteral("theirs"));
        pane.section().flush();
        pane.f.settle();
        EXPECT_EQ(pane.stored().note, "theirs");
        EXPECT_EQ(pane.stored().updatedAt, time);
    }
}

// The user's text is written into the agent's note, which the pane then shows with the cursor
// where the user was typing.
TEST(NoteSectionTest, WhatTheUserTypedIsNotReplacedByANewerNote) {
    // Unsaved typing survives a newer note from elsewhere and is then merged into it. First case:
    // "mine " at the start of "first", the agent writes "theirs", the fired write stores "mine
    // theirs", and the cursor sits after "mine " so "!" lands there.
    struct Case {
        const char* name;
        QTextCursor::MoveOperation to;
        const char* typed;
        std::string agent;
        std::string stored;
        QString next; // once the user types on
    };
    const std::vector<Case> cases{
        {"typed at the start", QTextCursor::Start, "mine ", "theirs", "mine theirs",
         QStringLiteral("mine !theirs")},
        {"typed at the end", QTextCursor::End, " mine", "PRE first", "PRE first mine",
         QStringLiteral("PRE first mine!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenNote pane;
        QTextEdit* editor = pane.section().editor();
        editor->moveCursor(c.to);
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        const QString typed = editor->toPlainText();
        pane.writeElsewhere([&](Capture& capture) { capture.note = c.agent; });
        // Publishing the agent's note does not touch the editor while typing is unsaved; the merge
        // happens only when the countdown fires.
        EXPECT_EQ(editor->toPlainText(), typed);
        pane.timer->fire();
        pane.f.settle();
        EXPECT_EQ(pane.stored().note, c.stored);
        EXPECT_EQ(editor->toPlainText().toStdString(), c.stored);
        QTest::keyClicks(editor, QStringLiteral("!"));
        EXPECT_EQ(editor->toPlainText(), c.next);
    }
}

// A step of the user's whose characters the agent changed stays, and so does any step before it.
TEST(NoteSectionTest, UndoPassesOverAnAgentsEditToTheUsersOwn) {
    // "^…" and "$…" type at the start and the end, "@…" an agent writes the note, "s" runs the
    // autosave out, "u" and "r" press Ctrl+Z and Ctrl+Shift+Z, "y" Ctrl+Y.
    const std::tuple<const char*, std::string, std::vector<std::string>, std::string> cases[] = {
        {"the agent wrote elsewhere", "first", {"$ mine", "@PRE first", "s", "u"}, "PRE first"},
        {"typed at both ends", "ab", {"^X", "$Y", "s", "@Xa-bY", "u", "u", "r"}, "Xa-b"},
        {"typed word changed", "ab", {"$ mine", "^two ", "s", "@two ab MINE", "u", "u"}, "ab MINE"},
        {"redone with Ctrl+Y", "ab", {"^X", "$Y", "s", "@Xa-bY", "u", "u", "y", "y"}, "Xa-bY"},
    };
    // Trace of "typed at both ends": "ab" becomes "XabY", is saved, and the agent makes it
    // "Xa-bY". The first undo removes Y, giving "Xa-b"; the second removes X, giving "a-b"; redo
    // restores X, giving "Xa-b". In "typed word changed", the agent altered " mine", so after
    // undoing "two " the second undo stops there and "ab MINE" stays.
    for (const auto& [name, note, steps, shown] : cases) {
        SCOPED_TRACE(name);
        OpenNote pane(note);
        QTextEdit* editor = pane.section().editor();
        for (const std::string& step : steps) {
            // "s" flushes and settles, so what follows starts from a stored note.
            if (step == "s") {
                pane.section().flush();
                pane.f.settle();
            } else if (step == "u" || step == "r") {
                QTest::keySequence(editor, step == "u" ? QKeySequence::Undo : QKeySequence::Redo);
            } else if (step == "y") {
                // Ctrl+Y is sent as a plain key click rather than through QKeySequence::Redo, so
                // it is tested as a redo key of its own.
                QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
            } else if (step[0] == '@') {
                pane.writeElsewhere([&](Capture& capture) { capture.note = step.substr(1); });
            } else {
                editor->moveCursor(step[0] == '^' ? QTextCursor::Start : QTextCursor::End);
                QTest::keyClicks(editor, QString::fromStdString(step.substr(1)));
            }
        }
        EXPECT_EQ(editor->toPlainText().toStdString(), shown);
        pane.section().flush();
        pane.f.settle();
        EXPECT_EQ(pane.stored().note, shown);
    }
}

// An agent's edit around the resting cursor leaves it between whole characters: typed on, an
// emoji beside it stays whole.
TEST(NoteSectionTest, TheCursorAcrossAnAgentsEditStaysBetweenWholeCharacters) {
    // The cursor is given in UTF-16 units, and each emoji here takes two. First case: the cursor
    // sits between two emoji, and the agent removes the first one; "!" lands before the one left.
    // Second case: the cursor sits at 2, just after "ab". The agent's text puts a two-unit emoji
    // at units 1 and 2, so position 2 would split it, and "!" lands after it instead.
    const struct {
        const char* name;
        const char* shown;
        int cursor; // in UTF-16 units
        std::string agent;
        const char* next;
    } cases[] = {
        {"the emoji before it taken out", "\U0001F534\U0001F7E2", 2, "\U0001F7E2", "!\U0001F7E2"},
        {"the text up to the next emoji changed", "ab\U0001F525", 2, "a\U0001F925", "a\U0001F925!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenNote pane(c.shown);
        QTextEdit* editor = pane.section().editor();
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(c.cursor);
        editor->setTextCursor(cursor);
        pane.writeElsewhere([&](Capture& capture) { capture.note = c.agent; });
        QTest::keyClicks(editor, QStringLiteral("!"));
        EXPECT_EQ(editor->toPlainText(), QString::fromUtf8(c.next));
    }
}

// The width fits "abcdefghij" plus one pixel, so most test strings need wrapping or elision. An
// empty text gives no lines. A middle elision keeps the scheme and the ending, and a right elision
// ends with the ellipsis.
TEST(ClampedTextTest, KeepsToItsLinesAndGivesUpTheEndOrTheMiddle) {
    const QFont font = Theme::Font::caption();
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(QStringLiteral("abcdefghij")) + 1;
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char* name;
        QString text;
        int maxLines;
        Qt::TextElideMode mode;
        qsizetype lines;
    };
    const std::vector<Case> cases{
        {"fits on one line", QStringLiteral("short"), 2, Qt::ElideRight, 1},
        {"wraps onto two", QStringLiteral("abcde fghij klmno"), 2, Qt::ElideRight, 2},
        {"a long word breaks anywhere", QStringLiteral("abcdefghijklmnop"), 2, Qt::ElideRight, 2},
        {"too long loses its end", QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg"), 2,
         Qt::ElideRight, 2},
        {"too long loses its middle",
         QStringLiteral("https://example.com/a/very/long/path/that/ends/here.html"), 2,
         Qt::ElideMiddle, 2},
        {"empty", QString(), 2, Qt::ElideRight, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = clampedLines(c.text, font, width, c.maxLines, c.mode);
        EXPECT_EQ(lines.size(), c.lines);
        const QString joined = lines.join(QString());
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), width) << line.toStdString();
        const bool shortened = joined.contains(ellipsis);
        // Lines keep their spaces, so joining them with nothing rebuilds the text exactly unless
        // something was elided. The ellipsis shows up precisely when the length changed.
        EXPECT_EQ(shortened, joined.size() != c.text.size());
        if (shortened && c.mode == Qt::ElideMiddle) {
            EXPECT_TRUE(joined.startsWith(QStringLiteral("https://")));
            EXPECT_TRUE(joined.endsWith(QStringLiteral(".html")));
        }
        if (shortened && c.mode == Qt::ElideRight) {
            EXPECT_TRUE(joined.endsWith(ellipsis));
        }
    }
    // A character made of two code units is never cut in half.
    const QString faces = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(40);
    for (const QString& line : clampedLines(faces, font, width, 2, Qt::ElideMiddle))
        for (QChar unit : line)
            EXPECT_TRUE(unit == QChar(0x2026) || unit.isSurrogate());
}

// For each address a fresh fixture and section are built. The URL label is found by its full text.
// Only the web and mail addresses get a link and rich text, and activating the label opens the
// whole address, not the elided text shown.
TEST(ContextSectionTest, OnlyWebAndMailAddressesBecomeLinksAndTheyOpenTheFullAddress) {
    struct Case {
        const char* url;
        bool link;
    };
    const std::vector<Case> cases{
        {"https://shop.example/checkout/a/rather/long/path/to/make/it/wrap?step=2", true},
        {"mailto:team@example.com", true},
        {"file:///home/me/.ssh/id_rsa", false},
        {"javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        LibraryFixture f;
        Capture capture = LibraryFixture::makeCapture("shot");
        capture.url = c.url;
        capture.appName = "Firefox";
        ASSERT_TRUE(test::awaitWrite(f.library->add(capture, {}, {})));
        f.settle();
        ContextSection section(*f.library, capture.id);
        // 200 pixels wide is narrow enough for the long https address to wrap.
        section.resize(200, 200);
        const auto labels = section.findChildren<ClampedLabel*>();
        const auto url = std::find_if(labels.begin(), labels.end(), [&](ClampedLabel* label) {
            return label->fullText() == QString::fromUtf8(c.url);
        });
        ASSERT_NE(url, labels.end());
        EXPECT_EQ((*url)->link().has_value(), c.link);
        EXPECT_EQ((*url)->textFormat(), c.link ? Qt::RichText : Qt::PlainText);
        OpenedLinks links;
        // The href passed is "#open", yet what reaches the desktop is the capture's full URL. For
        // file and javascript addresses nothing is opened at all.
        emit(*url)->linkActivated(QStringLiteral("#open"));
        ASSERT_EQ(links.opened.size(), c.link ? 1u : 0u);
        if (c.link) {
            EXPECT_EQ(links.opened[0], QUrl(QString::fromUtf8(c.url)));
        }
    }
}

// The section is built before the change and reads the published capture again: App goes from
// "Unknown" to "Files", and a URL row with a link appears between App and Mode.
TEST(ContextSectionTest, FollowsTheCaptureAsTheBoardPublishesIt) {
    OpenCapture pane;
    ContextSection section(*pane.f.library, pane.capture.id);
    EXPECT_EQ(section.title(), QStringLiteral("FILED FROM"));
    EXPECT_EQ(section.rows().front().value, "Unknown");
    pane.writeElsewhere([](Capture& c) {
        c.appName = "Files";
        c.url = "https://example.com/";
    });
    EXPECT_EQ(section.rows().front().value, "Files");
    ASSERT_EQ(section.rows().size(), 3u); // App, URL, Mode
    EXPECT_TRUE(section.rows()[1].link);
}

// Return stores the parsed tags deduplicated and sorted, while the field keeps the untidy text as
// the user typed it.
TEST(TagSectionTest, ReturnStoresTheTidiedTagsAndTheLineStaysAsTyped) {
    OpenCapture pane;
    TagSection section(*pane.f.library, pane.capture.id);
    QLineEdit* field = section.field();
    EXPECT_EQ(field->text(), QStringLiteral("ui"));
    field->setText(QStringLiteral("UI , Crash,, Login Page "));
    QTest::keyClick(field, Qt::Key_Return);
    pane.f.settle();
    EXPECT_EQ(pane.f.library->tagsByCapture().at(pane.capture.id),
              (std::vector<std::string>{"crash", "login page", "ui"}));
    EXPECT_EQ(field->text(), QStringLiteral("UI , Crash,, Login Page "));
}

// A megabyte tag (an agent's doing) neither widens the pane nor comes back cut short when
// the line is stored again.
TEST(TagSectionTest, AHugeTagKeepsThePaneNarrowAndIsStoredWhole) {
    // The tag is 1,048,576 characters long, yet neither size hint reaches 600 pixels. Pressing
    // Return on the untouched field stores the line again, and the stored list still holds the tag
    // in full.
    OpenCapture pane;
    const std::string huge(1 << 20, 'h');
    pane.f.store().setTags({huge, "ui"}, pane.capture.id);
    pane.f.reloadAndWait();
    TagSection section(*pane.f.library, pane.capture.id);
    EXPECT_LT(section.sizeHint().width(), 600);
    EXPECT_LT(section.minimumSizeHint().width(), 600);
    QTest::keyClick(section.field(), Qt::Key_Return);
    pane.f.settle();
    EXPECT_EQ(pane.f.library->tagsByCapture().at(pane.capture.id),
              (std::vector<std::string>{huge, "ui"}));
}

// Tag and comment sections share the same reporting: a refused write calls the WriteReport with a
// non-empty message and leaves the field text alone. The next successful write reports an empty
// string.
TEST(DetailSectionsTest, AFailedTagOrCommentWriteIsReportedAndTheNextSuccessClearsIt) {
    struct Case {
        const char* name;
        std::function<QLineEdit*(Library&, const std::string& captureID, WriteReport)> open;
    };
    // Sections live in this vector so they outlive the lambdas that build them. It is cleared at
    // the end of each case, before that case's fixture and library are destroyed.
    std::vector<std::unique_ptr<QWidget>> sections;
    const std::vector<Case> cases{
        {"tags",
         [&](Library& library, const std::string& captureID, WriteReport report) {
             auto* section = new TagSection(library, captureID);
             section->setWriteReport(std::move(report));
             sections.emplace_back(section);
             return section->field();
         }},
        {"a comment",
         [&](Library& library, const std::string& captureID, WriteReport report) {
             auto* section = new CommentSection(library, captureID);
             section->setWriteReport(std::move(report));
             sections.emplace_back(section);
             return section->field();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCapture pane;
        std::vector<std::string> reports;
        const WriteReport report = [&](const std::string& failure) {
            reports.push_back(failure);
        };
        // The capture went meanwhile: the store refuses the write, and the section says why.
        QLineEdit* gone = c.open(*pane.f.library, "no-such-capture", report);
        gone->setText(QStringLiteral("kept"));
        QTest::keyClick(gone, Qt::Key_Return);
        pane.f.settle();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_FALSE(reports[0].empty());
        EXPECT_EQ(gone->text(), QStringLiteral("kept"));

        QLineEdit* field = c.open(*pane.f.library, pane.capture.id, report);
        field->setText(QStringLiteral("fine"));
        QTest::keyClick(field, Qt::Key_Return);
        pane.f.settle();
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[1], "");
        sections.clear();
    }
}

// Spaces only leave the button disabled, and Return then posts nothing and keeps the field. A
// trimmed text posted with Return clears the field, and the button posts too. Cards keep posting
// order, the title counts them, and the newest card reads "you" and "just now". A section on a
// missing capture keeps its text and shows no card.
TEST(CommentSectionTest, PostsWithReturnOrTheButtonAndKeepsTheTextWhenThePostFails) {
    OpenCapture pane;
    CommentSection section(*pane.f.library, pane.capture.id);
    pane.f.settle();
    EXPECT_EQ(section.title(), QStringLiteral("COMMENTS"));
    QLineEdit* field = section.field();
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_FALSE(section.postButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(section.cards().empty());
    EXPECT_EQ(field->text(), QStringLiteral("   "));

    field->setText(QStringLiteral("  looks broken "));
    EXPECT_TRUE(section.postButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    pane.f.settle();
    EXPECT_EQ(field->text(), QString());
    field->setText(QStringLiteral("second"));
    QTest::mouseClick(section.postButton(), Qt::LeftButton);
    pane.f.settle();
    ASSERT_EQ(section.cards().size(), 2u);
    EXPECT_EQ(section.title(), QStringLiteral("COMMENTS (2)"));
    EXPECT_EQ(section.cards()[0]->comment().body, "looks broken");
    EXPECT_EQ(section.cards()[1]->comment().body, "second");
    EXPECT_EQ(section.cards()[1]->authorText(), QStringLiteral("you"));
    EXPECT_EQ(section.cards()[1]->ageText(), QStringLiteral("just now"));

    // The capture went meanwhile: the store refuses the comment, the text stays for another try.
    CommentSection gone(*pane.f.library, "no-such-capture");
    gone.field()->setText(QStringLiteral("kept"));
    QTest::keyClick(gone.field(), Qt::Key_Return);
    pane.f.settle();
    EXPECT_EQ(gone.field()->text(), QStringLiteral("kept"));
    EXPECT_TRUE(gone.cards().empty());
}

// A comment written straight to the store shows only after the board is read again. The card's
// accessible name joins author, age and body, and follows a later setComment.
TEST(CommentSectionTest, ShowsCommentsWrittenElsewhereAfterTheBoardIsReadAgain) {
    OpenCapture pane;
    CommentSection section(*pane.f.library, pane.capture.id);
    pane.f.settle();
    pane.f.store().addComment(Comment{.id = "c-agent",
                                      .captureID = pane.capture.id,
                                      .author = "claude",
                                      .isAgent = true,
                                      .body = "On it",
                                      .createdAt = now(),
                                      .kind = "comment"});
    EXPECT_TRUE(section.cards().empty());
    pane.f.reloadAndWait();
    ASSERT_EQ(section.cards().size(), 1u);
    CommentCard& card = *section.cards()[0];
    EXPECT_EQ(card.authorText(), QStringLiteral("claude"));
    // A screen reader hears who wrote it, when, and what, also once it is edited.
    EXPECT_EQ(card.accessibleName(), QStringLiteral("claude, just now, On it"));
    Comment edited = card.comment();
    edited.body = "Done";
    ASSERT_TRUE(card.setComment(edited));
    EXPECT_EQ(card.accessibleName(), QStringLiteral("claude, just now, Done"));
}

// A conflict kind takes the branch symbol and adds a fixed suffix to the author, whether or not an
// agent wrote it. The agent flag alone picks the sparkles symbol. A kind not matched, such as
// "note", looks like a plain comment.
TEST(CommentHeaderTest, MarksAgentsAndKeptConflicts) {
    struct Case {
        bool isAgent;
        const char* kind;
        Icon symbol;
        QString author;
    };
    const std::vector<Case> cases{
        {false, "comment", Icon::personFill, QStringLiteral("you")},
        {true, "comment", Icon::sparkles, QStringLiteral("you")},
        {false, "conflict", Icon::arrowTriangleBranch,
         QStringLiteral("you \u2014 edited at the same time; kept here")},
        {true, "conflict", Icon::arrowTriangleBranch,
         QStringLiteral("you \u2014 edited at the same time; kept here")},
        {false, "note", Icon::personFill, QStringLiteral("you")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.isAgent ? " by an agent" : ""));
        Comment comment{.author = "you", .isAgent = c.isAgent, .kind = c.kind};
        EXPECT_EQ(commentHeader(comment), (CommentHeader{c.symbol, c.isAgent, c.author}));
    }
}

// A new capture's history has one line. A status change adds a newer line on top, naming "you". A
// section on a capture that is missing stays hidden with no lines. Both sections are children of
// column and go with it.
TEST(HistorySectionTest, ListsEventsNewestFirstAndIsAbsentWithoutAny) {
    OpenCapture pane;
    QWidget column;
    auto* history = new HistorySection(*pane.f.library, pane.capture.id, &column);
    pane.f.settle();
    EXPECT_EQ(history->lines(), QStringList{QStringLiteral("Filed without a screenshot")});
    ASSERT_TRUE(
        test::awaitWrite(pane.f.library->setStatus(CaptureStatus::resolved, pane.capture.id)));
    pane.f.settle();
    ASSERT_EQ(history->lines().size(), 2);
    EXPECT_TRUE(history->lines()[0].startsWith(QStringLiteral("you ")));
    EXPECT_FALSE(history->isHidden());

    auto* none = new HistorySection(*pane.f.library, "no-such-capture", &column);
    pane.f.settle();
    EXPECT_TRUE(none->isHidden());
    EXPECT_TRUE(none->lines().isEmpty());
}

#include "DetailSectionsTests.moc"

// The author line is found by matching authorText. It counts as one line when its height is under
// two line spacings: 640 pixels fit the long conflict author, 150 do not. heightForWidth may
// answer zero or less, hence the sizeHint fallback, and show plus processEvents lays the card out
// before heights are read.
TEST(CommentCardTest, TheAuthorLineWrapsOnlyWhenTheColumnIsTooNarrow) {
    struct Case {
        const char* name;
        int width;
        bool oneLine;
    } cases[] = {
        {"a wide column", 640, true},
        {"a narrow column", 150, false},
    };
    Comment comment;
    comment.id = "c1";
    comment.author = "Claude Code on the build machine";
    comment.kind = "conflict";
    comment.body = "Both sides changed the note.";
    comment.createdAt = now() - 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommentCard card(comment);
        card.resize(c.width, card.heightForWidth(c.width) > 0 ? card.heightForWidth(c.width)
                                                              : card.sizeHint().height());
        card.show();
        QCoreApplication::processEvents();
        WrappingLabel* author = nullptr;
        for (WrappingLabel* label : card.findChildren<WrappingLabel*>())
            if (label->text() == card.authorText())
                author = label;
        ASSERT_NE(author, nullptr);
        const int line = author->fontMetrics().lineSpacing();
        EXPECT_EQ(author->height() < 2 * line, c.oneLine) << author->height();
    }
}

// A word wider than the card (a hash, a URL, a path) breaks inside, so the card keeps the width it
// is given and every character of the comment stays on it; the text copied is the comment's own.
TEST(CommentCardTest, AWordTooLongForTheCardWrapsInsideItAndCopiesWhole) {
    // Each body is one long unbroken word. The column asks for at most 120 pixels, the card stays
    // within the 300 it is given, and the body label wraps onto at least two lines. Selecting all
    // and pressing Ctrl+C puts the whole body on the clipboard.
    const char* bodies[] = {
        "sha256:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08a3bf4f1b2b0b8",
        "See https://ci.example.com/builds/2026/05/12/checkout-flow/artifacts/screenshots/"
        "narrow-window-1280x800-failure.png for the run",
        "/home/ada/src/shop/web/src/components/checkout/summary/TotalRowWithDiscountBadge.tsx",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        Comment comment;
        comment.id = "c1";
        comment.author = "claude";
        comment.isAgent = true;
        comment.kind = "comment";
        comment.body = body;
        comment.createdAt = now() - 60;
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        auto* card = new CommentCard(comment, &column);
        layout->addWidget(card);
        EXPECT_LE(column.minimumSizeHint().width(), 120) << "the card never asks for more";
        column.resize(300, column.heightForWidth(300) > 0 ? column.heightForWidth(300) : 400);
        column.show();
        QCoreApplication::processEvents();
        EXPECT_LE(card->width(), 300);
        WrappingLabel* text = nullptr;
        for (WrappingLabel* label : card->findChildren<WrappingLabel*>())
            if (label->text() == QString::fromUtf8(body))
                text = label;
        ASSERT_NE(text, nullptr);
        const int line = text->fontMetrics().lineSpacing();
        EXPECT_GE(text->heightForWidth(text->width()), 2 * line) << "it wraps";
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        text->selectAll();
        EXPECT_EQ(text->selectedText(), QString::fromUtf8(body));
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(body));
    }
}
