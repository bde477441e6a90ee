#pragma once

#include "JSONRPC.h"
#include "RequestIDFinder.h"

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>

namespace tavro {

// Splits the input into request lines without ever holding more than one line's limit: the
// rest of an over-long line is read and dropped, and the next line is served as usual.
class RequestLines {
public:
    // Far above any request a client sends: a note at its longest, escaped, fits many times.
    static constexpr size_t defaultLimit = 8u << 20;

    struct Line {
        std::string text; // empty when over-long
        bool overlong = false;
        // For an over-long line: the id a reply to it carries, and whether it is a notification.
        std::optional<JSON> id;
        bool notification = false;
    };

    // Runs before every read that would wait for more input; false ends the input there, as if
    // it had ended.
    using Wait = std::function<bool()>;

    // `ready` says whether input has arrived that the stream has not taken in yet.
    explicit RequestLines(std::istream& input, size_t limit = defaultLimit, Wait wait = {},
                          std::function<bool()> ready = {});

    // The next line without its line feed (and a CR before it), or nothing once the input ends.
    std::optional<Line> next();

    // The next line when all of it has already arrived, else nothing; never waits. What has come
    // of a line still arriving is kept for the call that takes the line.
    std::optional<Line> arrived();

    size_t limit() const { return limit_; }
    // True once the wait ended the input.
    bool stopped() const { return stopped_; }

private:
    // Takes input into the line being read until it ends, then the line; without `mayWait`, only
    // as far as input has arrived.
    std::optional<Line> read(bool mayWait);
    void append(char c);
    Line take();

    std::istream& input_;
    size_t limit_;
    Wait wait_;
    std::function<bool()> ready_;
    bool stopped_ = false;
    Line line_;
    RequestIDFinder idFinder_;
};

} // namespace tavro
