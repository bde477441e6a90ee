#include "RequestLines.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <streambuf>
#include <utility>

namespace tavro {

namespace {

// How much of each end of an over-long line is kept to look for its id.
constexpr size_t headBytes = 4096;
constexpr size_t tailBytes = 4096;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A number or a string without escapes right after the first "id" key, when that key comes
// before "params" (so it is not an argument's). Anything less plain gives nothing.
std::optional<JSON> plainID(const std::string& head) {
    const auto key = head.find("\"id\"");
    if (key == std::string::npos)
        return std::nullopt;
    if (const auto params = head.find("\"params\""); params != std::string::npos && params < key)
        return std::nullopt;
    size_t at = key + 4;
    auto skipSpace = [&] {
        while (at < head.size() && std::isspace((unsigned char)head[at]))
            ++at;
    };
    skipSpace();
    if (at >= head.size() || head[at] != ':')
        return std::nullopt;
    ++at;
    skipSpace();
    if (at >= head.size())
        return std::nullopt;
    if (head[at] == '"') {
        const auto end = head.find('"', at + 1);
        if (end == std::string::npos || head.find('\\', at + 1) < end)
            return std::nullopt;
        return JSON(head.substr(at + 1, end - at - 1));
    }
    size_t end = at;
    while (end < head.size() && (std::isdigit((unsigned char)head[end]) || head[end] == '-'))
        ++end;
    if (end == at || end - at > 18 || (end < head.size() && !std::strchr(" \t,}", head[end])))
        return std::nullopt;
    return JSON(std::stoll(head.substr(at, end - at)));
}

// The value of the object's last member when that member is "id" and its value a number or a
// string without escapes, read backwards from the closing brace; clients that write the id
// after the parameters put it there. A value that ends in a brace or a bracket belongs to a
// member holding an object or a list, so an "id" inside the parameters is never taken.
std::optional<JSON> lastMemberID(const std::string& tail) {
    size_t at = tail.size();
    auto skipSpace = [&] {
        while (at > 0 && isSpace(tail[at - 1]))
            --at;
    };
    skipSpace();
    if (at == 0 || tail[--at] != '}')
        return std::nullopt;
    skipSpace();
    std::optional<JSON> value;
    if (at > 1 && tail[at - 1] == '"') {
        const auto open = tail.rfind('"', at - 2);
        if (open == std::string::npos)
            return std::nullopt;
        auto text = tail.substr(open + 1, at - 2 - open);
        if (text.find('\\') != std::string::npos)
            return std::nullopt;
        value = JSON(std::move(text));
        at = open;
    } else {
        const size_t end = at;
        while (at > 0 && (std::isdigit((unsigned char)tail[at - 1]) || tail[at - 1] == '-'))
            --at;
        const auto digits = tail.substr(at, end - at);
        if (digits.empty() || digits.size() > 18 || digits.find('-', 1) != std::string::npos ||
            digits == "-")
            return std::nullopt;
        value = JSON(std::stoll(digits));
    }
    skipSpace();
    if (at == 0 || tail[--at] != ':')
        return std::nullopt;
    skipSpace();
    if (at < 4 || tail.compare(at - 4, 4, "\"id\"") != 0)
        return std::nullopt;
    at -= 4;
    skipSpace();
    if (at == 0 || (tail[at - 1] != ',' && tail[at - 1] != '{'))
        return std::nullopt;
    return value;
}

} // namespace

RequestLines::RequestLines(std::istream& input, size_t limit, Wait wait,
                           std::function<bool()> ready)
    : input_(input)
    , limit_(limit)
    , wait_(std::move(wait))
    , ready_(std::move(ready)) {}

RequestLines::Read RequestLines::read(bool mayWait) {
    std::streambuf* buffer = input_.rdbuf();
    using Traits = std::streambuf::traits_type;
    for (;;) {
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
        tail_.push_back(ch);
        if (tail_.size() >= 2 * tailBytes)
            tail_.erase(0, tail_.size() - tailBytes);
        return;
    }
    if (line_.text.size() == limit_) {
        line_.overlong = true;
        head_ = line_.text.substr(0, headBytes);
        tail_ = line_.text.substr(line_.text.size() - std::min(line_.text.size(), tailBytes));
        tail_.push_back(ch);
        std::string().swap(line_.text);
        return;
    }
    line_.text.push_back(ch);
}

RequestLines::Line RequestLines::take() {
    Line line = std::exchange(line_, Line{});
    begun_ = false;
    if (line.overlong) {
        line.id = plainID(head_);
        if (!line.id)
            line.id = lastMemberID(tail_);
        head_.clear();
        tail_.clear();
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
