#include "board/BoardHeader.h"
#include "board/BoardView.h"
#include "board/CaptureBoardView.h"
#include "board/NewGroupSheet.h"
#include "compose/ComposeControls.h"
#include "compose/ComposeView.h"
#include "detail/CaptureDetailView.h"
#include "detail/CommentSection.h"
#include "detail/NoteSection.h"
#include "detail/TagSection.h"
#include "library/Library.h"
#include "values/Preferences.h"
#include "values/Utf8.h"

#include "AnsweringFolderChooser.h"
#include "LibraryFixture.h"
#include "RecordingActions.h"
#include "XClient.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace tavro;

namespace {

// Another program that copied: it owns an X selection and offers one type of data, until it
// quits, after which the selection has no owner at all.
class CopyingProgram {
public:
    CopyingProgram(QClipboard::Mode mode, const QString& type, const QByteArray& data)
        : mode_(mode) {
        EXPECT_TRUE(file_.open());
        file_.write(data);
        file_.flush();
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
        xclip_.start(QStringLiteral("xclip"),
                     {QStringLiteral("-quiet"), QStringLiteral("-selection"), selectionName(),
                      QStringLiteral("-t"), type, QStringLiteral("-i"), file_.fileName()});
        EXPECT_TRUE(xclip_.waitForStarted());
        // The app hears of a new owner through the X server: only then does it read from it.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return owner() != XCB_NONE && changedFor(changed); }, 10000));
    }
    ~CopyingProgram() {
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
        xclip_.kill();
        xclip_.waitForFinished();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return owner() == XCB_NONE && changedFor(changed); }, 10000));
    }
    CopyingProgram(const CopyingProgram&) = delete;
    CopyingProgram& operator=(const CopyingProgram&) = delete;

private:
    QString selectionName() const {
        return mode_ == QClipboard::Selection ? QStringLiteral("primary")
                                              : QStringLiteral("clipboard");
    }
    bool changedFor(const QSignalSpy& changed) const {
        return std::any_of(changed.begin(), changed.end(), [&](const QList<QVariant>& signal) {
            return signal.value(0).value<QClipboard::Mode>() == mode_;
        });
    }
    xcb_window_t owner() {
        const QByteArray name = mode_ == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD";
        xcb_connection_t* c = x_.connection();
        auto* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.constData()), nullptr);
        xcb_window_t found = XCB_NONE;
        if (atom) {
            auto* reply =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            if (reply)
                found = reply->owner;
            std::free(reply);
        }
        std::free(atom);
        return found;
    }

    QClipboard::Mode mode_;
    QTemporaryFile file_;
    QProcess xclip_;
    test::XClient x_;
};

// What the clipboard and the primary selection hold while one row of the table runs, and what a
// drop of the same brings.
struct Content {
    const char* name;
    // What another program copied, as one type of data.
    QString type;
    QByteArray data;
    // Whether that program has quit before the paste.
    bool quit;
    std::function<QMimeData*()> dropped;
    // The text a field holds after taking it, given how much it holds at most.
    std::function<QString(qsizetype)> taken;
};

QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

std::vector<Content> contents() {
    static const QString big = [] {
        const QString line =
            QStringLiteral("12:00:01 ERROR checkout: the total overlaps the Pay button\n");
        QString text;
        text.reserve(10 * 1024 * 1024 + line.size());
        while (text.size() < 10 * 1024 * 1024)
            text += line;
        return text;
    }();
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    const QString html = QStringLiteral("<p>Pay <b>button</b> overlaps</p>");
    return {
        {"nothing, its program has quit", QStringLiteral("UTF8_STRING"), "copied, then gone", true,
         [] { return new QMimeData; },
         [](qsizetype) {
             return QString();
         }},
        {"only an image", QStringLiteral("image/png"), pngOf(image), false,
         [image] {
             auto* data = new QMimeData;
             data->setImageData(image);
             return data;
         },
         [](qsizetype) {
             return QString();
         }},
        {"only text/html", QStringLiteral("text/html"), html.toUtf8(), false,
         [html] {
             auto* data = new QMimeData;
             data->setHtml(html);
             return data;
         },
         [](qsizetype) {
             return QStringLiteral("Pay button overlaps");
         }},
        {"10 MB of text", QStringLiteral("UTF8_STRING"), big.toUtf8(), false,
         [] {
             auto* data = new QMimeData;
             data->setText(big);
             return data;
         },
         [](qsizetype most) {
             return big.left(most);
         }},
    };
}

// A text field as a person reaches it: keys go to `keys`, the mouse and drops to `pointer`.
struct Field {
    const char* name;
    QWidget* keys;
    QWidget* pointer;
    // The most text it takes from one paste, in UTF-16 code units of plain ASCII.
    qsizetype most;
};

Field lineField(const char* name, QLineEdit* edit) {
    return {name, edit, edit, std::min<qsizetype>(edit->maxLength(), 32767)};
}

template <class Editor> Field noteField(const char* name, Editor* editor) {
    return {name, editor, editor->viewport(), 100'000};
}

QString textOf(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* rich = qobject_cast<QTextEdit*>(field))
        return rich->toPlainText();
    return qobject_cast<QPlainTextEdit*>(field)->toPlainText();
}

void empty(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->clear();
    if (auto* rich = qobject_cast<QTextEdit*>(field))
        return rich->clear();
    qobject_cast<QPlainTextEdit*>(field)->clear();
}

// Every text field of the app, each in its window as the app shows it: the board's search and
// the open pane's note, tag line and comment field; the new-group sheet's name and folder; the
// note box's note, group name and tags.
struct EveryTextField {
    EveryTextField()
        : legacy(toQString((folder.path() / "legacy.conf").string()), QSettings::IniFormat)
        , preferences(
              std::make_unique<QSettings>(toQString((folder.path() / "current.conf").string()),
                                          QSettings::IniFormat),
              legacy)
        , dashboard(*f.library, preferences, actions)
        , sheet(*f.library, folders, &sheetWindow)
        , box(textCapture(), {}, std::nullopt, f.thumbnails, {}) {
        const Capture capture =
            test::LibraryFixture::makeCapture("", CapturePriority::normal, CaptureMode::text);
        EXPECT_TRUE(test::awaitWrite(f.library->add(capture, {}, {})));
        f.settle();
        dashboard.resize(1180, 760);
        dashboard.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dashboard));
        CaptureBoardView& board = *dashboard.board();
        EXPECT_EQ(board.count(), 1u);
        QTest::mouseClick(board.viewport(), Qt::LeftButton, Qt::NoModifier,
                          board.itemRect(0).center());
        f.settle();
        sheetWindow.resize(600, 500);
        sheetWindow.show();
        sheet.open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
        // The group name field shows once the user asks for a new group.
        QMenu* menu = box.groupMenu();
        emit menu->aboutToShow();
        menu->actions().last()->trigger();
    }

    static PendingCapture textCapture() {
        PendingCapture pending;
        pending.id = "capture-box";
        pending.mode = CaptureMode::text;
        return pending;
    }

    std::vector<Field> fields() {
        CaptureDetailView* pane = dashboard.detail();
        EXPECT_NE(pane, nullptr);
        if (!pane)
            return {};
        return {
            lineField("the board's search", dashboard.header()->searchField()),
            noteField("the pane's note", pane->note()->editor()),
            lineField("the pane's tag line", pane->findChild<TagSection*>()->field()),
            lineField("the comment field", pane->comments()->field()),
            lineField("the new group's name", sheet.nameField()),
            lineField("the new group's folder", sheet.folderField()),
            noteField("the note box's note", box.noteEditor()),
            lineField("the note box's group name", box.newGroupField()->lineEdit()),
            lineField("the note box's tags", box.tagsEditor()),
        };
    }

    test::LibraryFixture f;
    test::TempFolder folder;
    QSettings legacy;
    Preferences preferences;
    test::RecordingActions actions;
    BoardView dashboard;
    QWidget sheetWindow;
    test::AnsweringFolderChooser folders;
    NewGroupSheet sheet;
    ComposeView box;
};

// A drag that enters the field, moves over it and, where the field takes it, is dropped.
void drop(QWidget* target, QMimeData* data) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (move.isAccepted()) {
        QDropEvent dropped(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
    }
}

struct Way {
    const char* name;
    std::function<void(const Field&, const Content&)> paste;
};

const std::vector<Way> ways{
    {"Ctrl+V",
     [](const Field& field, const Content&) {
         QTest::keyClick(field.keys, Qt::Key_V, Qt::ControlModifier);
     }},
    {"Shift+Insert",
     [](const Field& field, const Content&) {
         QTest::keyClick(field.keys, Qt::Key_Insert, Qt::ShiftModifier);
     }},
    {"a middle click",
     [](const Field& field, const Content&) {
         QTest::mouseClick(field.pointer, Qt::MiddleButton, Qt::NoModifier,
                           field.pointer->rect().center());
     }},
    // The Edit menu's Paste calls the focused field's paste slot by name.
    {"the Edit menu",
     [](const Field& field, const Content&) {
         QMetaObject::invokeMethod(field.keys, "paste");
     }},
    {"the field's context menu",
     [](const Field& field, const Content&) {
         const QPoint at = field.pointer->rect().center();
         QContextMenuEvent asked(QContextMenuEvent::Mouse, at, field.pointer->mapToGlobal(at));
         QApplication::sendEvent(field.pointer, &asked);
         auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
         ASSERT_NE(menu, nullptr);
         QAction* paste = nullptr;
         for (QAction* action : menu->actions())
             if (action->text().startsWith(QStringLiteral("&Paste")))
                 paste = action;
         ASSERT_NE(paste, nullptr);
         if (paste->isEnabled())
             paste->trigger();
         menu->close();
     }},
    {"a drop",
     [](const Field& field, const Content& content) {
         std::unique_ptr<QMimeData> data(content.dropped());
         drop(field.pointer, data.get());
     }},
};

} // namespace

// Whatever the clipboard holds (nothing at all once the program that copied has quit, only an
// image, only HTML, 10 MB of text), every way of pasting into every text field leaves the app
// running, with plain text pasted: HTML's text, and no more than the field takes.
TEST(PasteDesktop, EveryFieldTakesEveryPasteOfAnythingAsPlainText) {
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    QGuiApplication::clipboard()->clear(QClipboard::Selection);
    EveryTextField app;
    const std::vector<Field> fields = app.fields();
    ASSERT_EQ(fields.size(), 9u);
    for (const Content& content : contents()) {
        SCOPED_TRACE(content.name);
        auto clipboard =
            std::make_unique<CopyingProgram>(QClipboard::Clipboard, content.type, content.data);
        auto primary =
            std::make_unique<CopyingProgram>(QClipboard::Selection, content.type, content.data);
        if (content.quit) {
            clipboard.reset();
            primary.reset();
        }
        for (const Field& field : fields) {
            SCOPED_TRACE(field.name);
            for (const Way& way : ways) {
                SCOPED_TRACE(way.name);
                empty(field.keys);
                way.paste(field, content);
                const QString expected = content.taken(field.most);
                const QString got = textOf(field.keys);
                EXPECT_EQ(got.size(), expected.size());
                EXPECT_TRUE(got == expected) << got.left(80).toStdString();
            }
        }
    }
    app.f.settle();
}
