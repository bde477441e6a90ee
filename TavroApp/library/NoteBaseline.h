#pragma once

#include "model/Time.h"

#include <mutex>
#include <string>

namespace tavro {

// What one writer's changes to a capture's note are measured from: the note it took up, moved on
// to the text of each of its writes once that write commits. Its writes run in order on the
// facade's writer thread and each reads this as it runs, so a write queued behind another of the
// same writer is measured from what that one sent when it committed, and from the note before it
// when it failed: the writer's own change is never made twice, nor dropped.
class NoteBaseline {
public:
    struct Text {
        std::string text;
        // When the text was the writer's base already: another writer's change recorded after
        // this was made since.
        Seconds since = 0;
    };

    NoteBaseline(std::string text, Seconds since)
        : text_{std::move(text), since} {}

    Text get() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void set(std::string text, Seconds since) {
        std::lock_guard lock(mutex_);
        text_ = {std::move(text), since};
    }

private:
    mutable std::mutex mutex_;
    Text text_;
};

} // namespace tavro
