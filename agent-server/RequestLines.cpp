#include "RequestLines.h"

#include <streambuf>
#include <utility>

namespace tavro {

RequestLines::RequestLines(std::istream& input, size_t limit, Wait wait,
                           std::function<bool()> ready)
    : input_(input)
    , limit_(limit)
    , wait_(std::move(wait))
    , ready_(std::move(ready)) {}

std::optional<RequestLines::Line> RequestLines::next() {
    return read(true);
}

std::optional<RequestLines::Line> RequestLines::arrived() {
    return read(false);
}

std::optional<RequestLines::Line> RequestLines::read(bool mayWait) {
    std::streambuf* buffer = input_.rdbuf();
    if (!buffer || stopped_)
        return std::nullopt;
    using Traits = std::streambuf::traits_type;
    // A long line that keeps coming is taken a line's limit at a time, so that what waits on
    // reading ahead waits no longer than that.
    for (size_t taken = 0;; ++taken) {
        if (!mayWait && taken == limit_)
            return std::nullopt;
        if (buffer->in_avail() <= 0) {
            if (!mayWait) {
                // A read now would wait for the rest of the line, unless input has come that the
                // stream has not taken in yet (or the input has ended).
                if (!ready_ || !ready_())
                    return std::nullopt;
            } else if (wait_ && !wait_()) {
                stopped_ = true;
                return std::nullopt;
            }
        }
        const Traits::int_type c = buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            input_.setstate(std::ios::eofbit);
            // What came of a last line without its line feed is a line all the same.
            if (line_.text.empty() && !line_.overlong)
                return std::nullopt;
            return take();
        }
        const char ch = Traits::to_char_type(c);
        if (ch == '\n')
            return take();
        append(ch);
    }
}

void RequestLines::append(char ch) {
    if (line_.overlong) {
        idFinder_.read(ch);
        return;
    }
    if (line_.text.size() == limit_) {
        line_.overlong = true;
        idFinder_.read(line_.text);
        idFinder_.read(ch);
        std::string().swap(line_.text);
        return;
    }
    line_.text.push_back(ch);
}

RequestLines::Line RequestLines::take() {
    Line line = std::exchange(line_, Line{});
    if (line.overlong) {
        line.id = idFinder_.id();
        line.notification = idFinder_.notification();
        idFinder_ = RequestIDFinder{};
    } else if (!line.text.empty() && line.text.back() == '\r')
        line.text.pop_back();
    return line;
}

} // namespace tavro
