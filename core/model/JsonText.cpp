#include "model/JsonText.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace tavro::JsonText {

namespace {

// Numbers read as the JSON library reads them, whatever the process's locale.
double cNumber(const std::string& token) {
    // One C locale is made at first use and kept, so that strtod_l always reads '.' as the decimal
    // point.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(token.c_str(), nullptr, c);
}

// The UTF-16 unit that the four hex digits at `at` spell; -1 when there are no four.
int hexUnit(std::string_view text, size_t at) {
    if (at + 4 > text.size())
        return -1;
    int unit = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return -1;
        // Hex digits accumulate most significant first: "00e9" gives 0xE9.
        unit = unit * 16 + digit;
    }
    return unit;
}

// Each method consumes from at_ and returns false at the first thing outside the grammar.
// document() also needs the whole text used up, after trailing whitespace.
class Checker {
public:
    explicit Checker(std::string_view text)
        : text_(text) {}

    bool document() {
        space();
        if (!value())
            return false;
        space();
        return at_ == text_.size();
    }

private:
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool take(char c) {
        // At the end peek() gives '\0', so without the bound check take('\0') would succeed past
        // the text.
        if (peek() != c || at_ >= text_.size())
            return false;
        ++at_;
        return true;
    }
    void space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    bool word(std::string_view expected) {
        if (text_.substr(at_, expected.size()) != expected)
            return false;
        at_ += expected.size();
        return true;
    }

    // Nesting is bounded before the check, so the recursion is too.
    bool value() {
        switch (peek()) {
        case '{':
            return object();
        case '[':
            return array();
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        // Anything else, including '\0' at the end, must be a number, which fails without a digit.
        default:
            return number();
        }
    }

    bool object() {
        ++at_;
        space();
        if (take('}'))
            return true;
        for (;;) {
            space();
            // After a comma another member must follow, so a trailing comma fails.
            if (peek() != '"' || !string())
                return false;
            space();
            if (!take(':'))
                return false;
            space();
            if (!value())
                return false;
            space();
            if (take('}'))
                return true;
            if (!take(','))
                return false;
        }
    }

    bool array() {
        ++at_;
        space();
        if (take(']'))
            return true;
        for (;;) {
            // As in objects, "[1,]" fails here: value() of ']' is a number without digits.
            space();
            if (!value())
                return false;
            space();
            if (take(']'))
                return true;
            if (!take(','))
                return false;
        }
    }

    // The cursor moves four even on failure. Callers stop at -1, so it is never read beyond the
    // text.
    int hex4() {
        const int unit = hexUnit(text_, at_);
        at_ += 4;
        return unit;
    }

    bool string() {
        ++at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            // Raw control characters are refused. Bytes of 0x80 and up pass, since the text is
            // taken as valid UTF-8.
            if (c < 0x20)
                return false;
            if (c != '\\') {
                ++at_;
                continue;
            }
            ++at_;
            const char escaped = peek();
            ++at_;
            if (std::string_view("\"\\/bfnrt").find(escaped) != std::string_view::npos &&
                escaped != '\0')
                continue;
            if (escaped != 'u')
                return false;
            const int unit = hex4();
            if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
                return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (!word("\\u"))
                    return false;
                const int low = hex4();
                if (low < 0xDC00 || low > 0xDFFF)
                    return false;
            }
        }
        return false;
    }

    bool digits() {
        const size_t start = at_;
        while (peek() >= '0' && peek() <= '9')
            ++at_;
        return at_ > start;
    }

    bool number() {
        const size_t start = at_;
        take('-');
        // A leading 0 is taken alone, so "01" leaves "1" unread and the enclosing value or
        // document() fails. "-" alone also fails.
        if (!take('0') && !(peek() >= '1' && peek() <= '9' && digits()))
            return false;
        bool floating = false;
        if (take('.')) {
            floating = true;
            if (!digits())
                return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            floating = true;
            ++at_;
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        const std::string token(text_.substr(start, at_ - start));
        // An integer too large for 64 bits is read as a double, as one with a fraction is.
        if (!floating) {
            // strtoll and strtoull set errno only on overflow, so it is cleared first. An in-range
            // integer is accepted as is. 18446744073709551616 overflows and goes on to the double
            // test, as a fraction does, and "1e400" reads as infinity and fails.
            errno = 0;
            if (token.front() == '-')
                (void)std::strtoll(token.c_str(), nullptr, 10);
            else
                (void)std::strtoull(token.c_str(), nullptr, 10);
            if (errno != ERANGE)
                return true;
        }
        return std::isfinite(cNumber(token));
    }

    std::string_view text_;
    size_t at_ = 0;
};

// Unlike hexUnit, this trusts digits the checker already saw: c | 0x20 lowercases a letter. It
// stops at the text's end.
unsigned hex4(std::string_view text, size_t from) {
    unsigned value = 0;
    for (size_t i = from; i < from + 4 && i < text.size(); ++i) {
        const char c = text[i];
        value = value * 16 + unsigned(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

// Writes one to four bytes for a code up to 0x10FFFF and returns how many; out needs room for
// four.
size_t encodeUTF8(char* out, unsigned code) {
    if (code < 0x80) {
        out[0] = char(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = char(0xC0 | (code >> 6));
        out[1] = char(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = char(0xE0 | (code >> 12));
        out[1] = char(0x80 | ((code >> 6) & 0x3F));
        out[2] = char(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (code >> 18));
    out[1] = char(0x80 | ((code >> 12) & 0x3F));
    out[2] = char(0x80 | ((code >> 6) & 0x3F));
    out[3] = char(0x80 | (code & 0x3F));
    return 4;
}

// Hands `emit(bytes, count)` the value of the inside of a string the checker took, in order.
// Each piece is read whole before it is handed out and is no longer than what it was read from,
// so `emit` may write over what has been read.
template <class Emit> void decode(std::string_view inner, Emit&& emit) {
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\') {
            // A run without escapes goes out as one piece.
            const size_t plain = std::min(inner.find('\\', i), inner.size());
            emit(inner.data() + i, plain - i);
            i = plain - 1;
            continue;
        }
        // A backslash at the very end of inner comes out as itself.
        const char e = i + 1 < inner.size() ? inner[++i] : '\\';
        char bytes[4] = {e};
        size_t count = 1;
        switch (e) {
        case 'b':
            bytes[0] = '\b';
            break;
        case 'f':
            bytes[0] = '\f';
            break;
        case 'n':
            bytes[0] = '\n';
            break;
        case 'r':
            bytes[0] = '\r';
            break;
        case 't':
            bytes[0] = '\t';
            break;
        case 'u': {
            unsigned code = hex4(inner, i + 1);
            i += 4;
            if (code >= 0xD800 && code <= 0xDBFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (hex4(inner, i + 3) - 0xDC00);
                i += 6;
            }
            count = encodeUTF8(bytes, code);
            break;
        }
        default: // '"', '\\', '/'
            break;
        }
        emit(bytes, count);
    }
}

// Builds the value of text the checker took; every step may rely on its grammar, and reads are
// still bounded.
class Builder {
public:
    explicit Builder(std::string_view text)
        : text_(text) {}
    // Keeps donation to return for the string that opens at donatedAt.
    Builder(std::string_view text, size_t donatedAt, std::string donation)
        : text_(text)
        , donatedAt_(donatedAt)
        , donation_(std::move(donation))
        , donated_(true) {}

    nlohmann::json document() {
        space();
        return value();
    }

private:
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    nlohmann::json value() {
        switch (peek()) {
        case '{': {
            ++at_;
            nlohmann::json object = nlohmann::json::object();
            space();
            // The ':' and ',' are skipped unchecked. A key given twice is assigned twice, so its
            // last value stays.
            while (peek() == '"') {
                std::string key = string();
                space();
                ++at_; // ':'
                space();
                object[std::move(key)] = value();
                space();
                if (peek() == ',')
                    ++at_;
                space();
            }
            ++at_; // '}'
            return object;
        }
        case '[': {
            ++at_;
            nlohmann::json array = nlohmann::json::array();
            space();
            while (at_ < text_.size() && peek() != ']') {
                array.push_back(value());
                space();
                if (peek() == ',')
                    ++at_;
                space();
            }
            ++at_; // ']'
            return array;
        }
        case '"':
            return nlohmann::json(string());
        case 't':
            // The checker matched the whole word, so only its length is skipped.
            at_ += 4;
            return true;
        case 'f':
            at_ += 5;
            return false;
        case 'n':
            at_ += 4;
            return nullptr;
        default:
            return number();
        }
    }

    std::string string() {
        const size_t quote = at_;
        const size_t start = ++at_;
        size_t end = start;
        bool escaped = false;
        // Finds the closing quote, stepping over each escape pair so that an escaped quote does
        // not end the string. The min below keeps a last backslash from pointing past the text.
        while (end < text_.size() && text_[end] != '"') {
            escaped = escaped || text_[end] == '\\';
            end += text_[end] == '\\' ? 2 : 1;
        }
        at_ = end + 1;
        // The donated string is returned once, without reading its text; donated_ is cleared as it
        // is moved out.
        if (donated_ && quote == donatedAt_) {
            donated_ = false;
            return std::move(donation_);
        }
        const std::string_view inner = text_.substr(start, std::min(end, text_.size()) - start);
        // With no escape, the text between the quotes is the value, copied once.
        if (!escaped)
            return std::string(inner);
        // Escapes only ever shorten the text.
        std::string out;
        out.reserve(inner.size());
        decode(inner, [&](const char* bytes, size_t count) { out.append(bytes, count); });
        return out;
    }

    nlohmann::json number() {
        const size_t start = at_;
        bool floating = false;
        while (at_ < text_.size() &&
               std::string_view("+-0123456789.eE").find(text_[at_]) != std::string_view::npos) {
            floating = floating || text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E';
            ++at_;
        }
        const std::string token(text_.substr(start, at_ - start));
        if (!floating) {
            errno = 0;
            // Integers in range become int64 when negative and uint64 otherwise: "-5" and "5". One
            // out of range, or any with '.', 'e' or 'E', becomes a double read in the C locale.
            if (token.front() == '-') {
                const long long value = std::strtoll(token.c_str(), nullptr, 10);
                if (errno != ERANGE)
                    return std::int64_t(value);
            } else {
                const unsigned long long value = std::strtoull(token.c_str(), nullptr, 10);
                if (errno != ERANGE)
                    return std::uint64_t(value);
            }
        }
        return cNumber(token);
    }

    std::string_view text_;
    size_t at_ = 0;
    size_t donatedAt_ = 0;
    std::string donation_;
    bool donated_ = false;
};

// The UTF-16 unit of the \u escape at `at`; -1 when none starts there.
int escapedUnit(std::string_view text, size_t at) {
    if (at + 2 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    return hexUnit(text, at + 2);
}

// Where the next escape of a lone surrogate half starts, from `from` on. Every backslash starts
// an escape: outside a string it makes the text no JSON at all.
size_t loneSurrogate(std::string_view text, size_t from) {
    for (size_t at = text.find('\\', from); at != std::string_view::npos;
         at = text.find('\\', at)) {
        const int unit = escapedUnit(text, at);
        if (unit < 0xD800 || unit > 0xDFFF) {
            at += 2;
            continue;
        }
        const int low = escapedUnit(text, at + 6);
        // A high half followed at once by a low half is skipped as a twelve-character pair. A low
        // half is therefore found here only when it is unpaired.
        if (unit <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) {
            at += 12;
            continue;
        }
        return at;
    }
    return std::string_view::npos;
}

} // namespace

bool replaceLoneSurrogates(std::string& text) {
    bool found = false;
    for (size_t at = loneSurrogate(text, 0); at != std::string::npos;
         at = loneSurrogate(text, at + 6)) {
        text.replace(at + 2, 4, "fffd");
        found = true;
    }
    return found;
}

bool holdsLoneSurrogate(std::string_view text) {
    return loneSurrogate(text, 0) != std::string_view::npos;
}

bool accepts(std::string_view text) {
    return Checker(text).document();
}

nlohmann::json parse(std::string_view text) {
    return Builder(text).document();
}

nlohmann::json parse(std::string_view text, std::size_t donatedAt, std::string donation) {
    return Builder(text, donatedAt, std::move(donation)).document();
}

std::string stringInPlace(std::string text, std::size_t from, std::size_t to) {
    // The bytes between the quotes, from from + 1 up to to - 1.
    const std::string_view inner = std::string_view(text).substr(from + 1, to - from - 2);
    char* out = text.data();
    size_t length = 0;
    decode(inner, [&](const char* bytes, size_t count) {
        // Writes over the start of text while decode reads further on. memmove is used because
        // pieces may overlap their source; each piece is read before it is written and is never
        // longer.
        std::memmove(out + length, bytes, count);
        length += count;
    });
    // Drops the bytes left over past the decoded value.
    text.resize(length);
    return text;
}

} // namespace tavro::JsonText
