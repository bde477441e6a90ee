#pragma once

#include <string>

namespace tavro {

// What the user made of a capture's note: the text as it was given to the user (`before`) and as
// the user left it (`after`). Made on the note as stored when it is written, it leaves what
// another writer changed meanwhile elsewhere in the note alone.
struct NoteChange {
    std::string before;
    std::string after;
};

// Why another writer's change did not survive the user's.
enum class NoteClash {
    none,
    // Both changed the same characters.
    sameCharacters,
    // Both changes together would make the note longer than a note may be.
    tooLong,
};

struct ChangedNote {
    std::string text;
    NoteClash clash = NoteClash::none;
};

// `stored` with the user's change made. The change is taken as one span of `before` replaced:
// the text before and after it, as `before` holds it, is looked for unchanged in `stored`, and the
// span is replaced there. Where another writer's change meets the span (inside it or, where equal
// characters side by side leave the place unsure, anywhere it may be), the user's text is taken
// whole and the clash says why. Two insertions at the same place are both kept, the user's first.
ChangedNote withNoteChange(const std::string& stored, const NoteChange& change);

} // namespace tavro
