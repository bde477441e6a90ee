#pragma once

#include "Formatting.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

namespace tavro {

// One capture's detail text within the room a reply has for it. The note and the context come
// whole; the comments and the history share what is left, newest first. The first that does not
// fit is shortened, those before it are left out, and a line says how many and how much.
// Sizes are bytes as written in a JSON string; the texts are as agents are shown them, without
// control characters.
class FittedDetail {
public:
    explicit FittedDetail(Format::DetailParts parts);

    size_t wholeBytes() const { return wholeBytes_; }
    // With every comment and event left out.
    size_t leastBytes() const { return std::min(wholeBytes_, baseBytes_ + noticeBytes_); }

    // The text within `room`. When even the note and the context do not fit, they are cut.
    // `alone` tells whether the capture was asked for on its own: if not, what is left out says
    // that asking for it alone shows more.
    std::string text(size_t room, bool alone) const;

private:
    // The line standing for a comment or event that does not fit, or nothing when too little
    // room is left to show a useful part of it.
    std::optional<std::string> shortenedLine(const std::string& line, size_t room,
                                             bool alone) const;
    std::string cutWhole(size_t room) const;

    Format::DetailParts parts_;
    size_t wholeBytes_ = 0;
    size_t baseBytes_ = 0;
    size_t noticeBytes_ = 0;
};

} // namespace tavro
