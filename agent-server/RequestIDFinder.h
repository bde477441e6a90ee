#pragma once

#include "JSONRPC.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavro {

// The "id" member of a JSON object whose text comes a piece at a time and is not kept whole: a
// request too long or too deeply nested to be read is still answered with its id, and a
// notification is still known as one. Only the object's own members count, never a member of one
// of their values.
class RequestIDFinder {
public:
    // Far longer than the ids clients make; a longer one is answered without it.
    static constexpr size_t idBytes = 4096;

    // Finds the member `name` (unescaped), keeping its value's text up to `valueBytes` bytes.
    explicit RequestIDFinder(std::string name = "id", size_t valueBytes = idBytes)
        : name_(std::move(name))
        , valueBytes_(valueBytes) {}

    void read(std::string_view text);
    void read(char c);

    // The id a reply carries; nothing when the text names none that a reply can carry.
    const std::optional<JSON>& id() const { return id_; }
    // True for a whole object without an "id" member: a notification, which nothing answers.
    bool notification() const { return state_ == State::closed && !sawID_; }
    // The member's value as written, when the object is whole and the value within its bound.
    std::optional<std::string> written() const;

private:
    enum class State { start, key, keyText, colon, value, closed, broken };

    void endValue();
    bool namesMember(const std::string& written) const;

    State state_ = State::start;
    // Within the current member's value: its brackets still open, and whether a string is.
    size_t depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    // The current member's name as written, and its value's text while the member is "id".
    std::string key_;
    bool idMember_ = false;
    std::string value_;
    bool sawID_ = false;
    std::optional<JSON> id_;
    std::string name_;
    size_t valueBytes_;
    std::optional<std::string> written_;
};

} // namespace tavro
