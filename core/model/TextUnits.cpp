#include "model/TextUnits.h"

#include <unicode/uchar.h>

namespace tavro {

namespace {

enum class Kind { word, space, other };

constexpr char32_t zeroWidthJoiner = 0x200D;

bool inUnicode(char32_t c) {
    return c <= 0x10FFFF;
}

bool regionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// A character that belongs to the one before it.
bool attaches(char32_t c) {
    if (!inUnicode(c))
        return false;
    if (c == zeroWidthJoiner || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
        (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F))
        return true;
    const auto type = u_charType(UChar32(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
           type == U_COMBINING_SPACING_MARK;
}

// Ideographs are words each, as the words of those scripts are not set apart by spaces.
Kind kindOf(char32_t c) {
    if (c == ' ' || c == '\t')
        return Kind::space;
    if (!inUnicode(c) || c == '\n' || c == '\r')
        return Kind::other;
    if ((u_isalnum(UChar32(c)) || u_charType(UChar32(c)) == U_CONNECTOR_PUNCTUATION) &&
        !u_hasBinaryProperty(UChar32(c), UCHAR_IDEOGRAPHIC))
        return Kind::word;
    return Kind::other;
}

} // namespace

std::vector<size_t> tokenStarts(const CodePoints& text) {
    std::vector<size_t> starts;
    starts.reserve(text.size() / 3 + 2);
    for (size_t at = 0; at < text.size();) {
        starts.push_back(at);
        const Kind kind = kindOf(text[at]);
        // A line break of two characters, and a flag of two regional indicators, are one each.
        const bool pair = at + 1 < text.size() &&
                          ((text[at] == '\r' && text[at + 1] == '\n') ||
                           (regionalIndicator(text[at]) && regionalIndicator(text[at + 1])));
        at += pair ? 2 : 1;
        while (at < text.size() && (text[at - 1] == zeroWidthJoiner || attaches(text[at]) ||
                                    (kind != Kind::other && kindOf(text[at]) == kind)))
            ++at;
    }
    starts.push_back(text.size());
    return starts;
}

} // namespace tavro
