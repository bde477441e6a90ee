/*
 * Converts UTF-8 to one unit per code point and back, losslessly even for ill-formed input. Each
 * byte that does not start a well-formed sequence becomes a unit of its own above U+10FFFF, and
 * appendUTF8 writes that unit back as the same byte.
 */
#include "model/CodePoints.h"

namespace tavro {

namespace {

// A stray byte b is stored as strayByte + b, from 0x110000 to 0x1100FF.
constexpr char32_t strayByte = 0x110000;

} // namespace

CodePoints codePoints(std::string_view text) {
    CodePoints units;
    units.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF start no sequence, so they get length 0.
        const size_t length = lead < 0x80                   ? 1
                              : lead >= 0xC2 && lead < 0xE0 ? 2
                              : lead >= 0xE0 && lead < 0xF0 ? 3
                              : lead >= 0xF0 && lead < 0xF5 ? 4
                                                            : 0;
        // Keeps the lead's payload bits: for C3 A9, C3 & 0x1F is 3, and 3 << 6 | 0x29 gives
        // U+00E9.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        bool whole = length > 0 && at + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            whole = (next & 0xC0) == 0x80;
            point = point << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and points past U+10FFFF are no characters.
        whole = whole && !(length == 3 && point < 0x800) &&
                !(length == 4 && (point < 0x10000 || point > 0x10FFFF)) &&
                !(point >= 0xD800 && point <= 0xDFFF);
        units.push_back(whole ? point : strayByte + lead);
        // On failure only the lead byte is consumed, so each byte after it is read again as a
        // possible start.
        at += whole ? length : 1;
    }
    return units;
}

void appendUTF8(std::string& out, const CodePoints& units, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        const char32_t c = units[i];
        if (c >= strayByte) {
            out += char(c - strayByte);
        } else if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

} // namespace tavro
