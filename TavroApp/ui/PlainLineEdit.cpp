/*
 * A line edit whose paste (by key or menu), middle-click paste and drop from elsewhere all go
 * through insertPasted. Text therefore arrives plain, on one line, and no longer than the room
 * left. Drags within the field and all other keys stay with QLineEdit.
 */
#include "ui/PlainLineEdit.h"

#include "ui/PastedText.h"
#include "ui/WholeCharacters.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace tavro {

PlainLineEdit::PlainLineEdit(QWidget* parent)
    : QLineEdit(parent) {
    keepCaretOnWholeCharacters(this);
}

void PlainLineEdit::paste() {
    if (!isReadOnly())
        insertPasted(pastedText(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard)));
}

void PlainLineEdit::insertPasted(const QString& pasted) {
    if (pasted.isEmpty())
        return;
    // The selection is what insert replaces, so it does not count against maxLength. With
    // maxLength 10, a text of 8 units and 3 of them selected, kept is 5 and room is 5, unless
    // pasteUnits is smaller.
    const qsizetype kept = text().size() - selectedText().size();
    const qsizetype room = std::min<qsizetype>(pasteUnits, qsizetype(maxLength()) - kept);
    // The text is cut before it is flattened: onOneLine only swaps characters one for one or drops
    // a CR, so the result never runs past `room`.
    insert(onOneLine(leadingUnits(pasted, room)));
}

namespace {

// The standard menu's Paste: by name where the toolkit gives its actions names, else by the
// words it shows, which it takes from the same translation.
QAction* pasteActionOf(const QMenu& menu) {
    if (auto* named = menu.findChild<QAction*>(QStringLiteral("edit-paste")))
        return named;
    // The words may be followed by a tab and the shortcut.
    const QString words = QLineEdit::tr("&Paste");
    for (QAction* action : menu.actions())
        if (action->text() == words || action->text().startsWith(words + u'\t'))
            return action;
    return nullptr;
}

} // namespace

void PlainLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own Paste would take the clipboard's text whole, however long, and is off for HTML.
    if (QAction* pasteAction = pasteActionOf(*menu)) {
        // Disconnects whatever the action triggered in this field, so that only
        // PlainLineEdit::paste runs.
        disconnect(pasteAction, nullptr, this, nullptr);
        connect(pasteAction, &QAction::triggered, this, &PlainLineEdit::paste);
        pasteAction->setEnabled(!isReadOnly() && mayHoldText(QGuiApplication::clipboard()->mimeData(
                                                     QClipboard::Clipboard)));
    }
    menu->popup(event->globalPos());
}

void PlainLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PlainLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        if (!isReadOnly()) {
            // Deselecting first makes a middle-click insert at the caret rather than replace the
            // selection.
            deselect();
            insertPasted(pastedText(clipboard->mimeData(QClipboard::Selection)));
        }
        // The event is accepted even when the field is read-only, so QLineEdit's own selection
        // paste never runs.
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void PlainLineEdit::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void PlainLineEdit::dragMoveEvent(QDragMoveEvent* event) {
    // Text moved within the field is Qt's own to handle.
    if (event->source() == this) {
        QLineEdit::dragMoveEvent(event);
        return;
    }
    if (isReadOnly() || !mayHoldText(event->mimeData())) {
        event->ignore();
        return;
    }
    // The caret follows the pointer to show where the drop will land; dropEvent places it again
    // from the drop's own position.
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    event->acceptProposedAction();
}

void PlainLineEdit::dropEvent(QDropEvent* event) {
    if (event->source() == this) {
        QLineEdit::dropEvent(event);
        return;
    }
    const QString text = isReadOnly() ? QString() : pastedText(event->mimeData());
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    insertPasted(text);
    event->acceptProposedAction();
}

} // namespace tavro
