#include "ui/NoteDocument.h"

#include <QTextDocument>

namespace tavro {

NoteDocument::NoteDocument(QTextDocument* document, std::function<void(const QString&)> show,
                           QObject* parent)
    : QObject(parent)
    , document_(document)
    , show_(std::move(show)) {
    text_.follow(document_->toRawText());
    connect(document_, &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                reported_ = StoredText::Change{position, removed, added};
                ++reports_;
            });
    connect(document_, &QTextDocument::contentsChanged, this, &NoteDocument::follow);
}

void NoteDocument::load(const QString& stored) {
    loading_ = true;
    show_(stored);
    loading_ = false;
    text_ = StoredText(stored);
    // Should the document hold the text otherwise than foreseen, its own reading stands.
    text_.follow(document_->toRawText());
    reported_.reset();
    reports_ = 0;
}

void NoteDocument::follow() {
    if (loading_)
        return;
    const StoredText::Change change =
        text_.follow(document_->toRawText(), reports_ == 1 ? reported_ : std::nullopt);
    reported_.reset();
    reports_ = 0;
    if (change.removed > 0 || change.added > 0)
        emit edited();
}

} // namespace tavro
