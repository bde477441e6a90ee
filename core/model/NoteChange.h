#pragma once

#include <string>
#include <vector>

namespace tavro {

// What one writer made of a capture's note: the text as that writer saw it (`before`) and as it
// left it (`after`). Made on the note as stored when it is written, it leaves what another writer
// changed meanwhile alone wherever the two did not change the same characters.
struct NoteChange {
    std::string before;
    std::string after;
};

// Why another writer's change did not survive whole.
enum class NoteClash {
    none,
    // Both changed the same characters somewhere; there the writer's text stands.
    sameCharacters,
    // Both changes together would make the note longer than a note may be; the writer's text
    // stands whole.
    tooLong,
};

// One place where another writer's change gave way: the text there as both saw it, and as the
// other writer left it.
struct DroppedChange {
    std::string before;
    std::string theirs;
    bool operator==(const DroppedChange&) const = default;
};

struct ChangedNote {
    std::string text;
    NoteClash clash = NoteClash::none;
    // In note order; empty without a clash.
    std::vector<DroppedChange> dropped;
};

// `stored` with the writer's change made: a three-way merge of `change.before` (the base),
// `change.after` (the writer's text) and `stored` (the base as others changed it since), change by
// change. Each writer's changes are taken in whole tokens, with what a rewrite happened to keep
// taken into it (see TextDifference), so no character or word is ever split and no rewrite is
// mixed with another text. Every change that meets no change of the other side is kept. Two
// changes clash only where both replaced the same characters, or one inserts strictly inside what
// the other replaced: a chain of such changes is one region, where the writer's text stands and
// the other's is dropped, unless one side's text there makes every change the other's does. A
// change both made is made once, wherever the two differences placed it; two other insertions at
// one place are both kept, the writer's first, and changes that only share an edge are both kept.
// Ill-formed UTF-8 bytes are carried through as they are.
ChangedNote withNoteChange(const std::string& stored, const NoteChange& change);

} // namespace tavro
