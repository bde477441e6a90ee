#pragma once

#include "model/BoardRecords.h"
#include "model/Capture.h"
#include "model/CaptureImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavro {

// The texts agents read. Times are written relative to `now`, which callers pass in.
namespace Format {

std::string join(const std::vector<std::string>& items, std::string_view separator);

// A field the texts give one line: a line break in a name or a title would start a line of the
// writer's own in the agent's reading.
std::string oneLine(std::string_view field);

// A file's path as the texts show it: as it is, or, when it holds a line break or another
// control character (or bytes that are not UTF-8), quoted with those escaped, so that it stays
// one path on one line.
std::string path(std::string_view path);

// The first 8 characters of the id: the short id agents see and type back.
std::string shortID(std::string_view captureID);
inline std::string shortID(const Capture& capture) {
    return shortID(capture.id);
}

// "OPEN", "IN-PROGRESS", "RESOLVED", "ARCHIVED".
std::string_view statusTag(CaptureStatus status);

// UTC internet date-time without fractional seconds: 2025-06-18T09:41:07Z.
std::string iso(Seconds date);

// "just now", "1s ago" … "59s ago", "5m ago", "3h ago", "2d ago", "14mo ago".
std::string relative(Seconds date, Seconds now);

// Decimal units: "999 bytes", "245 KB", "1.2 MB".
std::string fileSize(std::int64_t bytes);

// The window title when it says more than the application name does.
std::optional<std::string> distinctWindowTitle(const Capture& capture);

bool hasAnnotations(const CaptureImage& image);

// A title or a name as lists show it: its first few hundred characters, cut at a whole character
// and followed by "…" when there is more.
inline constexpr size_t shownCharacters = 300;
inline constexpr size_t shownBytes = 8192;
std::string shortened(std::string_view text);
// The capture's title (the note's first line), shortened. It is taken from the beginning of the
// note alone, which is all that a listing reads of it.
inline constexpr std::int64_t listedNoteCharacters = 16'384;
std::string title(const Capture& capture);

// Two lines: "[id] STATUS !high Title" and an indented line of where, what and when.
std::string listLine(const Capture& capture, const std::optional<std::string>& groupName,
                     const std::vector<std::string>& tags, std::int64_t comments,
                     std::int64_t images, Seconds now);

// One history event as a sentence: "Claude claimed it".
std::string describe(const ActivityEvent& event);

// One line of the detail text with the time it tells of.
struct DatedLine {
    Seconds at = 0;
    std::string text;
};

// The detail text in its parts: what always comes whole, and the comments and the history, which
// a reply may shorten. A line may hold line breaks of its own (the note does).
struct DetailParts {
    std::vector<std::string> head; // through the note, its claim and its resolution
    size_t commentCount = 0;
    std::vector<DatedLine> comments; // oldest first
    std::vector<DatedLine> history;  // the last twelve events, oldest first
    std::vector<std::string> files;

    std::string text() const;
};

DetailParts detailParts(const Capture& capture, const std::optional<std::string>& groupName,
                        const std::vector<std::string>& tags, const std::vector<Comment>& comments,
                        const std::vector<ActivityEvent>& activity,
                        const std::vector<CaptureImage>& images, Seconds now);

// The whole capture as text: status, screenshots, context, note, claim, comments, the last
// twelve history events and the local files.
std::string detail(const Capture& capture, const std::optional<std::string>& groupName,
                   const std::vector<std::string>& tags, const std::vector<Comment>& comments,
                   const std::vector<ActivityEvent>& activity,
                   const std::vector<CaptureImage>& images, Seconds now);

} // namespace Format

} // namespace tavro
