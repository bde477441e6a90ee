#include "ui/NoteHistory.h"

#include <utility>

namespace tavro {

namespace {

bool breaksParagraph(const QString& text) {
    return text.contains(QChar::ParagraphSeparator);
}

// Typing on after what the last step typed, or deleting on from where it deleted; a line break
// is a step of its own, as in the toolkit's own editors.
bool carriesOn(TextEdit& last, const TextEdit& edit) {
    if (edit.removed.isEmpty() && !last.added.isEmpty() &&
        edit.position == last.position + last.added.size() && !breaksParagraph(last.added) &&
        !breaksParagraph(edit.added)) {
        last.added += edit.added;
        return true;
    }
    if (!edit.added.isEmpty() || !last.added.isEmpty() || last.removed.isEmpty())
        return false;
    if (edit.position + edit.removed.size() == last.position) {
        last.position = edit.position;
        last.removed.prepend(edit.removed);
        return true;
    }
    if (edit.position == last.position) {
        last.removed += edit.removed;
        return true;
    }
    return false;
}

// An edit inside what the last step put in, made as part of it.
bool joins(TextEdit& last, const TextEdit& edit) {
    const qsizetype at = edit.position - last.position;
    if (at < 0 || at + edit.removed.size() > last.added.size())
        return false;
    last.added.replace(at, edit.removed.size(), edit.added);
    return true;
}

// Moves a step past the other writer's `changed` spans: `occupied` is what the step stands on in
// the text now, `replacedBy` what stands there once it is taken back (for a step to redo, made).
// The spans are moved on to the text the step leaves, for the step behind it. False where a span
// meets the step's characters.
bool carry(qsizetype& position, qsizetype occupied, qsizetype replacedBy,
           std::vector<StoredText::Change>& changed) {
    const qsizetype end = position + occupied;
    qsizetype shift = 0;
    for (const StoredText::Change& span : changed) {
        if (span.position + span.removed <= position)
            shift += span.added - span.removed;
        else if (span.position < end)
            return false;
    }
    for (StoredText::Change& span : changed)
        if (span.position + span.removed > position)
            span.position += replacedBy - occupied;
    position += shift;
    return true;
}

} // namespace

void NoteHistory::record(const TextEdit& edit, bool join) {
    undone_.clear();
    if (!done_.empty() &&
        ((join && joins(done_.back(), edit)) || (open_ && carriesOn(done_.back(), edit))))
        return;
    done_.push_back(edit);
    open_ = true;
}

std::optional<TextEdit> NoteHistory::undo() {
    if (done_.empty())
        return std::nullopt;
    TextEdit step = std::move(done_.back());
    done_.pop_back();
    open_ = false;
    TextEdit back{step.position, step.added, step.removed};
    undone_.push_back(std::move(step));
    return back;
}

std::optional<TextEdit> NoteHistory::redo() {
    if (undone_.empty())
        return std::nullopt;
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    open_ = false;
    return done_.back();
}

void NoteHistory::passOver(std::span<const StoredText::Change> changed) {
    open_ = false;
    // Each step from the last back lies in the text as it is with the steps after it taken back;
    // each step to redo, in the text with the ones before it made.
    const auto keep = [&](std::vector<TextEdit>& steps, bool takenBack) {
        std::vector<StoredText::Change> spans(changed.begin(), changed.end());
        for (size_t i = steps.size(); i-- > 0;) {
            TextEdit& step = steps[i];
            const qsizetype occupied = takenBack ? step.added.size() : step.removed.size();
            const qsizetype replacedBy = takenBack ? step.removed.size() : step.added.size();
            if (!carry(step.position, occupied, replacedBy, spans)) {
                steps.erase(steps.begin(), steps.begin() + std::ptrdiff_t(i) + 1);
                return;
            }
        }
    };
    keep(done_, true);
    keep(undone_, false);
}

void NoteHistory::clear() {
    done_.clear();
    undone_.clear();
    open_ = false;
}

} // namespace tavro
