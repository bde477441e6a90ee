#pragma once

#include "ui/StoredText.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace tavro {

// An edit of a note editor's text: `removed` at `position` gave way to `added`.
struct TextEdit {
    qsizetype position = 0;
    QString removed;
    QString added;

    bool operator==(const TextEdit&) const = default;
};

// What undo and redo take back and make again in a note editor: the user's own edits only. A note
// another writer changed is taken up without being a step of its own: the user's steps are kept
// across it where it left their characters alone, so that undo passes over the other writer's
// change rather than putting back a note that writer has moved on from; a step whose characters
// the other writer changed, and every step before it, can no longer be undone.
class NoteHistory {
public:
    // An edit of the user's. It carries on the last step where it goes on typing, or deleting,
    // from where that step ended, and where `join` says it belongs to it.
    void record(const TextEdit& edit, bool join = false);
    // The edit that takes back the last step, which redo then makes again.
    std::optional<TextEdit> undo();
    // The edit that makes the last step taken back again.
    std::optional<TextEdit> redo();
    bool canUndo() const { return !done_.empty(); }
    bool canRedo() const { return !undone_.empty(); }
    // The text was changed by another writer at `changed` (in order, apart), not by the user.
    void passOver(std::span<const StoredText::Change> changed);
    void clear();

private:
    std::vector<TextEdit> done_;
    std::vector<TextEdit> undone_;
    // Whether the next edit may carry on the last step.
    bool open_ = false;
};

} // namespace tavro
