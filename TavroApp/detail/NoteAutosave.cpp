/*
 * Keeps a note's autosave state. Each edit restarts the countdown. A flush then answers at once,
 * waits for the write still unanswered, or sends a new write through the library, counting it
 * until its answer arrives on answers_.
 */
#include "detail/NoteAutosave.h"

#include "detail/PublishedCapture.h"
#include "library/Library.h"

#include <utility>

namespace tavro {

NoteAutosave::NoteAutosave(Library& library, std::string captureID, RestartableTimer& timer)
    : library_(library)
    , captureID_(std::move(captureID))
    , timer_(timer) {
    if (const auto capture = published())
        baseline_ = note_ = capture->note;
    // The writes' shared baseline starts at the loaded note.
    writesBaseline_ = std::make_shared<NoteBaseline>(baseline_, now());
}

NoteAutosave::~NoteAutosave() {
    timer_.stop();
}

std::optional<Capture> NoteAutosave::published() const {
    return publishedCapture(library_, captureID_);
}

void NoteAutosave::edit(std::string text) {
    note_ = std::move(text);
    // When the countdown runs out, the flush's outcome goes to the write report.
    timer_.start([this] { reportWrite(flush(), &answers_, report_); });
}

bool NoteAutosave::takeUpPublishedNote() {
    const std::optional<Capture> capture = published();
    if (!capture || hasUnsavedEdits() || capture->note == note_ ||
        library_.state()->changeCounter < writtenAt_)
        return false;
    baseline_ = note_ = capture->note;
    // No write of the pane is under way to read it meanwhile.
    writesBaseline_->set(baseline_, now());
    return true;
}

PendingWrite<> NoteAutosave::flush() {
    timer_.stop();
    // The note is measured against the unanswered write's text, which is stored once that write
    // commits. With "ab" sent and unanswered and the note still "ab", nothing new is sent.
    if (note_ == (unanswered_ > 0 ? sent_ : baseline_)) {
        if (unanswered_ == 0)
            return PendingWrite<>::answered(WriteResult<>::success());
        auto [pending, answer] = PendingWrite<>::make();
        waiting_.push_back(std::move(answer));
        return std::move(pending);
    }
    // Deleted meanwhile: there is nothing left to write to.
    if (!published())
        return PendingWrite<>::answered(WriteResult<>::success());
    auto [pending, answer] = PendingWrite<>::make();
    sent_ = note_;
    ++unanswered_;
    library_.changeNote(writesBaseline_, note_, captureID_)
        .then(&answers_, [this, written = note_,
                          answer = std::move(answer)](const WriteResult<std::int64_t>& result) {
            const WriteResult<> outcome =
                result ? WriteResult<>::success() : WriteResult<>::failure(result.error());
            --unanswered_;
            // Only a committed write moves the baseline and writtenAt_; a failed one leaves the
            // text counting as unsaved.
            if (result) {
                baseline_ = written;
                writtenAt_ = *result;
            }
            answer(outcome);
            // Waiting flushes get an answer only once no write is outstanding, and then they get
            // the last write's outcome.
            if (unanswered_ == 0)
                for (auto& waiting : std::exchange(waiting_, {}))
                    waiting(outcome);
        });
    return std::move(pending);
}

} // namespace tavro
