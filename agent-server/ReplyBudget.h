#pragma once

#include "JSONRPC.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace tavro {

// The bytes one reply line may take, and how the screenshots of a reply share them. The common
// agent clients close the whole connection on a line longer than they read (10 MiB is the
// smallest such limit), so every reply stays well below that.
class ReplyBudget {
public:
    // A whole reply line, its line feed included.
    static constexpr size_t lineBytes = 8u << 20;
    // Below this a screenshot shows an agent next to nothing: it is left out instead.
    static constexpr int smallestEdge = 200;

    explicit ReplyBudget(size_t bytes)
        : left_(bytes) {}

    // What is left of a whole line once `reply` is written: the reply as it would be sent with
    // nothing in its lists yet.
    static ReplyBudget after(const JSON& reply);

    // Bytes a block adds to a list of blocks, its comma included.
    static size_t blockBytes(const JSON& block);
    // Bytes a text takes inside a JSON string, escapes included.
    static size_t textBytes(std::string_view text);
    // The longest beginning of `text`, in bytes, that takes at most `room` bytes inside a JSON
    // string. It may end inside a character: cut it at a whole one.
    static size_t bytesWithin(std::string_view text, size_t room);

    size_t left() const { return left_; }
    // Takes what fits; more than is left leaves nothing.
    void spend(size_t bytes) { left_ -= bytes < left_ ? bytes : left_; }
    // What one of `images` screenshots still to come may take, leaving the others as much.
    size_t share(size_t images) const { return left_ / (images ? images : 1); }

    // The longest edge to try next for a screenshot whose block took `bytes` at `edge` pixels,
    // to come within `room`: a PNG's size follows its pixel count, so the edge shrinks with the
    // square root of the excess, with a margin, and always by a few pixels at least. Nothing
    // below smallestEdge.
    static std::optional<int> smallerEdge(int edge, size_t bytes, size_t room);

private:
    size_t left_;
};

} // namespace tavro
