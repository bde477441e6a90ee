#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace tavro {

// The note of each capture that this connection last showed the agent or took from it: what the
// agent's next note for that capture is a change from. A connection never forgets that it saw a
// capture's note. Notes may be megabytes long, so only the captures seen last keep their whole
// text, at most `textCaptures` of them within textBytes together; every other keeps a
// fingerprint (a hash and a size), which tells whether the note changed since but not how.
class NotesRead {
public:
    static constexpr std::size_t textBytes = 8 << 20;
    static constexpr std::size_t textCaptures = 10'000;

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
        // Its place among the texts kept, while its text is.
        std::list<std::string>::iterator kept_;
    };
    // Nothing when no note of the capture was seen on this connection.
    const Seen* find(const std::string& captureID) const;

private:
    void forgetText(Seen& seen);

    std::unordered_map<std::string, Seen> seen_;
    // The ids of the captures whose text is kept, the one seen last first.
    std::list<std::string> kept_;
    std::size_t textBytes_ = 0;
};

} // namespace tavro
