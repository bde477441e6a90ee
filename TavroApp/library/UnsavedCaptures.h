#pragma once

#include "model/BoardEnums.h"
#include "model/Capture.h"
#include "model/CaptureImage.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

class CaptureStore;

// A capture the app was storing as it ended, with what its note box held.
struct UnsavedCapture {
    Capture capture;
    std::vector<std::string> tags;
    std::vector<CaptureImage> screenshots;
    // The screenshots whose original never reached the captures folder (it refused the write):
    // their PNG is kept beside the capture instead, and the rows' names are not files yet.
    std::vector<std::string> keptOriginals;

    bool operator==(const UnsavedCapture&) const = default;
};

// A screenshot the app could not add to a capture on the board: its row (its id and capture,
// size and time; its files are named when they are written) and the mode a note-only capture
// takes with it. Its PNG is kept beside it.
struct UnsavedScreenshot {
    CaptureImage row;
    CaptureMode mode = CaptureMode::region;

    bool operator==(const UnsavedScreenshot&) const = default;
};

// Captures kept in the library folder without the database, for when the app ends and cannot
// store one (another program holds the write lock past the write wait, the disk is full): the
// folder "unsaved" holds "<capture id>.json" and, for each kept original, "<screenshot id>.png",
// each written atomically, so that a process killed while it waits loses nothing; so are the
// screenshots the app could not add to a capture on the board, as "<screenshot id>.json" and
// "<screenshot id>.png". The next start stores them; their files go once they are stored. Each
// outcome is one line in the log.
namespace UnsavedCaptures {

std::filesystem::path folder();

// The room held in the folder for what keep() writes there, taken while there is some, so that
// the app's end keeps a capture on a full disk too (UnsavedRoom). A capture's own file takes at
// most recordRoom() of its note: the note as the file writes it, and half of recordRoomBytes for
// all the rest, far more than a note box's capture needs; never less than recordRoomBytes.
inline constexpr std::uint64_t recordRoomBytes = std::uint64_t(1) << 20;
std::uint64_t recordRoom(std::string_view note);
// Room of `bytes` for the capture's own file: a room held already grows or shrinks to them.
std::optional<std::string> holdRoom(const std::string& captureID, std::uint64_t bytes);
// For the PNG (`bytes` long) of a screenshot whose original the captures folder may refuse.
std::optional<std::string> holdRoomForOriginal(const std::string& screenshotID,
                                               std::uint64_t bytes);
// Best effort: lets go of the room held under the id (a capture's or a screenshot's), if any.
void releaseRoom(const std::string& id);

// Writes the kept originals (PNG bytes by screenshot id), then the capture's file, each into its
// room when one is held. Returns why not; what was written before a failure stays.
std::optional<std::string> keep(const UnsavedCapture& capture,
                                const std::map<std::string, std::vector<std::uint8_t>>& originals);

// Writes the screenshot's PNG, then its file; a screenshot kept before under its id is replaced.
// Returns why not; what was written before a failure stays.
std::optional<std::string> keepScreenshot(const UnsavedScreenshot& screenshot,
                                          const std::vector<std::uint8_t>& png);
// Best effort: removes what is kept of the screenshot with this id, if anything.
void forgetScreenshot(const std::string& id);

// One file as found in the folder: the capture or screenshot it keeps, or why it cannot be
// stored.
struct Found {
    std::filesystem::path file;
    std::optional<UnsavedCapture> capture;
    std::string problem;
    std::optional<UnsavedScreenshot> screenshot;
    // What it holds is never stored (`problem` says why): it is no capture or screenshot of its
    // own, is larger than UnsavedRules::maxRecordBytes, or breaks the rules of UnsavedRules.
    bool refused = false;
};
// Every capture file, by name; none when the folder is missing or a link (which is not
// followed). Files are read only up to UnsavedRules::maxRecordBytes.
std::vector<Found> find();

// The file names (under "captures" and under "thumbs") that the start-up sweep of files no row
// names must leave, read afresh: those every record in the folder names, read as far as it
// can be, whether it is to be stored, refused ("refused"), or still in the room a write left
// (kept as a process ended, or the names a note box holds in its room while it is open).
struct Names {
    std::vector<std::string> captures;
    std::vector<std::string> thumbs;
};
Names sparedFiles();

// Best effort: names the files of the capture being composed in the room held for it
// (holdRoom()), ahead of what the room holds for the end, so that another start's sweep leaves
// them whatever is put in their place; nothing when no room is held, or it is too small.
void nameInRoom(const std::string& captureID, const std::vector<std::string>& captures,
                const std::vector<std::string>& thumbs);

// Stores the capture once, then removes its kept files: its kept originals are written into the
// captures folder first, and it is inserted with its tags and screenshots in one transaction
// unless a capture with its id is stored already (live or deleted). Answers whether it was
// inserted now. Throws when it cannot be stored; its kept files stay.
bool store(CaptureStore& store, UnsavedCapture capture);

// Adds the screenshot to its capture once, its kept PNG written into the captures folder first,
// then removes its kept files; a capture no longer on the board (deleted, or never stored) takes
// nothing, and a screenshot stored already is not added again. Throws when it cannot be added;
// its kept files stay.
enum class Added { now, already, captureGone };
Added storeScreenshot(CaptureStore& store, UnsavedScreenshot screenshot);

// The end of the app, once `capture` is kept (`kept`, else why not): stores it, or, with
// `addQueued` (an add of it ran before this), only checks that the add stored it. The kept files
// go once it is stored; what stays is said in the log.
void storeAtEnd(CaptureStore& store, const UnsavedCapture& capture,
                const std::optional<std::string>& notKept, bool addQueued);
// The log's line for a capture the end could not store (`why`): where it is kept for the next
// start, or, with `notKept`, that it is lost.
void sayNotStored(const UnsavedCapture& capture, const std::string& why,
                  const std::optional<std::string>& notKept);

// The start of the app: a write a process ended in is taken when whole and removed when not,
// the rooms of live processes (UnsavedRoom) left alone; then every capture and screenshot kept
// when it last ran is stored. A file refused is moved into the folder's "refused" folder, out of
// the way of later starts; one that cannot be read or stored yet stays where it is; a screenshot
// whose capture is no longer on the board goes; the log says which. A folder that is a link is
// not followed: the log says so, and nothing in it is touched; so does one that cannot be read.
// Answers how many were inserted.
int storeAll(CaptureStore& store);

} // namespace UnsavedCaptures

} // namespace tavro
