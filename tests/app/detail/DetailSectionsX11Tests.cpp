/*
 * Qt widget tests, run under GoogleTest, for the detail sections of a capture. Each test first
 * fills a fixture library through seed. It then either stacks the five sections in a standalone
 * SideColumn or opens the full board window and clicks the capture's card (OpenPane). The tests
 * check layout, note autosave, comment posting, right-to-left wrapping, and how the pane merges
 * changes that a separate agent-server process writes to the same library. Those outside writes
 * reach the board only through the library's poll, so waits on them are bounded by
 * agentChangeShownWithinMs, and several tests save pictures of the result.
 */
#include "board/BoardView.h"
#include "board/CaptureBoardView.h"
#include "detail/CaptureDetailView.h"
#include "detail/CommentCard.h"
#include "detail/CommentSection.h"
#include "detail/ContextSection.h"
#include "detail/HistorySection.h"
#include "detail/NoteSection.h"
#include "detail/ScreenshotArea.h"
#include "detail/TagLine.h"
#include "detail/TagSection.h"
#include "library/Library.h"
#include "ui/Theme.h"
#include "values/Preferences.h"
#include "values/Utf8.h"

#include "LibraryFixture.h"
#include "ProcessRunner.h"
#include "RecordingActions.h"
#include "ViewPicture.h"
#include "ledger/SyncLedger.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

using namespace tavro;

namespace {

// A capture that has been around for a while: a screenshot, a page, comments and a history.
Capture seed(test::LibraryFixture& f) {
    SyncLedger(f.store()).upsertPerson(Person{"person-ada", "Ada Lovelace", {}, {}, "person"});
    Capture capture = test::LibraryFixture::makeCapture(
        "Checkout button overlaps the total\nOnly on narrow windows, below 900 px.",
        CapturePriority::high, CaptureMode::region, now() - 3 * 3600);
    capture.appName = "Firefox";
    capture.appBundleID = "firefox";
    capture.windowTitle = "Checkout \u2014 Shop";
    capture.url = "https://shop.example/checkout/payment/step-two?coupon=SPRING&session=4f1c9a7e";
    capture.displayName = "Built-in Display";
    capture.imagePath = "2026/12/checkout.png";
    capture.imageWidth = 3024;
    capture.imageHeight = 1964;
    // Each library write is awaited so that the next one builds on it; the tags "layout" and
    // "checkout" are the ones the tag-line test expects at first.
    EXPECT_TRUE(test::awaitWrite(f.library->add(capture, {"layout", "checkout"}, {})));
    EXPECT_TRUE(test::awaitWrite(f.library->assign(std::string("person-ada"), capture.id)));
    EXPECT_TRUE(test::awaitWrite(f.library->setStatus(CaptureStatus::inProgress, capture.id)));
    // This comment and the two written straight to the store make the three cards that the tests
    // wait for; posting one more makes four.
    EXPECT_TRUE(
        test::awaitWrite(f.library->addComment("Seen on the staging build too.", capture.id)));
    f.store().addComment(Comment{.id = "c-agent",
                                 .captureID = capture.id,
                                 .author = "claude",
                                 .isAgent = true,
                                 .body = "The total is absolutely positioned; moving it into the "
                                         "flex row fixes the overlap.",
                                 .createdAt = now() - 600,
                                 .kind = "comment"});
    // The kind "conflict" and the latest createdAt make this the newest of the three comments.
    f.store().addComment(Comment{.id = "c-conflict",
                                 .captureID = capture.id,
                                 .author = "Ada Lovelace",
                                 .body = "Only on narrow windows.",
                                 .createdAt = now() - 60,
                                 .kind = "conflict"});
    f.reloadAndWait();
    return capture;
}

// The side column of the detail pane with the sections of this folder, as the pane stacks them.
struct SideColumn {
    // Mirrors the pane's side column: five sections in a vertical stack inside a frameless,
    // resizable scroll area.
    SideColumn(Library& library, const std::string& captureID) {
        scroll.setWidgetResizable(true);
        scroll.setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        QPalette palette = content->palette();
        // Fills the content with the theme's surface colour, so saved pictures show the same
        // background as the pane.
        palette.setColor(QPalette::Window, Theme::surface.resolved(palette));
        content->setPalette(palette);
        content->setAutoFillBackground(true);
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(16, 16, 16, 16);
        stack->setSpacing(24);
        note = new NoteSection(library, captureID, content);
        context = new ContextSection(library, captureID, content);
        tags = new TagSection(library, captureID, content);
        comments = new CommentSection(library, captureID, content);
        history = new HistorySection(library, captureID, content);
        for (QWidget* section : {static_cast<QWidget*>(note), static_cast<QWidget*>(context),
                                 static_cast<QWidget*>(tags), static_cast<QWidget*>(comments),
                                 static_cast<QWidget*>(history)})
            stack->addWidget(section);
        // The stretch keeps the sections packed at the top when they are shorter than the 1000 px
        // viewport.
        stack->addStretch(1);
        scroll.setWidget(content);
        // A fixed width of 372 px keeps wrapping, and therefore the pictures and the right-to-left
        // measurements, the same on every run.
        scroll.resize(372, 1000);
        scroll.show();
        // Waits until the window is exposed, so layout has run before any test measures or
        // pictures it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    }

    QScrollArea scroll;
    // These raw pointers are owned through the Qt parent chain and stay valid only as long as
    // scroll does.
    NoteSection* note = nullptr;
    ContextSection* context = nullptr;
    TagSection* tags = nullptr;
    CommentSection* comments = nullptr;
    HistorySection* history = nullptr;
};

// The board window on the seeded library with the capture's pane open, as a card click leaves it.
struct OpenPane {
    // Members are built in declaration order, which is f, capture, folder, legacy, preferences,
    // actions, dashboard; seed(f) and the paths under folder therefore run on members that are
    // already constructed.
    OpenPane()
        : capture(seed(f))
        , legacy(toQString((folder.path() / "legacy.conf").string()), QSettings::IniFormat)
        , preferences(
              std::make_unique<QSettings>(toQString((folder.path() / "current.conf").string()),
                                          QSettings::IniFormat),
              legacy)
        , dashboard(*f.library, preferences, actions) {
        // The board must be shown and exposed before its card rectangles can be clicked.
        dashboard.resize(1180, 760);
        dashboard.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dashboard));
        CaptureBoardView& board = *dashboard.board();
        for (std::size_t i = 0; i < board.count(); ++i)
            if (board.entry(i).capture->id == capture.id)
                QTest::mouseClick(board.viewport(), Qt::LeftButton, Qt::NoModifier,
                                  board.itemRect(i).center());
        EXPECT_NE(dashboard.detail(), nullptr);
        f.settle();
    }

    // This dereferences detail() unchecked, so it is valid only while the pane is open; setFilter
    // closes it.
    CaptureDetailView& pane() { return *dashboard.detail(); }
    // Reads straight from the store, bypassing the views, and assumes the capture exists.
    Capture stored() { return *f.store().capture(capture.id); }

    test::LibraryFixture f;
    Capture capture;
    test::TempFolder folder;
    QSettings legacy;
    Preferences preferences;
    test::RecordingActions actions;
    BoardView dashboard;
};

// Builds one newline-terminated JSON-RPC 2.0 request. For example, toolCall("x", {{"id","a"}})
// gives
// {"id":1,"jsonrpc":"2.0","method":"tools/call","params":{"arguments":{"id":"a"},"name":"x"}}
// followed by a newline, since nlohmann::json objects keep their keys sorted.
std::string toolCall(const std::string& name, const nlohmann::json& arguments) {
    return nlohmann::json{{"jsonrpc", "2.0"},
                          {"id", 1},
                          {"method", "tools/call"},
                          {"params", {{"name", name}, {"arguments", arguments}}}}
               .dump() +
           "\n";
}

// One request to the agent server on this library, as an agent's client sends it.
void askAgentServer(const std::string& name, const nlohmann::json& arguments) {
    // The request goes to the server's standard input, and the 20-second timeout bounds a server
    // that never exits.
    const test::ProcessResult result =
        test::ProcessRunner::run({"/usr/bin/timeout", "20", TAVRO_MCP}, toolCall(name, arguments));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The check is textual, so it matches only the compact form "isError":true, with no space
    // after the colon.
    ASSERT_EQ(result.out.find("\"isError\":true"), std::string::npos) << result.out;
}

// What the board needs to notice another program's write: its poll, then a read.
constexpr int agentChangeShownWithinMs =
    Library::pollIntervalMs + Library::reloadLongestDelayMs + 1500;

} // namespace

TEST(DetailSectionsPicture, TheSideColumnOfACaptureWithCommentsAndHistory) {
    test::LibraryFixture f;
    const Capture capture = seed(f);
    SideColumn column(*f.library, capture.id);
    f.settle();
    (void)QTest::qWaitFor([&] { return column.comments->cards().size() == 3u; }, 5000);
    EXPECT_EQ(column.comments->cards().size(), 3u);
    EXPECT_TRUE(column.history->lines().front().startsWith(QStringLiteral("you changed status")))
        << column.history->lines().front().toStdString();
    test::savePicture(column.scroll, QStringLiteral("detail-sections"));

    // A capture with an empty note, so the second column and its picture show the empty sections.
    const Capture typed =
        test::LibraryFixture::makeCapture("", CapturePriority::normal, CaptureMode::text);
    ASSERT_TRUE(test::awaitWrite(f.library->add(typed, {}, {})));
    f.settle();
    SideColumn bare(*f.library, typed.id);
    f.settle();
    // Focus is awaited so that the empty-state picture shows the note editor focused.
    bare.note->editor()->setFocus();
    (void)QTest::qWaitFor([&] { return bare.note->editor()->hasFocus(); }, 1000);
    EXPECT_EQ(bare.comments->cards().size(), 0u);
    test::savePicture(bare.scroll, QStringLiteral("detail-sections-empty"));

    // A comment of a megabyte of what reorders, piles up on a letter or hides: shown short.
    std::string hostile;
    // Appends until the body reaches at least 1 << 20 = 1,048,576 UTF-8 bytes; size() counts
    // bytes, not characters.
    while (hostile.size() < (std::size_t(1) << 20))
        hostile += "\u202E\u2066a\u0301\u0302\u0303\U000E0041\u200F ";
    f.store().addComment({.id = "c9", .captureID = typed.id, .body = hostile, .kind = "comment"});
    // The longer 10-second wait allows for this direct store write reaching the library and for
    // laying out a megabyte body.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bare.comments->cards().size() == 1u; }, 10000));
    test::savePicture(bare.scroll, QStringLiteral("detail-sections-hostile-comment"));
}

TEST(DetailPaneDesktop, ThePaneWithItsSideColumn) {
    OpenPane w;
    QScrollArea* side = w.pane().sideColumn();
    ASSERT_NE(side, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return side->isVisible() && w.pane().comments()->cards().size() == 3u; }, 5000));
    // Beside the screenshots, inside the pane, with the note and comments in it.
    const auto inPane = [&](QWidget* widget) {
        // Maps the widget's origin into pane coordinates, so rectangles of nested widgets can be
        // compared with the pane's rect().
        return QRect(widget->mapTo(&w.pane(), QPoint()), widget->size());
    };
    const QRect column = inPane(side);
    EXPECT_GT(column.width(), 0);
    EXPECT_TRUE(w.pane().rect().contains(column)) << "within the pane";
    // QRect::right() is left + width − 1, so a column that starts right after the screenshots'
    // last pixel passes.
    EXPECT_GE(column.left(), inPane(w.pane().screenshots()).right()) << "right of the image";
    EXPECT_TRUE(side->widget()->isAncestorOf(w.pane().note()));
    EXPECT_TRUE(side->widget()->isAncestorOf(w.pane().comments()));
    test::savePicture(w.dashboard, QStringLiteral("detail-pane-sections"));

    QScrollBar* bar = side->verticalScrollBar();
    // Scrolls to the bottom so that the second picture shows the lower sections.
    bar->setValue(bar->maximum());
    EXPECT_EQ(bar->value(), bar->maximum());
    test::savePicture(w.dashboard, QStringLiteral("detail-pane-sections-scrolled"));
}

TEST(DetailPaneDesktop, ANoteEditIsStoredOnceTheAutosaveRunsOut) {
    OpenPane w;
    QTextEdit* editor = w.pane().note()->editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    // Sixteen keys at 20 ms each take about 320 ms, and the timer starts only after the last key.
    QTest::keyClicks(editor, QStringLiteral(" Also in Chrome."), Qt::NoModifier, 20);
    QElapsedTimer typed;
    typed.start();
    // Right after typing, the store must still hold the seeded note.
    EXPECT_EQ(w.stored().note, w.capture.note);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.stored().note == w.capture.note + " Also in Chrome."; }, 5000));
    // The save must come at least 500 ms after the last key, so the delay runs from the end of
    // typing rather than from the first key.
    EXPECT_GE(typed.elapsed(), 500);
}

TEST(DetailPaneDesktop, AFilterChangeClosesThePaneAndKeepsTheNote) {
    OpenPane w;
    QTextEdit* editor = w.pane().note()->editor();
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Rewritten just before leaving"));
    // Well inside the autosave's 600 ms.
    w.dashboard.setFilter(LibraryFilter::everything());
    EXPECT_EQ(w.dashboard.detail(), nullptr);
    w.f.settle();
    EXPECT_EQ(w.stored().note, "Rewritten just before leaving");
}

TEST(DetailPaneDesktop, ACommentPostedWithReturnIsListedAndStored) {
    OpenPane w;
    QLineEdit* field = w.pane().comments()->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Fixed on main, please check"));
    // Return both posts the comment and clears the field; the author is then stored as "you".
    QTest::keyClick(field, Qt::Key_Return);
    w.f.settle();
    EXPECT_TRUE(field->text().isEmpty());
    w.f.settle();
    ASSERT_EQ(w.pane().comments()->cards().size(), 4u);
    EXPECT_EQ(w.pane().comments()->cards().back()->comment().body, "Fixed on main, please check");
    const std::vector<Comment> stored = w.f.store().comments(w.capture.id);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored.back().body, "Fixed on main, please check");
    EXPECT_EQ(stored.back().author, "you");
}

TEST(DetailPaneDesktop, AnAgentsCommentAndNoteAppearWhileOpenAndTheNoteSurvivesClosing) {
    OpenPane w;
    CommentSection& comments = *w.pane().comments();
    QElapsedTimer asked;
    asked.start();
    // A separate process writes this comment, so the open pane can only learn of it through the
    // library's poll.
    askAgentServer("comment_on_capture",
                   {{"id", w.capture.id}, {"body", "Looking into it now."}, {"agent", "claude"}});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return comments.cards().size() == 4u; }, agentChangeShownWithinMs));
    EXPECT_LT(asked.elapsed(), agentChangeShownWithinMs);
    EXPECT_EQ(comments.cards().back()->comment().body, "Looking into it now.");
    EXPECT_TRUE(comments.cards().back()->comment().isAgent);

    askAgentServer("update_capture", {{"id", w.capture.id},
                                      {"note", "Checkout total overlaps the button"},
                                      {"agent", "claude"}});
    QTextEdit* editor = w.pane().note()->editor();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return editor->toPlainText() == QStringLiteral("Checkout total overlaps the button");
        },
        agentChangeShownWithinMs));
    // The pane goes back to the board without the user having typed: the agent's note stays.
    w.dashboard.setFilter(LibraryFilter::everything());
    w.f.settle();
    EXPECT_EQ(w.stored().note, "Checkout total overlaps the button");
}

// The tag line shows an agent's change while the user has not touched it; once the user has, it
// keeps their line, and Return writes their change on top of the agent's later one.
TEST(DetailPaneDesktop, TheTagLineFollowsAnAgentAndReturnWritesOnlyTheUsersChange) {
    OpenPane w;
    // findChild returns the first TagSection under the pane, which is the side column's tag
    // section.
    QLineEdit* field = w.pane().findChild<TagSection*>()->field();
    // Compares tags as a set, so neither their order nor their spacing in the field matters.
    const auto shown = [&] {
        const std::vector<std::string> tags = parseTagLine(toStdString(field->text()));
        return std::set<std::string>(tags.begin(), tags.end());
    };
    using Names = std::set<std::string>;
    ASSERT_EQ(shown(), (Names{"layout", "checkout"}));
    askAgentServer(
        "update_capture",
        {{"id", w.capture.id}, {"tags", {"layout", "checkout", "agent"}}, {"agent", "claude"}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return shown() == Names{"layout", "checkout", "agent"};
        },
        agentChangeShownWithinMs));

    // The user types without pressing Return, which makes the line theirs.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("checkout, agent, mine"));
    askAgentServer("update_capture", {{"id", w.capture.id},
                                      {"tags", {"layout", "checkout", "agent", "urgent"}},
                                      {"agent", "claude"}});
    // Waits until the library itself holds the agent's four tags, to prove the field then kept the
    // user's text.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto tags = w.f.library->tagsByCapture();
            const auto found = tags.find(w.capture.id);
            return found != tags.end() && found->second.size() == 4;
        },
        agentChangeShownWithinMs));
    EXPECT_EQ(field->text(), QStringLiteral("checkout, agent, mine"));

    // Relative to what the user saw, {layout, checkout, agent}, they removed "layout" and added
    // "mine". Applying that to the agent's {layout, checkout, agent, urgent} gives {checkout,
    // agent, urgent, mine}.
    QTest::keyClick(field, Qt::Key_Return);
    w.f.settle();
    const std::vector<std::string> stored = w.f.store().tags(w.capture.id);
    EXPECT_EQ(Names(stored.begin(), stored.end()), (Names{"checkout", "agent", "urgent", "mine"}));
    w.f.settle();
    EXPECT_EQ(shown(), (Names{"checkout", "agent", "urgent", "mine"}));
    test::savePicture(w.dashboard, QStringLiteral("detail-tags-after-agent"));
}

// A right-to-left paragraph of the note sits against the right edge of the editor beside a
// left-to-right one against the left edge, and every line of a note the editor grows for shows
// whole, without the user scrolling.
TEST(DetailPaneDesktop, ARightToLeftParagraphOfTheNoteIsAlignedRightAndWhole) {
    test::LibraryFixture f;
    const std::string hebrew = "\u05D4\u05E1\u05DB\u05D5\u05DD \u05DE\u05DB\u05E1\u05D4 "
                               "\u05D0\u05EA \u05D4\u05DB\u05E4\u05EA\u05D5\u05E8";
    // Four newlines make five blocks; the fifth repeats the right-to-left string three times so
    // that it wraps at 372 px.
    Capture capture = test::LibraryFixture::makeCapture(
        "Checkout total overlaps\nOn narrow windows\nIn Firefox and Chrome\nSince Monday\n" +
            hebrew + " " + hebrew + " " + hebrew,
        CapturePriority::normal, CaptureMode::text);
    ASSERT_TRUE(test::awaitWrite(f.library->add(capture, {}, {})));
    f.settle();
    SideColumn column(*f.library, capture.id);
    f.settle();
    QTextEdit& editor = *column.note->editor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.document()->blockCount() == 5; }, 2000));
    // Lets pending layout finish before line positions are read.
    QCoreApplication::processEvents();
    // Returns each line's text rectangle in viewport coordinates: the block's position in the
    // document, minus the current scroll offsets.
    const auto lines = [&](int number) {
        const QTextBlock block = editor.document()->findBlockByNumber(number);
        const QRectF frame = editor.document()->documentLayout()->blockBoundingRect(block);
        std::vector<QRectF> rects;
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            rects.push_back(block.layout()->lineAt(i).naturalTextRect().translated(
                frame.topLeft() - QPointF(editor.horizontalScrollBar()->value(),
                                          editor.verticalScrollBar()->value())));
        return rects;
    };
    const double width = editor.viewport()->width();
    const double margin = editor.document()->documentMargin();
    // The left-to-right first paragraph starts within 1 px of the document margin.
    EXPECT_LT(lines(0).front().left(), margin + 1);
    const std::vector<QRectF> rightToLeft = lines(4);
    ASSERT_GE(rightToLeft.size(), 2u) << "a paragraph that wraps";
    for (const QRectF& line : rightToLeft) {
        // Every wrapped right-to-left line must end within 1 px of the viewport width minus the
        // margin.
        EXPECT_GT(line.right(), width - margin - 1) << "against the right edge";
        EXPECT_GE(line.left(), 0);
    }
    EXPECT_LE(rightToLeft.back().bottom(), editor.viewport()->height()) << "the last line whole";
    // A zero scroll value, together with the whole last line, means the editor grew to fit the
    // note instead of scrolling it.
    EXPECT_EQ(editor.verticalScrollBar()->value(), 0);
    test::savePicture(column.scroll, QStringLiteral("detail-note-right-to-left"));
}
