#include "board/BoardHeader.h"
#include "board/BoardView.h"
#include "board/CaptureBoardView.h"
#include "board/NewGroupSheet.h"
#include "compose/ComposeControls.h"
#include "compose/ComposePanel.h"
#include "compose/ComposeView.h"
#include "desktop/X11FlowDesktop.h"
#include "detail/CaptureDetailView.h"
#include "detail/CommentSection.h"
#include "detail/NoteSection.h"
#include "detail/TagSection.h"

#include "AnsweringFolderChooser.h"
#include "LibraryFixture.h"
#include "RecordingActions.h"
#include "SeededBoard.h"
#include "TestPreferences.h"
#include "ViewPicture.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

using namespace tavro;
using namespace Qt::StringLiterals;

namespace {

// Another program that copied: it owns an X selection and offers one type of data, until it
// quits, after which the selection has no owner at all. The app hears of either through the X
// server, and only then reads the selection.
class CopyingProgram {
public:
    CopyingProgram(QClipboard::Mode mode, const QString& type, const QByteArray& data)
        : mode_(mode) {
        const QString selection = mode == QClipboard::Selection ? u"primary"_s : u"clipboard"_s;
        xclip_.start(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, selection, u"-t"_s, type});
        xclip_.write(data);
        while (xclip_.bytesToWrite() > 0 && xclip_.waitForBytesWritten())
            ;
        xclip_.closeWriteChannel();
        awaitChange();
    }
    ~CopyingProgram() {
        changed_.clear();
        xclip_.kill();
        xclip_.waitForFinished();
        awaitChange();
    }

private:
    void awaitChange() {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return changed_.contains(QList<QVariant>{QVariant::fromValue(mode_)}); }, 10000));
    }

    QClipboard::Mode mode_;
    QSignalSpy changed_{QGuiApplication::clipboard(), &QClipboard::changed};
    QProcess xclip_;
};

// What the clipboard and the primary selection hold while one row of the table runs: what
// another program copied, as one type of data, and what a field takes from it, as much as it
// holds: a note `text`, a one-line field `line` where that differs.
struct Content {
    const char* name;
    QString type;
    QByteArray data;
    bool quit;
    QString text;
    std::optional<QString> line = {};
};

std::vector<Content> contents() {
    static const QString big =
        u"12:00:01 ERROR checkout: the total overlaps the Pay button\n"_s.repeated(180'000);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    test::LibraryFixture::makeImage(64, 48).save(&buffer, "PNG");
    return {
        {"nothing, its program has quit", u"UTF8_STRING"_s, "copied, then gone", true, {}},
        {"only an image", u"image/png"_s, png, false, {}},
        {"only text/html", u"text/html"_s, "<p>Pay <b>button</b> overlaps</p>", false,
         u"Pay button overlaps"_s},
        {"a tab, a NUL and a line break", u"UTF8_STRING"_s,
         QByteArray("Pay\tnow\0 or\r\nlater", 20), false, u"Pay\tnow or\nlater"_s,
         u"Pay now or later"_s},
        // Last, so that both notes are left full for their pictures.
        {"10 MB of text", u"UTF8_STRING"_s, big.toUtf8(), false, big,
         QString(big).replace(u'\n', u' ')},
    };
}

// A text field as a person reaches it: keys go to `keys`, the mouse and drops to `pointer`. It
// takes at most `most` UTF-16 code units of plain ASCII from one paste, and holds its text as
// plain text in its property `text`, on one line unless it is a note.
struct Field {
    const char* name;
    QWidget* keys;
    QWidget* pointer = keys;
    qsizetype most = 32767;
    const char* text = "text";
    bool note = false;
};

template <class Editor> Field noteField(const char* name, Editor* editor) {
    return {name, editor, editor->viewport(), 100'000, "plainText", true};
}

const char* const ways[] = {
    "Ctrl+V", "Shift+Insert", "a middle click", "the Edit menu", "the field's context menu",
    "a drop"};

void pasteBy(std::string_view way, const Field& field, const Content& content) {
    QWidget* const target = field.pointer;
    const QPoint at = target->rect().center();
    if (way == "Ctrl+V") {
        QTest::keyClick(field.keys, Qt::Key_V, Qt::ControlModifier);
    } else if (way == "Shift+Insert") {
        QTest::keyClick(field.keys, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (way == "a middle click") {
        QTest::mouseClick(target, Qt::MiddleButton, Qt::NoModifier, at);
    } else if (way == "the Edit menu") { // which calls the focused field's paste slot by name
        QMetaObject::invokeMethod(field.keys, "paste");
    } else if (way == "the field's context menu") {
        QContextMenuEvent asked(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &asked);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text().startsWith(u"&Paste"))
                action->trigger(); // nothing while it is off
        menu->close();
    } else { // a drag of what was copied
        QMimeData data;
        if (content.type == u"image/png")
            data.setImageData(QImage::fromData(content.data));
        else if (!content.quit)
            data.setData(content.type == u"UTF8_STRING" ? u"text/plain"_s : content.type,
                         content.data);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        if (move.isAccepted())
            QApplication::sendEvent(target, &drop);
    }
}

} // namespace

// Whatever the clipboard holds (nothing at all once the program that copied has quit, only an
// image, only HTML, 10 MB of text), every way of pasting into every text field leaves the app
// running, with plain text pasted: HTML's text, and no more than the field takes. A note that
// took all it holds says so under the field.
TEST(PasteDesktop, EveryFieldTakesEveryPasteOfAnythingAsPlainText) {
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    QGuiApplication::clipboard()->clear(QClipboard::Selection);
    // Every text field of the app, each in its window as the app shows it.
    test::LibraryFixture f;
    test::SeededBoard seeded(f);
    test::TestPreferences prefs;
    test::RecordingActions actions;
    BoardView dashboard(*f.library, prefs.preferences, actions);
    dashboard.resize(1180, 760);
    dashboard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dashboard));
    CaptureBoardView& board = *dashboard.board();
    QTest::mouseClick(board.viewport(), Qt::LeftButton, Qt::NoModifier, board.itemRect(0).center());
    f.settle();
    CaptureDetailView* pane = dashboard.detail();
    ASSERT_NE(pane, nullptr);
    QWidget sheetWindow;
    test::AnsweringFolderChooser folders;
    NewGroupSheet sheet(*f.library, folders, &sheetWindow);
    sheetWindow.show();
    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    X11FlowDesktop desktop;
    ComposePanelController compose(f.thumbnails, desktop, [] { return std::nullopt; });
    PendingCapture pending;
    pending.mode = CaptureMode::text;
    compose.present(pending, {}, {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(compose.panel()));
    ComposeView& box = *compose.panel()->view();
    // The group name field shows once the user asks for a new group.
    emit box.groupMenu()->aboutToShow();
    box.groupMenu()->actions().last()->trigger();
    const std::vector<Field> fields{
        {"the board's search", dashboard.header()->searchField()},
        noteField("the pane's note", pane->note()->editor()),
        {"the pane's tag line", pane->findChild<TagSection*>()->field()},
        {"the comment field", pane->comments()->field()},
        {"the new group's name", sheet.nameField()},
        {"the new group's folder", sheet.folderField()},
        noteField("the note box's note", box.noteEditor()),
        {"the note box's group name", box.newGroupField()->lineEdit()},
        {"the note box's tags", box.tagsEditor()},
    };

    for (const Content& content : contents()) {
        SCOPED_TRACE(content.name);
        std::optional<CopyingProgram> clipboard, primary;
        clipboard.emplace(QClipboard::Clipboard, content.type, content.data);
        primary.emplace(QClipboard::Selection, content.type, content.data);
        if (content.quit) {
            clipboard.reset();
            primary.reset();
        }
        for (const Field& field : fields) {
            SCOPED_TRACE(field.name);
            for (const char* way : ways) {
                SCOPED_TRACE(way);
                field.keys->setProperty(field.text, QString());
                pasteBy(way, field, content);
                const QString got = field.keys->property(field.text).toString();
                const QString& taken =
                    field.note ? content.text : content.line.value_or(content.text);
                EXPECT_TRUE(got == taken.left(field.most))
                    << got.size() << " units: " << got.left(80).toStdString();
            }
        }
    }

    for (const Field& field : fields)
        if (auto* line = qobject_cast<QLineEdit*>(field.keys))
            line->clear();
    f.settle();
    test::savePicture(dashboard, u"note-full-pane"_s);
    // The word takes a line of its own under the note: the box grows for it, nothing overlaps.
    const auto placed = [&](QWidget* widget) {
        return QRect(widget->mapTo(&box, QPoint()), widget->size());
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QRect word = placed(box.fullNote());
            return box.fullNote()->isVisible() && box.rect().contains(word) &&
                   word.top() > placed(box.noteEditor()).bottom();
        },
        2000));
    test::savePicture(*compose.panel(), u"note-full-box"_s);
}
