/*
 * Remembers each capture's last note. Whole texts sit in a most-recent-first list bounded by
 * textBytes and textCaptures, and older entries fall back to a size and a hash.
 */
#include "NotesRead.h"

#include <functional>

namespace tavro {

bool NotesRead::Seen::matches(const std::string& note) const {
    if (text_)
        return *text_ == note;
    // Once the text is dropped, a different note of the same size and hash still matches.
    return bytes_ == note.size() && hash_ == std::hash<std::string>{}(note);
}

void NotesRead::forgetText(Seen& seen) {
    if (!seen.text_)
        return;
    textBytes_ -= seen.bytes_;
    seen.text_.reset();
    kept_.erase(seen.kept_);
}

void NotesRead::remember(const std::string& captureID, const std::string& note) {
    Seen& seen = seen_[captureID];
    // Drops any earlier text first, so that a capture seen again is neither counted twice in
    // textBytes_ nor listed twice in kept_.
    forgetText(seen);
    seen.hash_ = std::hash<std::string>{}(note);
    seen.bytes_ = note.size();
    seen.text_ = note;
    textBytes_ += note.size();
    kept_.push_front(captureID);
    seen.kept_ = kept_.begin();

    // The note just seen keeps its text, however long: the agent's next write is likeliest on it.
    while (kept_.size() > 1 && (textBytes_ > textBytes || kept_.size() > textCaptures))
        forgetText(seen_.at(kept_.back()));
}

const NotesRead::Seen* NotesRead::find(const std::string& captureID) const {
    const auto found = seen_.find(captureID);
    return found == seen_.end() ? nullptr : &found->second;
}

} // namespace tavro
