#include "ui/NoteEditors.h"

#include "model/TextLimits.h"
#include "ui/Labels.h"
#include "ui/PastedText.h"
#include "ui/Theme.h"
#include "ui/WholeCharacters.h"
#include "values/Utf8.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

namespace tavro {

namespace {

// The two editors share no base that has these; both take a paste the same way.
template <class Editor> bool takesPaste(const Editor& editor, const QMimeData* source) {
    return !editor.isReadOnly() && mayHoldText(source);
}

template <class Editor>
void insertPaste(Editor& editor, const NoteDocument& note, const QMimeData* source) {
    const QString text = note.fitting(pastedText(source));
    if (text.isEmpty())
        return;
    editor.insertPlainText(text);
    editor.ensureCursorVisible();
}

// Return in place of Shift+Return, whose line separator (U+2028) would be stored as that character:
// a line the user breaks is stored as a line feed, whichever way it was broken.
QKeyEvent asReturn(const QKeyEvent& event) {
    return QKeyEvent(event.type(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                     event.isAutoRepeat(), static_cast<quint16>(event.count()));
}

// Hands `event` to the editor's own handling (`press`), a line separator's key as Return.
template <typename Press> void pressBreakingLinesAsReturn(QKeyEvent* event, Press press) {
    if (!event->matches(QKeySequence::InsertLineSeparator)) {
        press(event);
        return;
    }
    QKeyEvent breakLine = asReturn(*event);
    press(&breakLine);
    event->setAccepted(breakLine.isAccepted());
}

// Takes back the note's last edit (`back`), or makes it again, with the caret after it.
template <class Editor> void replay(Editor& editor, bool back) {
    NoteDocument& note = editor.note();
    if (editor.isReadOnly())
        return;
    if (const std::optional<int> caret = back ? note.undo() : note.redo()) {
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(*caret);
        editor.setTextCursor(cursor);
        editor.ensureCursorVisible();
    }
}

// Ctrl+Y as well as the platform's own: on X11 that is Ctrl+Shift+Z alone, and people who learnt
// Ctrl+Y elsewhere press it.
bool isRedo(const QKeyEvent* event) {
    return event->matches(QKeySequence::Redo) ||
           event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

template <class Editor, class Press> void pressKey(Editor& editor, QKeyEvent* event, Press press) {
    if (event->matches(QKeySequence::Undo) || isRedo(event)) {
        replay(editor, event->matches(QKeySequence::Undo));
        event->accept();
        return;
    }
    pressBreakingLinesAsReturn(event, press);
}

// The editor's own menu, its Undo and Redo the note's.
template <class Editor> void showMenu(Editor& editor, QContextMenuEvent* event) {
    QMenu* menu = editor.createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const bool back : {true, false}) {
        auto* action = menu->findChild<QAction*>(back ? QStringLiteral("edit-undo")
                                                      : QStringLiteral("edit-redo"));
        if (!action)
            continue;
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered, &editor,
                         [&editor, back] { replay(editor, back); });
        action->setEnabled(back ? editor.note().canUndo() : editor.note().canRedo());
    }
    menu->popup(event->globalPos());
}

} // namespace

NoteTextEdit::NoteTextEdit(std::size_t limit, QWidget* parent)
    : QTextEdit(parent)
    , note_(new NoteDocument(
          document(), limit, [this](const QString& text) { setPlainText(text); }, this)) {
    setAcceptRichText(false);
    keepCaretOnWholeCharacters(this);
}

bool NoteTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    return takesPaste(*this, source);
}

void NoteTextEdit::insertFromMimeData(const QMimeData* source) {
    insertPaste(*this, *note_, source);
}

void NoteTextEdit::undo() {
    replay(*this, true);
}

void NoteTextEdit::redo() {
    replay(*this, false);
}

void NoteTextEdit::keyPressEvent(QKeyEvent* event) {
    pressKey(*this, event, [this](QKeyEvent* key) { QTextEdit::keyPressEvent(key); });
}

void NoteTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    showMenu(*this, event);
}

NotePlainTextEdit::NotePlainTextEdit(std::size_t limit, QWidget* parent)
    : QPlainTextEdit(parent)
    , note_(new NoteDocument(
          document(), limit, [this](const QString& text) { setPlainText(text); }, this)) {
    keepCaretOnWholeCharacters(this);
}

bool NotePlainTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    return takesPaste(*this, source);
}

void NotePlainTextEdit::insertFromMimeData(const QMimeData* source) {
    insertPaste(*this, *note_, source);
}

void NotePlainTextEdit::undo() {
    replay(*this, true);
}

void NotePlainTextEdit::redo() {
    replay(*this, false);
}

void NotePlainTextEdit::keyPressEvent(QKeyEvent* event) {
    pressKey(*this, event, [this](QKeyEvent* key) { QPlainTextEdit::keyPressEvent(key); });
}

void NotePlainTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    showMenu(*this, event);
}

QLabel* fullNoteLabel(const NoteDocument& note, QWidget* parent) {
    auto* label = themedLabel(toQString(TextLimits::atMost("A note", note.limit())),
                              Theme::Font::caption(), Theme::textSecondary, parent);
    label->setWordWrap(true);
    label->setVisible(note.isFull());
    QObject::connect(&note, &NoteDocument::fullChanged, label, &QWidget::setVisible);
    return label;
}

} // namespace tavro
