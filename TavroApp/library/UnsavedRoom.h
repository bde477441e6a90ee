#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace tavro {

// Room on the library's disk, taken while there is some, for a file that must be written when
// the disk may be full: what the app keeps as it ends. The room of a file is a hidden file
// beside it (".<name>.room") that holds its bytes; the file is written into it in place and
// renamed, so that writing it takes nothing more from the disk. The rooms this process holds are
// known to it: the start-up's sweep of writes a process left unfinished leaves them alone.
namespace UnsavedRoom {

// Takes room for at least `bytes` bytes for `file` (a room held already grows to them). Returns
// why not.
std::optional<std::string> take(const std::filesystem::path& file, std::uint64_t bytes);

// Writes `file` atomically, into its room when the room holds enough; otherwise its room goes
// first, its bytes freed for the write. Returns why not; a room that fails stays for the next
// start to remove.
std::optional<std::string> write(const std::filesystem::path& file,
                                 std::span<const std::uint8_t> data);

// Best effort: lets the room of `file` go, if there is one.
void release(const std::filesystem::path& file);

// Whether `hidden` is a room this process holds.
bool isHeld(const std::filesystem::path& hidden);

} // namespace UnsavedRoom

} // namespace tavro
