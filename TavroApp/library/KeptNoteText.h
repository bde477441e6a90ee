#pragma once

#include "model/BoardRecords.h"
#include "model/NoteChange.h"
#include "model/Time.h"

#include <string>
#include <vector>

namespace tavro {

// What keeps another writer's changes to a note where they gave way to the user's: conflict
// comments on the capture, headed by that writer's name.
namespace KeptNoteText {

// The comments' bodies: each place as the note had it and as the other writer left it, one a
// line ("note: “two” → “deux”"). Text longer than a comment holds goes on across as many as it
// needs, each headed with its place among them ("note (2 of 3): ").
std::vector<std::string> bodies(const std::vector<DroppedChange>& dropped);

// Whose the changes were: the writers on this computer whose history entries since `since` say
// they changed the note, the latest first (agents record theirs); "someone" when none did, as
// for a note that came with sync.
std::string writer(const std::vector<ActivityEvent>& history, Seconds since);

} // namespace KeptNoteText

} // namespace tavro
