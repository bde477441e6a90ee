#include "detail/DetailFeed.h"

#include "library/Library.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tavro {

namespace {

const char* partsInWords(DetailParts parts) {
    if (parts.has(DetailPart::comments))
        return "comments";
    if (parts.has(DetailPart::activity))
        return "history";
    return "screenshots";
}

} // namespace

DetailFeed::DetailFeed(Library& library, std::string captureID, DetailParts parts, Show show,
                       QObject* parent)
    : QObject(parent)
    , library_(library)
    , captureID_(std::move(captureID))
    , parts_(parts)
    , show_(std::move(show)) {
    connect(&library_, &Library::reloaded, this, &DetailFeed::follow);
    // A failed read is tried again as often as the board looks for changes.
    retry_.setSingleShot(true);
    retry_.setInterval(Library::pollIntervalMs);
    connect(&retry_, &QTimer::timeout, this, &DetailFeed::readAgain);
    readAgain();
}

void DetailFeed::readAgain() {
    mark_ = CaptureMark::of(*library_.state(), captureID_);
    if (reading_) {
        again_ = true;
        return;
    }
    ask();
}

void DetailFeed::follow() {
    if (CaptureMark::of(*library_.state(), captureID_) != mark_ || screenshotRowsRead())
        readAgain();
}

// A screenshot's files arrive without moving the mark (a download fills in the paths of one that
// is not the cover, a screenshot kept apart by a sync conflict among them): the screenshots are
// read again whenever a reload read the capture's rows again.
bool DetailFeed::screenshotRowsRead() const {
    if (!parts_.has(DetailPart::images))
        return false;
    const std::optional<std::vector<std::string>>& moved = library_.lastMoves().ids;
    return moved && std::find(moved->begin(), moved->end(), captureID_) != moved->end();
}

void DetailFeed::ask() {
    reading_ = true;
    ++asked_;
    const std::uint64_t generation = ++generation_;
    library_.readDetail(captureID_, parts_, this, [this, generation](CaptureDetail detail) {
        arrived(generation, std::move(detail));
    });
}

void DetailFeed::arrived(std::uint64_t generation, CaptureDetail detail) {
    if (generation == generation_)
        reading_ = false;
    // Only the newest answer counts: an older one, or one for another capture, would show rows
    // that a newer read has already replaced.
    const bool current = generation > shown_ && detail.captureID == captureID_;
    if (current && detail.error)
        fail(*detail.error);
    if (current && !detail.error) {
        shown_ = generation;
        if (std::exchange(failure_, std::nullopt))
            emit failureChanged();
        show_(detail);
    }
    if (!reading_ && std::exchange(again_, false))
        ask();
}

void DetailFeed::fail(const std::string& error) {
    retry_.start();
    if (failure_ == error)
        return;
    std::fprintf(stderr, "[tavro] a capture's %s cannot be read: %s\n", partsInWords(parts_),
                 error.c_str());
    failure_ = error;
    emit failureChanged();
}

} // namespace tavro
