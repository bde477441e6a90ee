#pragma once

#include "ui/NoteDocument.h"

#include <QPlainTextEdit>
#include <QTextEdit>

namespace tavro {

// The note editors: the detail pane's (a QTextEdit, which lays out each paragraph the way its own
// text runs) and the note box's. The note itself is kept by their NoteDocument.
class NoteTextEdit final : public QTextEdit {
    Q_OBJECT

public:
    explicit NoteTextEdit(QWidget* parent = nullptr);
    NoteDocument& note() const { return *note_; }

private:
    NoteDocument* note_;
};

class NotePlainTextEdit final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit NotePlainTextEdit(QWidget* parent = nullptr);
    NoteDocument& note() const { return *note_; }

private:
    NoteDocument* note_;
};

} // namespace tavro
