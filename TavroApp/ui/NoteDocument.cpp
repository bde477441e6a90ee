#include "ui/NoteDocument.h"

#include "model/Text.h"
#include "ui/ChangedSpans.h"
#include "ui/LongParagraphs.h"
#include "values/Utf8.h"

#include <QTextCursor>
#include <QTextDocument>

namespace tavro {

namespace {

// The user-perceived characters of `text`, counted only when there may be `limit` or more: a
// character takes at least one UTF-16 code unit, so a shorter text has fewer than its length.
std::size_t characters(const QString& text, std::size_t limit) {
    if (std::size_t(text.size()) < limit)
        return std::size_t(text.size());
    return text::characterCount(toStdString(text));
}

} // namespace

NoteDocument::NoteDocument(QTextDocument* document, std::size_t limit,
                           std::function<void(const QString&)> show, QObject* parent)
    : QObject(parent)
    , document_(document)
    , paragraphs_(new LongParagraphs(document))
    , limit_(limit)
    , show_(std::move(show)) {
    // Undo is the note's own: the document's would take back a note another writer changed.
    document_->setUndoRedoEnabled(false);
    text_.follow(document_->toRawText());
    connect(document_, &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                reported_ = StoredText::Change{position, removed, added};
                ++reports_;
            });
    connect(document_, &QTextDocument::contentsChanged, this, &NoteDocument::follow);
    measure();
}

void NoteDocument::load(const QString& stored) {
    history_.clear();
    show(stored);
}

void NoteDocument::takeUp(const QString& stored) {
    history_.passOver(changedSpans(text_.document(), StoredText(stored).document()));
    show(stored);
}

std::optional<int> NoteDocument::undo() {
    return apply(history_.undo());
}

std::optional<int> NoteDocument::redo() {
    return apply(history_.redo());
}

std::optional<int> NoteDocument::apply(const std::optional<TextEdit>& edit) {
    if (!edit)
        return std::nullopt;
    replaying_ = true;
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    cursor.setPosition(int(edit->position));
    cursor.setPosition(int(edit->position + edit->removed.size()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertText(edit->added);
    cursor.endEditBlock();
    replaying_ = false;
    return int(edit->position + edit->added.size());
}

void NoteDocument::show(const QString& stored) {
    loading_ = true;
    // Laid out once, in the wrap mode it needs.
    document_->clear();
    paragraphs_->expect(stored);
    show_(stored);
    loading_ = false;
    text_ = StoredText(stored);
    // Should the document hold the text otherwise than foreseen, its own reading stands.
    text_.follow(document_->toRawText());
    reported_.reset();
    reports_ = 0;
    measure();
}

QString NoteDocument::fitting(const QString& pasted) const {
    if (std::size_t(pasted.size()) <= limit_)
        return pasted;
    return toQString(text::prefixCharacters(toStdString(pasted), limit_));
}

void NoteDocument::follow() {
    if (loading_)
        return;
    const QString now = document_->toRawText();
    const QString before = text_.document();
    const StoredText::Change change = text_.follow(now, reports_ == 1 ? reported_ : std::nullopt);
    reported_.reset();
    reports_ = 0;
    if (change.removed > 0 || change.added > 0) {
        if (!replaying_)
            history_.record({change.position, before.mid(change.position, change.removed),
                             now.mid(change.position, change.added)},
                            cutting_);
        else if (cutting_)
            // What undo or redo made is no longer what it would take back.
            history_.clear();
    }
    std::optional<std::size_t> count;
    if (change.added > 0) {
        count = characters(now, limit_);
        if (*count > limit_) {
            const QString added = now.mid(change.position, change.added);
            const std::size_t addedCount = characters(added, 0);
            const std::size_t excess = *count - limit_;
            const qsizetype kept =
                addedCount > excess
                    ? toQString(text::prefixCharacters(toStdString(added), addedCount - excess))
                          .size()
                    : 0;
            // The removal comes back here as an edit of its own.
            QTextCursor cut(document_);
            cut.setPosition(int(change.position + kept));
            cut.setPosition(int(change.position + change.added), QTextCursor::KeepAnchor);
            cutting_ = true;
            cut.removeSelectedText();
            cutting_ = false;
            return;
        }
    }
    measure(count);
    if (change.removed > 0 || change.added > 0)
        emit edited();
}

void NoteDocument::measure(std::optional<std::size_t> count) {
    const bool full = (count ? *count : characters(text_.document(), limit_)) >= limit_;
    if (full == full_)
        return;
    full_ = full;
    emit fullChanged(full_);
}

} // namespace tavro
