#include "ui/NoteEditors.h"

namespace tavro {

NoteTextEdit::NoteTextEdit(QWidget* parent)
    : QTextEdit(parent)
    , note_(new NoteDocument(
          document(), [this](const QString& text) { setPlainText(text); }, this)) {
    setAcceptRichText(false);
}

NotePlainTextEdit::NotePlainTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
    , note_(new NoteDocument(
          document(), [this](const QString& text) { setPlainText(text); }, this)) {}

} // namespace tavro
