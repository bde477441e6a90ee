#pragma once

#include "model/CaptureImage.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavro {

struct UnsavedCapture;
struct UnsavedScreenshot;

// What a capture or screenshot kept in the library folder must hold before it becomes rows: it
// was read from the disk, where anyone may have written it, and is held to what the board takes
// from any other writer.
namespace UnsavedRules {

// The largest file of a kept capture or screenshot the next start reads, far above what a note
// box holds; a larger one is not read at all.
inline constexpr std::uintmax_t maxRecordBytes = std::uintmax_t(64) << 20;

// Why the capture cannot be stored as it is kept, in words for the log; nothing when it can. A
// name must stay inside its folder of the library, and name a plain file there, unless it is one
// of `unwritten` (the names of the kept originals' rows, written as they are stored); the note,
// the tags and the mark-ups must be within the board's limits.
std::optional<std::string> breaks(const UnsavedCapture& capture,
                                  const std::set<std::string>& unwritten);
// The same for a screenshot for a capture on the board, whose original and thumbnail are named
// when they are written.
std::optional<std::string> breaks(const UnsavedScreenshot& screenshot);

// The names of the rows' files (under "captures" and under "thumbs") that are written when the
// rows are stored.
std::set<std::string> unwrittenNames(const std::vector<CaptureImage>& keptRows);

} // namespace UnsavedRules

} // namespace tavro
