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
}

NoteAutosave::~NoteAutosave() {
    timer_.stop();
}

std::optional<Capture> NoteAutosave::published() const {
    return publishedCapture(library_, captureID_);
}

void NoteAutosave::edit(std::string text) {
    note_ = std::move(text);
    timer_.start([this] { reportWrite(flush(), &answers_, report_); });
}

bool NoteAutosave::takeUpPublishedNote() {
    const std::optional<Capture> capture = published();
    if (!capture || hasUnsavedEdits() || capture->note == note_ ||
        library_.state()->changeCounter < writtenAt_)
        return false;
    baseline_ = note_ = capture->note;
    return true;
}

PendingWrite<> NoteAutosave::flush() {
    timer_.stop();
    if (!hasUnsavedEdits())
        return PendingWrite<>::answered(WriteResult<>::success());
    // Deleted meanwhile: there is nothing left to write to.
    if (!published())
        return PendingWrite<>::answered(WriteResult<>::success());
    auto [pending, answer] = PendingWrite<>::make();
    library_.changeNote({baseline_, note_}, captureID_)
        .then(&answers_, [this, written = note_,
                          answer = std::move(answer)](const WriteResult<std::int64_t>& result) {
            if (!result) {
                answer(WriteResult<>::failure(result.error()));
                return;
            }
            baseline_ = written;
            writtenAt_ = *result;
            answer(WriteResult<>::success());
        });
    return std::move(pending);
}

} // namespace tavro
