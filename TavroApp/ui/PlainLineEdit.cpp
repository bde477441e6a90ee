#include "ui/PlainLineEdit.h"

#include "ui/PastedText.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace tavro {

PlainLineEdit::PlainLineEdit(QWidget* parent)
    : QLineEdit(parent) {}

void PlainLineEdit::paste() {
    if (!isReadOnly())
        insertPasted(pastedText(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard)));
}

void PlainLineEdit::insertPasted(const QString& pasted) {
    if (pasted.isEmpty())
        return;
    const qsizetype kept = text().size() - selectedText().size();
    const qsizetype room = std::min<qsizetype>(pasteUnits, qsizetype(maxLength()) - kept);
    insert(leadingUnits(pasted, room));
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
            deselect();
            insertPasted(pastedText(clipboard->mimeData(QClipboard::Selection)));
        }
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
