/*
 * Measures JSON exactly as it will be written, so that the parts of a reply fit in one line. after
 * and blockBytes serialize whole values and add one byte for the line feed or comma. textBytes and
 * bytesWithin count escapes byte by byte.
 */
#include "ReplyBudget.h"

#include <algorithm>
#include <cmath>

namespace tavro {

namespace {

size_t serializedSize(const JSON& value) {
    auto text = JSONRPC::serialize(value);
    // A value that fails to serialize counts as zero bytes.
    return text ? text->size() : 0;
}

// What one byte of a valid UTF-8 text takes once written in a JSON string.
size_t escapedSize(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\' || byte == '\b' || byte == '\f' || byte == '\n' ||
        byte == '\r' || byte == '\t')
        return 2;
    return byte < 0x20 ? 6 : 1;
}

} // namespace

ReplyBudget ReplyBudget::after(const JSON& reply) {
    const size_t used = serializedSize(reply) + 1;
    // A reply already over lineBytes leaves zero rather than wrapping around.
    return ReplyBudget(used < lineBytes ? lineBytes - used : 0);
}

size_t ReplyBudget::blockBytes(const JSON& block) {
    return serializedSize(block) + 1;
}

size_t ReplyBudget::textBytes(std::string_view text) {
    size_t bytes = 0;
    for (char c : text)
        bytes += escapedSize(c);
    return bytes;
}

size_t ReplyBudget::bytesWithin(std::string_view text, size_t room) {
    size_t at = 0;
    for (size_t used = 0; at < text.size(); ++at) {
        used += escapedSize(text[at]);
        if (used > room)
            break;
    }
    return at;
}

std::optional<int> ReplyBudget::smallerEdge(int edge, size_t bytes, size_t room) {
    if (bytes == 0)
        return std::nullopt;
    const double scale = std::sqrt(double(room) / double(bytes)) * 0.9;
    // Example: edge 1000, bytes 4 MiB, room 1 MiB gives sqrt(0.25) × 0.9 = 0.45, so 450. When room
    // exceeds bytes the scale can pass 1, and the cap of edge minus a twentieth (950 here) still
    // shrinks it.
    const int next = std::min(int(double(edge) * scale), edge - std::max(edge / 20, 1));
    if (next < smallestEdge)
        return std::nullopt;
    return next;
}

} // namespace tavro
