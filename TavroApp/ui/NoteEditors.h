#pragma once

#include "ui/NoteDocument.h"

#include <QPlainTextEdit>
#include <QTextEdit>

#include <cstddef>

class QLabel;

namespace tavro {

// The note editors: the detail pane's (a QTextEdit, which lays out each paragraph the way its own
// text runs) and the note box's. Whatever is pasted or dropped into them comes in as plain text
// (pastedText()), and no more of it than a note holds: Qt's own paste crashes on a clipboard that
// nothing owns, takes nothing from one that holds only HTML, and would bring megabytes in whole.
// Shift+Return breaks the line as Return does. The note itself, and what undo and redo take back
// and make again, is kept by their NoteDocument.
class NoteTextEdit final : public QTextEdit {
    Q_OBJECT

public:
    NoteTextEdit(std::size_t limit, QWidget* parent = nullptr);
    NoteDocument& note() const { return *note_; }

public slots:
    // The Edit menu calls the focused editor's by name: these stand in for the document's own.
    void undo();
    void redo();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    NoteDocument* note_;
};

class NotePlainTextEdit final : public QPlainTextEdit {
    Q_OBJECT

public:
    NotePlainTextEdit(std::size_t limit, QWidget* parent = nullptr);
    NoteDocument& note() const { return *note_; }

public slots:
    void undo();
    void redo();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    NoteDocument* note_;
};

// The word under a note editor, shown while its note is full: "A note holds at most 100,000
// characters."
QLabel* fullNoteLabel(const NoteDocument& note, QWidget* parent);

} // namespace tavro
