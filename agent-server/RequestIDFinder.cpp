/*
 * Scans one JSON object a character at a time for the member keyed name_ and keeps that member's
 * raw value without parsing the whole message. States run from start through key, keyText, colon
 * and value, back to key after each comma and to closed at the top-level brace. Anything
 * unexpected moves to broken, which is never left. Keys and the value are kept only up to a bound,
 * and written() answers only once the object has closed.
 */
#include "RequestIDFinder.h"

namespace tavro {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// Longer than any name written as the member's, every character an escape.
bool RequestIDFinder::namesMember(const std::string& written) const {
    if (written.size() > 6 * name_.size())
        return false;
    if (written.find('\\') == std::string::npos)
        return written == name_;
    // Only a key holding escapes is parsed, as a JSON string. A failed parse gives a value that is
    // not a string, which never matches.
    const auto name = JSON::parse("\"" + written + "\"", nullptr, false);
    return name.is_string() && name == name_;
}

std::optional<std::string> RequestIDFinder::written() const {
    return state_ == State::closed ? written_ : std::nullopt;
}

void RequestIDFinder::read(std::string_view text) {
    for (const char c : text)
        read(c);
}

void RequestIDFinder::read(char c) {
    switch (state_) {
    case State::start:
        if (c == '{')
            state_ = State::key;
        else if (!isSpace(c))
            state_ = State::broken;
        return;
    case State::key:
        if (c == '"') {
            key_.clear();
            escaped_ = false;
            state_ = State::keyText;
        } else if (c == '}') {
            state_ = State::closed;
        } else if (!isSpace(c)) {
            state_ = State::broken;
        }
        return;
    case State::keyText:
        if (c == '"' && !escaped_) {
            state_ = State::colon;
            return;
        }
        escaped_ = c == '\\' && !escaped_;
        // Keeps one byte past the bound, enough for namesMember to refuse the key.
        if (key_.size() <= 6 * name_.size())
            key_.push_back(c);
        return;
    case State::colon:
        if (c == ':') {
            idMember_ = namesMember(key_);
            value_.clear();
            depth_ = 0;
            inString_ = escaped_ = false;
            state_ = State::value;
        } else if (!isSpace(c)) {
            state_ = State::broken;
        }
        return;
    case State::value:
        if (inString_) {
            // Quotes and brackets inside a string do not end it or change depth; only an unescaped
            // quote closes it.
            inString_ = c != '"' || escaped_;
            escaped_ = c == '\\' && !escaped_;
        } else if (c == '"') {
            inString_ = true;
        } else if (c == '[' || c == '{') {
            ++depth_;
        } else if (depth_ > 0) {
            // While nested, commas and braces belong to the value; only at depth zero do they end
            // the member.
            depth_ -= c == ']' || c == '}';
        } else if (c == ',' || c == '}') {
            endValue();
            state_ = c == ',' ? State::key : State::closed;
            return;
        } else if (c == ']') {
            state_ = State::broken;
            return;
        }
        // The value is kept up to one byte past valueBytes_, so endValue can tell a value that is
        // too long from one that fits.
        if (idMember_ && value_.size() <= valueBytes_)
            value_.push_back(c);
        return;
    case State::closed:
        if (!isSpace(c))
            state_ = State::broken;
        return;
    case State::broken:
        return;
    }
}

void RequestIDFinder::endValue() {
    if (!idMember_)
        return;
    // As for a whole message, the last "id" stands.
    sawID_ = true;
    id_.reset();
    written_.reset();
    // An id that is too long still counts as seen, but leaves neither text nor id.
    if (value_.size() > valueBytes_)
        return;
    written_ = value_;
    id_ = JSONRPC::requestID(value_);
}

} // namespace tavro
