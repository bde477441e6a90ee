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

RequestLines::Read RequestLines::read(bool mayWait) {
    std::streambuf* buffer = input_.rdbuf();
    using Traits = std::streambuf::traits_type;
    // A long line that keeps coming is taken a line's limit at a time, so that what waits on
    // reading ahead waits no longer than that.
    for (size_t taken = 0;; ++taken) {
        if (!mayWait && taken == limit_)
            return Read::more;
        if (buffer->in_avail() <= 0) {
            if (!mayWait) {
                // A read now would wait for the rest of the line, unless input has come that the
                // stream has not taken in yet (or the input has ended).
                if (!ready_ || !ready_())
                    return Read::more;
            } else if (wait_ && !wait_()) {
                stopped_ = true;
                return Read::end;
            }
        }
        const Traits::int_type c = buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            input_.setstate(std::ios::eofbit);
            return begun_ ? Read::line : Read::end;
        }
        begun_ = true;
        const char ch = Traits::to_char_type(c);
        if (ch == '\n')
            return Read::line;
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
    begun_ = false;
    if (line.overlong) {
        line.id = idFinder_.id();
        line.notification = idFinder_.notification();
        idFinder_ = RequestIDFinder{};
    } else if (!line.text.empty() && line.text.back() == '\r')
        line.text.pop_back();
    return line;
}

std::optional<RequestLines::Line> RequestLines::next() {
    if (!input_.rdbuf() || stopped_)
        return std::nullopt;
    if (read(true) == Read::line)
        return take();
    return std::nullopt;
}

std::optional<RequestLines::Line> RequestLines::arrived() {
    if (!input_.rdbuf() || stopped_)
        return std::nullopt;
    if (read(false) == Read::line)
        return take();
    return std::nullopt;
}

} // namespace tavro
