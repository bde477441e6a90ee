#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace tavro {

// The note of each capture that this connection last showed the agent or took from it: what the
// agent's next note for that capture is a change from. Notes may be megabytes long, so only the
// captures seen last keep their whole text, within textBytes together; the others keep a
// fingerprint, which tells whether the note changed since but not how, and past `captures` the
// one seen longest ago is forgotten.
class NotesRead {
public:
    static constexpr std::size_t textBytes = 8 << 20;
    static constexpr std::size_t captures = 10'000;

    void remember(const std::string& captureID, const std::string& note);

    // What is known of the note last seen of a capture.
    struct Seen {
        // Whether `note` is the note seen, to the fingerprint's certainty.
        bool matches(const std::string& note) const;
        // The text seen, while it is kept.
        const std::string* text() const { return text_ ? &*text_ : nullptr; }

    private:
        friend class NotesRead;
        std::size_t hash_ = 0;
        std::size_t bytes_ = 0;
        std::optional<std::string> text_;
    };
    // Nothing when no note of the capture was seen, or it was forgotten.
    const Seen* find(const std::string& captureID) const;

private:
    struct Entry {
        std::string captureID;
        Seen seen;
    };
    // The capture seen last first.
    std::list<Entry> order_;
    std::unordered_map<std::string, std::list<Entry>::iterator> byID_;
    std::size_t textBytes_ = 0;
};

} // namespace tavro
