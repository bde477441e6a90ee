#include "NotesRead.h"

#include <functional>

namespace tavro {

bool NotesRead::Seen::matches(const std::string& note) const {
    if (text_)
        return *text_ == note;
    return bytes_ == note.size() && hash_ == std::hash<std::string>{}(note);
}

void NotesRead::remember(const std::string& captureID, const std::string& note) {
    if (auto found = byID_.find(captureID); found != byID_.end()) {
        if (found->second->seen.text_)
            textBytes_ -= found->second->seen.bytes_;
        order_.splice(order_.begin(), order_, found->second);
    } else {
        order_.push_front({captureID, {}});
        byID_.emplace(captureID, order_.begin());
    }
    Seen& seen = order_.front().seen;
    seen.hash_ = std::hash<std::string>{}(note);
    seen.bytes_ = note.size();
    seen.text_ = note;
    textBytes_ += note.size();

    for (auto entry = order_.rbegin(); textBytes_ > textBytes && entry != order_.rend(); ++entry)
        if (entry->seen.text_ && &entry->seen != &seen) {
            textBytes_ -= entry->seen.bytes_;
            entry->seen.text_.reset();
        }
    while (order_.size() > captures) {
        if (order_.back().seen.text_)
            textBytes_ -= order_.back().seen.bytes_;
        byID_.erase(order_.back().captureID);
        order_.pop_back();
    }
}

const NotesRead::Seen* NotesRead::find(const std::string& captureID) const {
    const auto found = byID_.find(captureID);
    return found == byID_.end() ? nullptr : &found->second->seen;
}

} // namespace tavro
