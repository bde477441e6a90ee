#pragma once

#include "ui/NoteHistory.h"
#include "ui/StoredText.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

class QTextDocument;

namespace tavro {

class LongParagraphs;

// The note a plain-text editor edits, kept beside its document: stored character for character
// (StoredText), and never made longer than `limit` user-perceived characters by an edit: what
// an edit would add beyond the limit is left out, within the same undo step. A note stored longer
// than that (before there was a limit) is shown whole and may be shortened.
class NoteDocument final : public QObject {
    Q_OBJECT

public:
    // `show` gives the editor a text, as its setPlainText() does.
    NoteDocument(QTextDocument* document, std::size_t limit,
                 std::function<void(const QString&)> show, QObject* parent = nullptr);

    // Shows `stored`; not an edit, and nothing before it can be undone.
    void load(const QString& stored);
    // Shows `stored`, the note as another writer left it; not an edit. Undo passes over that
    // writer's changes to the user's own edits they left alone.
    void takeUp(const QString& stored);
    // Takes back the user's last edit, or makes again the last one taken back: an edit of the
    // user's, which the editor reports as any other. Where the caret goes; nothing when there was
    // nothing to take back or make again.
    std::optional<int> undo();
    std::optional<int> redo();
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    QString stored() const { return text_.stored(); }
    std::size_t limit() const { return limit_; }
    // As much of `pasted` as a note may ever hold.
    QString fitting(const QString& pasted) const;
    // Whether the note holds as many characters as it may, or more.
    bool isFull() const { return full_; }

signals:
    // After each edit of the user's that changed the note.
    void edited();
    void fullChanged(bool full);

private:
    void show(const QString& stored);
    void follow();
    std::optional<int> apply(const std::optional<TextEdit>& edit);
    // `count`: the note's characters, where an edit has just counted them.
    void measure(std::optional<std::size_t> count = std::nullopt);

    QTextDocument* document_;
    LongParagraphs* paragraphs_;
    std::size_t limit_;
    std::function<void(const QString&)> show_;
    StoredText text_;
    NoteHistory history_;
    // The document's own word on where its last edit was, while it gave one.
    std::optional<StoredText::Change> reported_;
    int reports_ = 0;
    bool loading_ = false;
    // While undo or redo changes the document, and while an edit is cut to the limit.
    bool replaying_ = false;
    bool cutting_ = false;
    bool full_ = false;
};

} // namespace tavro
