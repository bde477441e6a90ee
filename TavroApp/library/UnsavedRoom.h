#pragma once

#include "model/LibraryOpen.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace tavro {

// Room on the library's disk, taken while there is some, for a file that must be written when
// the disk may be full: what the app keeps as it ends. The room of a file is a hidden file
// beside it (".<name>.room") that holds its bytes; the file is written into it in place and
// renamed, so that writing it takes nothing more from the disk. A room is locked (flock) by the
// process that holds it for as long as it does: the start-up's sweep of writes a process left
// unfinished, in this process or in another one on the same library, leaves it alone.
namespace UnsavedRoom {

// Takes room of `bytes` bytes for `file`: a room held already grows or shrinks to them. Returns
// why not. Safe from any thread; only the room's own writes wait for each other.
std::optional<std::string> take(const std::filesystem::path& file, std::uint64_t bytes);

// Writes `file` atomically, into its room, which grows first when it holds less than `data`.
// Returns why not; a room that fails stays for the next start to remove.
std::optional<std::string> write(const std::filesystem::path& file,
                                 std::span<const std::uint8_t> data);

// Best effort: writes `data`, then a zero byte, at the start of the room this process holds for
// `file`, which keeps its size: what it holds meanwhile, for others to read. Nothing when no
// room is held or it is too small. A write() replaces it.
void note(const std::filesystem::path& file, std::span<const std::uint8_t> data);

// Best effort: lets the room of `file` go, if there is one.
void release(const std::filesystem::path& file);

// The hidden file `hidden`, found in `folder`, opened and locked as no process's room, for the
// sweep to settle while it holds it: nothing while a live process holds it as its room, or when
// it is gone. A link or other file that is no plain file comes without a descriptor: it is no
// room.
std::optional<TavroPaths::FileDescriptor> claim(int folder, const std::filesystem::path& hidden);

} // namespace UnsavedRoom

} // namespace tavro
