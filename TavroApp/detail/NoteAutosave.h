#pragma once

#include "detail/WriteReport.h"
#include "library/NoteBaseline.h"
#include "model/Capture.h"
#include "values/RestartableTimer.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavro {

class Library;

// The detail pane's note editor without the editor: every edit restarts the countdown, and the
// note is written when it runs out or the pane closes. What the user changed is measured against
// the note the pane loaded (or last wrote), never against what the board publishes now, and made
// on the note as stored at the write: an agent's or sync's edit while the pane is open must not be
// overwritten by text the user never touched, and is shown while the user has nothing unsaved.
// A write sent while an earlier one waits (behind another program's lock) is measured from what
// that one sent, once it has committed: the user's change is never made twice.
class NoteAutosave {
public:
    static constexpr int delayMs = 600;

    // Loads the capture's published note.
    NoteAutosave(Library& library, std::string captureID, RestartableTimer& timer);
    ~NoteAutosave();
    NoteAutosave(const NoteAutosave&) = delete;
    NoteAutosave& operator=(const NoteAutosave&) = delete;

    const std::string& note() const { return note_; }
    // While the store does not hold the note shown, or a write of it has not answered.
    bool hasUnsavedEdits() const { return note_ != baseline_ || unanswered_ > 0; }

    // The user's text after a change in the editor.
    void edit(std::string text);
    // After the board was published again: takes up the capture's note when it differs from the
    // one shown and the user has nothing unsaved, whatever its update time (sync writes back the
    // service's, which may be earlier). A board read before the pane's last write committed is
    // passed over. True when note() changed, so that the editor shows it.
    bool takeUpPublishedNote();
    // Writes the note when it differs from what the writes sent so far leave stored; nothing to
    // write is a success, and the same text as the write still unanswered has that write's
    // answer. The text becomes the baseline once its write has committed; a failed write keeps
    // the text, and the next edit or close tries again.
    [[nodiscard]] PendingWrite<> flush();
    // Where the writes the countdown starts tell how they came out.
    void setWriteReport(WriteReport report) { report_ = std::move(report); }

private:
    std::optional<Capture> published() const;

    Library& library_;
    std::string captureID_;
    RestartableTimer& timer_;
    // The note as the store holds it from the pane: taken up, or written by the last write that
    // committed. The writes' own copy moves on as each commits, on the writer's thread.
    std::string baseline_;
    std::shared_ptr<NoteBaseline> writesBaseline_;
    std::string note_;
    // The text of the last write sent, while one has not answered.
    std::string sent_;
    int unanswered_ = 0;
    // The answers of flushes that had nothing new to send, given the last unanswered write's.
    std::vector<std::function<void(WriteResult<>)>> waiting_;
    // The store's change counter once the pane's last write committed: a reload that was under
    // way when the pane wrote may still publish the capture as it was, which must not replace
    // the text just written.
    std::int64_t writtenAt_ = 0;
    WriteReport report_;
    // Answers reach this object only while it lives.
    QObject answers_;
};

} // namespace tavro
