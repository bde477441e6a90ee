#include "capture/PendingFiles.h"

#include "capture/CaptureRecord.h"
#include "files/LibraryFiles.h"
#include "files/ScreenshotFiles.h"
#include "library/FailureText.h"
#include "library/ThumbnailLoader.h"
#include "library/UnsavedCaptures.h"
#include "model/Uuid.h"
#include "values/CaptureError.h"
#include "values/ImageWriter.h"
#include "values/QtImage.h"
#include "values/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace tavro {

namespace {

using Folder = LibraryFiles::Folder;

struct FileName {
    Folder folder;
    std::string name;
};

std::vector<FileName> named(Folder folder, const std::optional<std::string>& name) {
    if (!name)
        return {};
    return {{folder, *name}};
}

std::string reason(const std::exception& error) {
    if (dynamic_cast<const ScreenshotFiles::WriteError*>(&error))
        return CaptureError::writeFailed(error.what()).what();
    return error.what();
}

} // namespace

struct PendingFiles::Batch {
    std::string captureID;
    std::mutex mutex;
    bool discarded = false;
    std::vector<FileName> files;
    // Each file held for as long as the capture is being composed, so that no other start's
    // sweep takes it for a file no row names, by its folder and name.
    std::map<std::pair<Folder, std::string>, TavroPaths::FileDescriptor> held;
    // Originals the loader holds from memory; the GUI thread's alone.
    std::vector<QString> primed;
    // The ids (the capture's own, its screenshots') under which room is held in the library
    // folder, with the bytes held; once the capture is kept or discarded, none is.
    std::map<std::string, std::uint64_t> rooms;
    bool roomsGone = false;
    // The bytes asked for the capture's own file, held or on their way; a refusal lowers them
    // back to what is held, and is said in the log once.
    std::uint64_t recordAsked = 0;
    bool refusalLogged = false;

    bool isDiscarded() {
        std::lock_guard lock(mutex);
        return discarded;
    }

    // Takes the room of `bytes` a job took under `id`; when the capture was kept or discarded
    // meanwhile, the room goes at once.
    void adoptRoom(const std::string& id, std::uint64_t bytes) {
        std::lock_guard lock(mutex);
        if (discarded || roomsGone)
            UnsavedCaptures::releaseRoom(id);
        else
            rooms[id] = bytes;
        if (id == captureID)
            nameHeld();
    }

    std::uint64_t roomOf(const std::string& id) {
        const auto found = rooms.find(id);
        return found == rooms.end() ? 0 : found->second;
    }

    void releaseRoom(const std::string& id) {
        std::lock_guard lock(mutex);
        UnsavedCaptures::releaseRoom(id);
        rooms.erase(id);
    }

    // A file a job replaced goes, unless it is `kept`.
    void removeUnless(Folder folder, const std::optional<std::string>& name,
                      const std::optional<std::string>& kept) {
        if (!name || name == kept)
            return;
        LibraryFiles::remove(folder, *name);
        std::lock_guard lock(mutex);
        held.erase({folder, *name});
        nameHeld();
    }

    // Under the lock: the files held, named in the capture's room for other starts' sweeps.
    void nameHeld() {
        if (!rooms.count(captureID))
            return;
        std::vector<std::string> captures;
        std::vector<std::string> thumbs;
        for (const auto& [file, fd] : held)
            (file.first == Folder::captures ? captures : thumbs).push_back(file.second);
        UnsavedCaptures::nameInRoom(captureID, captures, thumbs);
    }

    // Under the lock.
    void releaseRooms() {
        roomsGone = true;
        for (const auto& [id, bytes] : rooms)
            UnsavedCaptures::releaseRoom(id);
        rooms.clear();
    }

    // Takes the names of files a job wrote; when the capture was discarded meanwhile, the files
    // go at once and the answer is false.
    bool adopt(std::vector<FileName> written) {
        std::lock_guard lock(mutex);
        if (discarded) {
            for (const FileName& file : written)
                LibraryFiles::remove(file.folder, file.name);
            return false;
        }
        for (const FileName& file : written)
            held[{file.folder, file.name}] = LibraryFiles::hold(file.folder, file.name);
        files.insert(files.end(), written.begin(), written.end());
        nameHeld();
        return true;
    }
};

PendingFiles::PendingFiles(ThumbnailLoader* thumbnails, QObject* parent)
    : QObject(parent)
    , thumbnails_(thumbnails) {
    // One job at a time, in order: a mark-up works on the files the write before it made.
    worker_.setMaxThreadCount(1);
}

PendingFiles::~PendingFiles() {
    waitForJobs();
}

void PendingFiles::waitForJobs() {
    worker_.waitForDone();
}

std::shared_ptr<PendingFiles::Batch> PendingFiles::batch(const std::string& captureID) {
    auto& batch = batches_[captureID];
    if (!batch) {
        batch = std::make_shared<Batch>();
        batch->captureID = captureID;
    }
    return batch;
}

void PendingFiles::run(const std::shared_ptr<Batch>& batch, std::function<Answer(Batch&)> job,
                       Done done) {
    ++running_;
    worker_.start([this, batch, job = std::move(job), done = std::move(done)] {
        Answer answer = batch ? job(*batch) : Answer{};
        QMetaObject::invokeMethod(
            this,
            [this, answer = std::move(answer), done] {
                deliver(answer);
                if (done)
                    done(answer);
            },
            Qt::QueuedConnection);
    });
}

void PendingFiles::deliver(const Answer& answer) {
    --running_;
    if (!thumbnails_ || !answer.image)
        return;
    // Names can come back (a thumbnail replaced twice): what was read of them before is stale.
    const PendingImage& image = *answer.image;
    if (image.annotatedPath)
        if (auto file = LibraryFiles::locate(Folder::captures, *image.annotatedPath))
            thumbnails_->evict(toQString(file->string()));
    if (image.written.thumbRelativePath)
        if (auto file = LibraryFiles::locate(Folder::thumbs, *image.written.thumbRelativePath))
            thumbnails_->evict(toQString(file->string()));
}

PendingImage PendingFiles::write(const std::string& captureID, const QImage& image, Seconds date,
                                 Done done) {
    PendingImage pending;
    pending.id = makeUUID();
    pending.image = image;
    pending.written.relativePath = LibraryFiles::originalName(pending.id, date);
    pending.written.width = image.width();
    pending.written.height = image.height();
    writeFiles(captureID, pending, date, std::move(done));
    return pending;
}

void PendingFiles::retry(const std::string& captureID, const PendingImage& image, Seconds date,
                         Done done) {
    PendingImage pending;
    pending.id = image.id;
    pending.image = image.image;
    pending.written.relativePath = LibraryFiles::originalName(pending.id, date);
    pending.written.width = image.image.width();
    pending.written.height = image.image.height();
    writeFiles(captureID, pending, date, std::move(done));
}

void PendingFiles::writeFiles(const std::string& captureID, const PendingImage& pending,
                              Seconds date, Done done) {
    // The note box shows the screenshot from its file's name: until the file is there, from
    // memory.
    const auto files = batch(captureID);
    if (thumbnails_)
        if (auto file = LibraryFiles::locate(Folder::captures, pending.written.relativePath)) {
            files->primed.push_back(toQString(file->string()));
            thumbnails_->prime(files->primed.back(), pending.image);
        }

    run(
        files,
        [pending, date, writeOriginal = writeOriginal_](Batch& batch) {
            Answer answer;
            answer.imageID = pending.id;
            if (batch.isDiscarded())
                return answer;
            try {
                const auto pixels = QtImage::copyFrom(pending.image);
                const auto png = pixels ? pixels->encodePNG() : std::nullopt;
                if (!png)
                    throw ScreenshotFiles::WriteError("PNG encoding failed");
                // Room in the library folder first, while there may be some: should the captures
                // folder refuse the original, the app's end keeps the PNG there.
                if (!UnsavedCaptures::holdRoomForOriginal(pending.id, png->size()))
                    batch.adoptRoom(pending.id, png->size());
                const auto original = writeOriginal(*pixels, *png, pending.id, date);
                batch.releaseRoom(pending.id);
                answer.png = QByteArray(reinterpret_cast<const char*>(original.png.data()),
                                        qsizetype(original.png.size()));
                auto files = named(Folder::captures, original.imagePath);
                for (auto& thumb : named(Folder::thumbs, original.thumbPath))
                    files.push_back(std::move(thumb));
                if (!batch.adopt(std::move(files)))
                    return answer;
                PendingImage written = pending;
                written.written = ImageWriter::written(original);
                answer.image = std::move(written);
            } catch (const std::exception& error) {
                answer.error = screenshotWriteFailure(error, pending.written.relativePath);
            }
            return answer;
        },
        std::move(done));
}

void PendingFiles::mark(const std::string& captureID, const PendingImage& image,
                        const Annotation& annotation, Done done) {
    run(
        batch(captureID),
        [image, annotation, captureID](Batch& batch) {
            Answer answer;
            answer.imageID = image.id;
            if (batch.isDiscarded())
                return answer;
            try {
                const CaptureImage before =
                    CaptureRecord::transientRow(image, captureID, false, now());
                const auto marked = ScreenshotFiles::writeMarked(annotation, before, now());
                auto files = named(Folder::captures, marked.markedPath);
                for (auto& thumb : named(Folder::thumbs, marked.thumbPath))
                    files.push_back(std::move(thumb));
                if (!batch.adopt(std::move(files)))
                    return answer;
                PendingImage after = image;
                after.annotation = annotation;
                after.annotatedPath = marked.markedPath;
                if (marked.thumbPath)
                    after.written.thumbRelativePath = marked.thumbPath;
                after.written.byteCount = marked.byteCount;
                batch.removeUnless(Folder::captures, before.annotatedPath, after.annotatedPath);
                batch.removeUnless(Folder::thumbs, before.thumbPath,
                                   after.written.thumbRelativePath);
                answer.image = std::move(after);
            } catch (const std::exception& error) {
                answer.error = reason(error);
            }
            return answer;
        },
        std::move(done));
}

void PendingFiles::unmark(const std::string& captureID, const PendingImage& image, Done done) {
    run(
        batch(captureID),
        [image, captureID](Batch& batch) {
            Answer answer;
            answer.imageID = image.id;
            if (batch.isDiscarded())
                return answer;
            const CaptureImage before = CaptureRecord::transientRow(image, captureID, false, now());
            const auto thumb = ScreenshotFiles::writeOriginalThumbnail(before, now());
            if (!batch.adopt(named(Folder::thumbs, thumb)))
                return answer;
            PendingImage after = image;
            after.annotation = {};
            after.annotatedPath.reset();
            // Without a thumbnail of its own, the screenshot is shown from its original.
            after.written.thumbRelativePath = thumb;
            if (auto size = LibraryFiles::byteCount(Folder::captures, before.imagePath))
                after.written.byteCount = *size;
            batch.removeUnless(Folder::captures, before.annotatedPath, std::nullopt);
            batch.removeUnless(Folder::thumbs, before.thumbPath, thumb);
            answer.image = std::move(after);
            return answer;
        },
        std::move(done));
}

void PendingFiles::afterPendingJobs(std::function<void()> done) {
    run(nullptr, {}, [done = std::move(done)](const Answer&) {
        if (done)
            done();
    });
}

void PendingFiles::holdRoom(const std::string& captureID, std::string_view note) {
    const auto files = batch(captureID);
    constexpr std::uint64_t least = UnsavedCaptures::recordRoomBytes;
    // A room with half as much again as the note needs past the least, so that a note typed on
    // asks for more only now and then; one over twice that goes back to it.
    const auto grown = [](std::uint64_t needed) {
        return needed + (needed - least) / 2;
    };
    const auto tooLarge = [](std::uint64_t needed) {
        return least + 3 * (needed - least);
    };
    std::uint64_t bytes = 0;
    {
        std::lock_guard lock(files->mutex);
        const std::uint64_t asked = files->recordAsked;
        // Each byte takes one to six in the file: most notes need no count of their own.
        if (asked >= std::max(least, least / 2 + 6 * note.size()) &&
            asked <= tooLarge(std::max(least, least / 2 + note.size())))
            return;
        const std::uint64_t needed = UnsavedCaptures::recordRoom(note);
        if (needed > asked)
            bytes = asked == 0 ? needed : grown(needed);
        else if (asked > tooLarge(needed))
            bytes = grown(needed);
        else
            return;
        files->recordAsked = bytes;
    }
    run(
        files,
        [captureID, bytes](Batch& batch) {
            if (batch.isDiscarded())
                return Answer{};
            const auto why = UnsavedCaptures::holdRoom(captureID, bytes);
            if (!why) {
                batch.adoptRoom(captureID, bytes);
                return Answer{};
            }
            std::lock_guard lock(batch.mutex);
            batch.recordAsked = batch.roomOf(captureID);
            if (!std::exchange(batch.refusalLogged, true))
                std::fprintf(stderr,
                             "[tavro] no room could be taken in %s for the capture %s, should "
                             "Tavro end before it is saved (%s)\n",
                             UnsavedCaptures::folder().c_str(), captureID.c_str(), why->c_str());
            return Answer{};
        },
        nullptr);
}

bool PendingFiles::roomHeld(const std::string& captureID, std::string_view note,
                            const std::vector<std::string>& unwritten) const {
    const auto found = batches_.find(captureID);
    if (found == batches_.end())
        return false;
    Batch& batch = *found->second;
    std::lock_guard lock(batch.mutex);
    return batch.roomOf(captureID) >= UnsavedCaptures::recordRoom(note) &&
           std::all_of(unwritten.begin(), unwritten.end(),
                       [&](const std::string& id) { return batch.rooms.count(id) > 0; });
}

void PendingFiles::discard(const std::string& captureID) {
    const auto found = batches_.find(captureID);
    if (found == batches_.end())
        return;
    const auto batch = found->second;
    batches_.erase(found);
    std::lock_guard lock(batch->mutex);
    batch->discarded = true;
    batch->releaseRooms();
    for (const FileName& file : batch->files) {
        LibraryFiles::remove(file.folder, file.name);
        if (thumbnails_)
            if (auto path = LibraryFiles::locate(file.folder, file.name))
                thumbnails_->evict(toQString(path->string()));
    }
    batch->files.clear();
    batch->held.clear();
    if (thumbnails_)
        for (const QString& path : batch->primed)
            thumbnails_->evict(path);
}

PendingFiles::FileState PendingFiles::check(const std::string& captureID,
                                            const PendingImage& image) {
    const auto found = batches_.find(captureID);
    if (found == batches_.end())
        return FileState::intact;
    Batch& batch = *found->second;
    std::lock_guard lock(batch.mutex);
    auto files = named(Folder::captures, image.written.relativePath);
    for (auto& file : named(Folder::captures, image.annotatedPath))
        files.push_back(std::move(file));
    for (auto& file : named(Folder::thumbs, image.written.thumbRelativePath))
        files.push_back(std::move(file));
    FileState state = FileState::intact;
    for (const FileName& file : files) {
        const auto path = LibraryFiles::locate(file.folder, file.name);
        struct stat there {};
        if (!path || ::lstat(path->c_str(), &there) != 0 || !S_ISREG(there.st_mode)) {
            state = FileState::gone;
            continue;
        }
        const auto held = batch.held.find({file.folder, file.name});
        struct stat kept {};
        if (held == batch.held.end() || !held->second ||
            (::fstat(held->second.get(), &kept) == 0 && kept.st_ino == there.st_ino &&
             kept.st_dev == there.st_dev))
            continue;
        held->second = LibraryFiles::hold(file.folder, file.name);
        if (state == FileState::intact)
            state = FileState::replaced;
    }
    return state;
}

std::shared_ptr<void> PendingFiles::holdFilesBeyond(const std::string& captureID) {
    const auto found = batches_.find(captureID);
    if (found == batches_.end())
        return nullptr;
    Batch& batch = *found->second;
    std::lock_guard lock(batch.mutex);
    return std::make_shared<decltype(batch.held)>(std::exchange(batch.held, {}));
}

void PendingFiles::keep(const std::string& captureID) {
    const auto found = batches_.find(captureID);
    if (found == batches_.end())
        return;
    const auto batch = found->second;
    batches_.erase(found);
    // Off the GUI thread, once the jobs asked for before have taken what they take.
    run(
        batch,
        [](Batch& batch) {
            std::lock_guard lock(batch.mutex);
            batch.releaseRooms();
            batch.held.clear();
            return Answer{};
        },
        nullptr);
}

} // namespace tavro
