#include "Formatting.h"
#include "ToolRegistry.h"
#include "model/NoteChange.h"
#include "store/CaptureStore.h"

namespace tavro {

void ToolRegistry::noteShown(const Capture& capture) const {
    notesRead_.remember(capture.id, capture.note);
}

std::variant<std::string, ToolResult> ToolRegistry::noteFromAgent(const Capture& capture,
                                                                  const std::string& sent) const {
    // Never read here, or unchanged since: the agent's note is the note.
    const NotesRead::Seen* seen = notesRead_.find(capture.id);
    if (!seen || seen->matches(capture.note))
        return sent;
    // The note as it was read, sent back: the agent changes nothing of it, whatever changed since.
    if (seen->matches(sent))
        return capture.note;
    std::optional<ChangedNote> merged;
    if (const std::string* base = seen->text())
        merged = withNoteChange(capture.note, {*base, sent});
    if (merged && merged->clash == NoteClash::none)
        return std::move(merged->text);
    // Without the text it was read as (only its fingerprint is kept), a change made since cannot
    // be told from the agent's.
    const std::string why = !merged ? ""
                            : merged->clash == NoteClash::tooLong
                                ? ", and with both changes it would be too long"
                                : ", where your note changes it too";
    return ToolResult::failure("The note of [" + Format::shortID(capture) +
                               "] changed since you read it" + why +
                               ", so nothing was changed. Read it again with get_capture, then "
                               "make your change on the note as it is now.");
}

} // namespace tavro
