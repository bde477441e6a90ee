#pragma once

#include "ui/StoredText.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTextDocument;

namespace tavro {

// The note a plain-text editor edits, kept beside its document and stored character for
// character (StoredText).
class NoteDocument final : public QObject {
    Q_OBJECT

public:
    // `show` gives the editor a text, as its setPlainText() does.
    NoteDocument(QTextDocument* document, std::function<void(const QString&)> show,
                 QObject* parent = nullptr);

    // Shows `stored`; not an edit.
    void load(const QString& stored);
    QString stored() const { return text_.stored(); }

signals:
    // After each edit of the user's that changed the note.
    void edited();

private:
    void follow();

    QTextDocument* document_;
    std::function<void(const QString&)> show_;
    StoredText text_;
    // The document's own word on where its last edit was, while it gave one.
    std::optional<StoredText::Change> reported_;
    int reports_ = 0;
    bool loading_ = false;
};

} // namespace tavro
