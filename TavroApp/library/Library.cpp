#include "library/Library.h"

#include "desktop/StoreChangeListener.h"
#include "files/ScreenshotFiles.h"
#include "library/AttachmentService.h"
#include "library/CaptureEdits.h"
#include "library/KeptNoteText.h"
#include "library/ThumbnailLoader.h"
#include "model/Paths.h"
#include "model/Text.h"
#include "model/Uuid.h"
#include "store/CaptureStore.h"
#include "store/DatabaseError.h"
#include "values/QtImage.h"
#include "values/Utf8.h"

#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <type_traits>

namespace tavro {

namespace {

// What the facade holds before the first read is published: nothing, and not the whole board.
std::shared_ptr<const LibraryState> unread() {
    LibraryState state;
    state.complete = false;
    return std::make_shared<const LibraryState>(std::move(state));
}

// How much of the other program's change a clash line quotes: this many characters of each
// text, at this many places.
constexpr size_t quotedCharacters = 60;
constexpr size_t quotedPlaces = 3;

std::string quoted(const std::string& text) {
    const std::string cut = text::prefixCharacters(text, quotedCharacters);
    return "\u201C" + text::singleLine(cut) + (cut.size() < text.size() ? "\u2026" : "") + "\u201D";
}

std::string quoted(const std::vector<DroppedChange>& dropped) {
    std::string places;
    for (size_t i = 0; i < std::min(dropped.size(), quotedPlaces); ++i)
        places += (i > 0 ? "; " : "") + quoted(dropped[i].before) + " \u2192 " +
                  quoted(dropped[i].theirs);
    if (dropped.size() > quotedPlaces)
        places += "; and " + std::to_string(dropped.size() - quotedPlaces) + " more";
    return places;
}

// The other program's change that gave way to the user's, in the log as well as in the comments
// that keep it.
void logClash(NoteClash clash, const std::vector<DroppedChange>& dropped,
              const std::string& shortID) {
    const std::string places = quoted(dropped);
    if (clash == NoteClash::sameCharacters)
        qWarning("[tavro] the note of capture %s was changed by another program in characters "
                 "that were also changed here; the text typed here stands there, and the other "
                 "program's change gave way, kept in a comment on the capture: %s",
                 shortID.c_str(), places.c_str());
    else if (clash == NoteClash::tooLong)
        qWarning("[tavro] the note of capture %s was changed by another program as it was typed "
                 "here, and both changes are too long together; the typed text stands in place "
                 "of that change, kept in a comment on the capture: %s",
                 shortID.c_str(), places.c_str());
}

// The other writer's changes that gave way to the user's, kept as conflict comments on the
// capture in the transaction that writes the note: synced like any comment, and never lost with
// the note written.
void keepWhatGaveWay(CaptureStore& store, const std::string& captureID,
                     const std::vector<DroppedChange>& dropped, Seconds since) {
    const std::string writer = KeptNoteText::writer(store.activity(captureID), since);
    const Seconds at = now();
    const std::vector<std::string> bodies = KeptNoteText::bodies(dropped);
    for (size_t i = 0; i < bodies.size(); ++i) {
        Comment comment;
        comment.id = makeUUID();
        comment.captureID = captureID;
        comment.author = writer;
        comment.body = bodies[i];
        // A millisecond apart, so that they are listed in their order.
        comment.createdAt = at + static_cast<double>(i) / 1000;
        // Named on the other computers too, where the comment is not the user's own words.
        comment.actorLabel = writer;
        comment.kind = "conflict";
        comment.syncState = SyncState::local;
        store.addComment(std::move(comment));
    }
}

} // namespace

Library::Library(std::filesystem::path database, ThumbnailLoader& thumbnails,
                 std::unique_ptr<StoreChangeListener> listener, QObject* parent)
    : QObject(parent)
    , thumbnails_(thumbnails)
    , listener_(std::move(listener))
    , state_(unread())
    , reader_(std::make_unique<LibraryReader>(database))
    , writer_(std::make_unique<LibraryWriter>(database)) {
    // The window opens meanwhile; the rest of the board follows the newest captures.
    startReading(LibraryReader::Reading::newest);
    reloadTimer_.setSingleShot(true);
    connect(&reloadTimer_, &QTimer::timeout, this, &Library::startReload);
    connect(listener_.get(), &StoreChangeListener::changed, this, &Library::checkForChanges);
    poll_.setInterval(pollIntervalMs);
    connect(&poll_, &QTimer::timeout, this, &Library::checkForChanges);
    poll_.start();
}

Library::~Library() {
    // The writes still queued are made; their answers have no one left to go to.
    writer_.reset();
    reader_.reset();
}

void Library::setLoadError(std::optional<std::string> message) {
    if (loadError_ == message)
        return;
    // Once as it comes or changes: the poll tries again every few seconds.
    if (message)
        qWarning("[tavro] the board cannot be read: %s", message->c_str());
    loadError_ = std::move(message);
    emit changed(Property::loadError);
}

void Library::reload() {
    whole_ = true;
    markDirty(true);
}

void Library::checkForChanges() {
    markDirty(false);
}

void Library::checkAccountRecords() {
    markDirty(true);
}

bool Library::reloadPending() const {
    return dirty_ || reading_;
}

void Library::markDirty(bool force) {
    if (!dirty_)
        dirtySince_.start();
    dirty_ = true;
    forced_ = forced_ || force;
    if (reading_)
        return; // read again once this read is published
    // Each request restarts the quiet time, but never past the longest wait of the first.
    const qint64 left = reloadLongestDelayMs - dirtySince_.elapsed();
    reloadTimer_.start(int(std::clamp<qint64>(left, 0, reloadDelayMs)));
}

void Library::startReload() {
    if (!dirty_ || reading_)
        return;
    // After a failed load, read whole again even when nothing seems to have moved.
    using Reading = LibraryReader::Reading;
    const Reading reading = whole_ || loadError_ || loading() ? Reading::whole
                            : forced_                         ? Reading::always
                                                              : Reading::ifMoved;
    dirty_ = false;
    forced_ = false;
    whole_ = false;
    startReading(reading);
}

void Library::startReading(LibraryReader::Reading reading) {
    reading_ = true;
    // The reader's thread ends before the facade goes, and an event posted to the facade goes
    // with it: `this` is alive whenever the outcome arrives.
    reader_->start(state_, reading, [this, reading](LibraryReader::Outcome outcome) {
        QMetaObject::invokeMethod(
            this,
            [this, reading, outcome = std::move(outcome)]() mutable {
                reading_ = false;
                const bool failed = outcome.error.has_value();
                const bool readWhole = reading == LibraryReader::Reading::whole && outcome.state;
                publish(std::move(outcome));
                // The views have let go of the board this one replaced by now.
                if (readWhole)
                    reader_->releaseMemory();
                if (loading() && !failed)
                    startReading(LibraryReader::Reading::whole);
                else if (dirty_)
                    markDirty(false);
            },
            Qt::QueuedConnection);
    });
}

void Library::publish(LibraryReader::Outcome outcome) {
    if (outcome.error) {
        setLoadError(std::move(outcome.error));
        return;
    }
    if (!outcome.state)
        return; // the change counter has not moved
    moves_ = {state_.get(), std::move(outcome.movedCaptures)};
    state_ = std::move(outcome.state);
    published_ = true;
    for (Property property : outcome.changed)
        emit changed(property);
    setLoadError(std::nullopt);
    emit reloaded();
}

void Library::whenFirstReadEnds(QObject* context, std::function<void()> then) {
    if (firstReadEnded()) {
        then();
        return;
    }
    // Both end a first read; whichever comes first runs `then` and undoes both.
    auto connections =
        std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
    const auto once = [this, connections, then = std::move(then)] {
        if (!firstReadEnded())
            return;
        disconnect(connections->first);
        disconnect(connections->second);
        then();
    };
    connections->first = connect(this, &Library::reloaded, context, once);
    connections->second = connect(this, &Library::changed, context, once);
}

template <class Writes> auto Library::perform(Writes writes) {
    using Value = std::invoke_result_t<Writes&, CaptureStore&>;
    assert(QThread::currentThread() == thread());
    auto [pending, answer] = PendingWrite<Value>::make();
    ++writesPending_;
    // The writer's thread ends before the facade goes, and an event posted to the facade goes
    // with it: `this` is alive whenever the answer arrives.
    writer_->submit([this, writes = std::move(writes),
                     answer = std::move(answer)](const LibraryWriter::Connection& store) mutable {
        std::optional<WriteResult<Value>> result;
        try {
            if constexpr (std::is_void_v<Value>) {
                writes(store());
                result.emplace(WriteResult<>::success());
            } else {
                result.emplace(WriteResult<Value>::success(writes(store())));
            }
        } catch (const std::exception& error) {
            // The caller shows it: a write's failure is its answer.
            result.emplace(WriteResult<Value>::failure(error.what()));
        }
        QMetaObject::invokeMethod(
            this,
            [this, answer = std::move(answer), result = std::move(*result)]() mutable {
                --writesPending_;
                if (result.ok()) {
                    markDirty(true);
                    emit localChangeCommitted();
                }
                answer(std::move(result));
            },
            Qt::QueuedConnection);
    });
    return std::move(pending);
}

std::int64_t Library::openCount() const {
    std::int64_t total = 0;
    for (CaptureStatus status : activeStatuses)
        if (auto it = counts().find(status); it != counts().end())
            total += it->second;
    return total;
}

std::int64_t Library::captureCount() const {
    std::int64_t total = 0;
    for (const auto& [status, count] : counts())
        total += count;
    return total;
}

std::int64_t Library::assignedToMeCount() const {
    return state_->assignedToMe;
}

std::optional<Capture> Library::capture(const std::string& id) const {
    const BoardItem* item = state_->captures.find(id);
    return item ? std::optional<Capture>(item->capture.whole()) : std::nullopt;
}

bool Library::isMine(const Capture& capture) const {
    if (!capture.authorID)
        return true;
    return currentUserID() && *currentUserID() == *capture.authorID;
}

std::optional<CaptureGroup> Library::group(const std::optional<std::string>& id) const {
    return groupWith(id ? &*id : nullptr);
}

std::optional<CaptureGroup> Library::group(const SharedText& id) const {
    return groupWith(id ? &*id : nullptr);
}

std::optional<Person> Library::person(const std::optional<std::string>& id) const {
    return personWith(id ? &*id : nullptr);
}

std::optional<Person> Library::person(const SharedText& id) const {
    return personWith(id ? &*id : nullptr);
}

std::optional<CaptureGroup> Library::groupWith(const std::string* id) const {
    const CaptureGroup* group = id ? state_->group(*id) : nullptr;
    return group ? std::optional<CaptureGroup>(*group) : std::nullopt;
}

std::optional<Person> Library::personWith(const std::string* id) const {
    const Person* person = id ? state_->person(*id) : nullptr;
    return person ? std::optional<Person>(*person) : std::nullopt;
}

template <class Value, class Read>
void Library::readForView(Read read, QObject* context, std::function<void(Value)> done) {
    ++viewReads_;
    // As with the board's reads: the reader's thread ends before the facade goes, so the answer
    // is posted to the facade, and the context is looked at only on the GUI thread.
    reader_->post([this, read = std::move(read), context = QPointer<QObject>(context),
                   done = std::move(done)](const LibraryReader::Connection& store) mutable {
        Value value = read(store);
        QMetaObject::invokeMethod(
            this,
            [this, context = std::move(context), done = std::move(done),
             value = std::move(value)]() mutable {
                --viewReads_;
                if (context)
                    done(std::move(value));
            },
            Qt::QueuedConnection);
    });
}

void Library::readDetail(const std::string& captureID, DetailParts parts, QObject* context,
                         std::function<void(CaptureDetail)> done) {
    readForView<CaptureDetail>(
        [captureID, parts](const LibraryReader::Connection& store) {
            try {
                return CaptureDetail::read(store(), captureID, parts);
            } catch (const std::exception& error) {
                // The reader's connection could not be opened.
                return CaptureDetail::failed(captureID, parts, error.what());
            }
        },
        context, std::move(done));
}

void Library::readImage(const std::string& id, QObject* context,
                        std::function<void(std::optional<CaptureImage>)> done) {
    readForView<std::optional<CaptureImage>>(
        [id](const LibraryReader::Connection& store) -> std::optional<CaptureImage> {
            try {
                return store().image(id);
            } catch (const std::exception&) {
                // The caller shows nothing in its place; asking again tries again.
                return std::nullopt;
            }
        },
        context, std::move(done));
}

void Library::countChangesLostOnSignOut(QObject* context,
                                        std::function<void(std::optional<std::int64_t>)> done) {
    readForView<std::optional<std::int64_t>>(
        [](const LibraryReader::Connection& store) -> std::optional<std::int64_t> {
            try {
                return store().unsentChangeCount();
            } catch (const std::exception&) {
                // The caller goes on without the count.
                return std::nullopt;
            }
        },
        context, std::move(done));
}

void Library::readDeleted(const std::string& captureID, QObject* context,
                          std::function<void(bool)> done) {
    readForView<bool>(
        [captureID](const LibraryReader::Connection& store) {
            try {
                const auto row = store().rawCapture(captureID);
                return !row || row->deletedAt.has_value();
            } catch (const std::exception&) {
                // Unreadable is not deleted: a view keeps showing the capture rather than call a
                // live one gone; the next reload says again.
                return false;
            }
        },
        context, std::move(done));
}

PendingWrite<> Library::add(const Capture& capture, const std::vector<std::string>& tags,
                            const std::vector<CaptureImage>& images,
                            std::function<void()> waiting) {
    return perform(
        [this, capture, tags, images, waiting = std::move(waiting)](CaptureStore& store) {
            if (waiting) {
                try {
                    const auto brief =
                        std::min(std::chrono::milliseconds(addWaitNoticeMs), store.db().lockWait());
                    store.db().transaction(brief, [&] { store.insert(capture, tags, images); });
                    return;
                } catch (const DatabaseError& error) {
                    if (!error.isBusy())
                        throw;
                }
                QMetaObject::invokeMethod(this, waiting, Qt::QueuedConnection);
            }
            store.insert(capture, tags, images);
        });
}

void Library::addScreenshot(const ScreenshotForCapture& screenshot, QObject* context,
                            std::function<void(std::optional<RefusedScreenshot>)> done) {
    assert(QThread::currentThread() == thread());
    ++writesPending_;
    // As with perform(): `this` is alive whenever the answer arrives. The job keeps a refused grab
    // itself, so that one still queued as the app ends is not lost either.
    writer_->submit([this, screenshot, date = now(), write = writeOriginal_,
                     context = QPointer<QObject>(context),
                     done = std::move(done)](const LibraryWriter::Connection& store) mutable {
        auto refused = ScreenshotAdd::add(store, screenshot, date, write);
        QMetaObject::invokeMethod(
            this,
            [this, refused = std::move(refused), context = std::move(context),
             done = std::move(done)]() mutable {
                --writesPending_;
                if (!refused) {
                    markDirty(true);
                    emit localChangeCommitted();
                }
                if (context)
                    done(std::move(refused));
            },
            Qt::QueuedConnection);
    });
}

PendingWrite<> Library::deleteCapture(const std::string& id) {
    return perform([this, id](CaptureStore& store) {
        if (auto capture = store.capture(id)) {
            if (auto file =
                    TavroPaths::resolveInside(TavroPaths::capturesRoot(), capture->imagePath))
                thumbnails_.evict(toQString(file->string()));
            if (capture->thumbPath)
                if (auto file =
                        TavroPaths::resolveInside(TavroPaths::thumbsRoot(), *capture->thumbPath))
                    thumbnails_.evict(toQString(file->string()));
        }
        store.softDelete(id);
    });
}

PendingWrite<bool> Library::deleteImage(const CaptureImage& image) {
    return perform([id = image.id](CaptureStore& store) { return store.deleteImage(id); });
}

PendingWrite<> Library::setStatus(CaptureStatus status, const std::string& captureID) {
    return perform([status, captureID](CaptureStore& store) {
        store.setStatus(captureID, status, localActor);
    });
}

PendingWrite<> Library::assign(const std::optional<std::string>& personID,
                               const std::string& captureID) {
    return perform([personID, captureID](CaptureStore& store) {
        store.assign(captureID, personID, localActor);
    });
}

PendingWrite<> Library::update(const Capture& edited) {
    std::optional<Capture> published = capture(edited.id);
    return perform([edited, published = std::move(published)](CaptureStore& store) {
        // Read and write in one transaction, so nothing another program writes in between is lost.
        store.db().transaction([&] {
            auto current = store.capture(edited.id);
            if (!current)
                return;
            store.update(published ? mergeCaptureEdits(*published, edited, *current) : edited);
        });
    });
}

PendingWrite<std::int64_t> Library::changeNote(std::shared_ptr<NoteBaseline> baseline,
                                               std::string note, const std::string& captureID) {
    return perform([baseline = std::move(baseline), note = std::move(note),
                    captureID](CaptureStore& store) {
        const NoteBaseline::Text base = baseline->get();
        const std::int64_t counter = store.db().transaction([&] {
            auto current = store.capture(captureID);
            // Not a write that went through: the text stays with the one who typed it.
            if (!current)
                throw std::runtime_error("This capture is no longer on this computer.");
            ChangedNote changed = withNoteChange(current->note, {base.text, note});
            if (!changed.dropped.empty())
                keepWhatGaveWay(store, captureID, changed.dropped, base.since);
            if (changed.clash != NoteClash::none)
                store.db().afterCommit([clash = changed.clash, dropped = std::move(changed.dropped),
                                        id = current->shortID()] { logClash(clash, dropped, id); });
            if (changed.text != current->note) {
                current->note = std::move(changed.text);
                store.update(*current);
            }
            return store.changeCounter();
        });
        baseline->set(note, now());
        return counter;
    });
}

PendingWrite<> Library::setTags(const std::vector<std::string>& tags,
                                const std::string& captureID) {
    return perform([tags, captureID](CaptureStore& store) { store.setTags(tags, captureID); });
}

PendingWrite<std::vector<std::string>> Library::changeTags(const TagChange& change,
                                                           const std::string& captureID) {
    return perform(
        [change, captureID](CaptureStore& store) { return store.changeTags(change, captureID); });
}

PendingWrite<> Library::addComment(const std::string& text, const std::string& captureID) {
    Comment comment;
    comment.id = makeUUID();
    comment.captureID = captureID;
    comment.author = std::string(localActor);
    comment.isAgent = false;
    comment.body = text;
    comment.createdAt = now();
    comment.kind = "comment";
    comment.syncState = SyncState::local;
    return perform([comment](CaptureStore& store) { store.addComment(comment); });
}

PendingWrite<CaptureGroup> Library::createGroup(const std::string& name,
                                                const std::string& colorHex,
                                                const std::optional<std::string>& path) {
    CaptureGroup group;
    group.id = makeUUID();
    group.name = name;
    group.colorHex = colorHex;
    group.path = path;
    group.createdAt = group.updatedAt = now();
    group.syncState = SyncState::local;
    group.visibility = GroupVisibility::privateGroup;
    return perform([group](CaptureStore& store) { return store.upsertGroup(group); });
}

PendingWrite<> Library::deleteGroup(const std::string& id) {
    return perform([id](CaptureStore& store) { store.deleteGroup(id); });
}

PendingWrite<> Library::saveAnnotation(const Annotation& annotation, const CaptureImage& image) {
    return perform([this, annotation, image](CaptureStore& store) {
        // Marks for a screenshot no longer on the board have nowhere to go: no file is written.
        AttachmentService::requireOnBoard(store, image);
        AttachmentService::saveAnnotation(annotation, image,
                                          AttachmentService::boardRowWriter(store), &thumbnails_);
    });
}

void Library::keepAtEnd(const UnsavedCapture& capture,
                        const std::map<std::string, QImage>& originals, bool addQueued,
                        std::shared_ptr<void> held) {
    // Kept before the writes begin to wait on another program's lock: the process may be killed
    // meanwhile.
    UnsavedCapture kept = capture;
    std::map<std::string, std::vector<std::uint8_t>> pngs;
    for (const auto& [id, image] : originals) {
        const auto pixels = QtImage::copyFrom(image);
        if (auto png = pixels ? pixels->encodePNG() : std::nullopt)
            pngs.emplace(id, std::move(*png));
    }
    std::optional<std::string> notKept = UnsavedCaptures::keep(kept, pngs);
    if (notKept)
        std::fprintf(stderr,
                     "[tavro] the capture under way could not be kept in %s for the next "
                     "start (%s)\n",
                     UnsavedCaptures::folder().c_str(), notKept->c_str());
    else
        held.reset();
    {
        std::lock_guard lock(endStores_->mutex);
        endStores_->waiting.emplace(kept.capture.id, Unstored{kept, notKept});
    }
    perform([kept = std::move(kept), notKept = std::move(notKept), addQueued,
             held = std::move(held), ends = endStores_](CaptureStore& store) {
        UnsavedCaptures::storeAtEnd(store, kept, notKept, addQueued);
        std::lock_guard lock(ends->mutex);
        ends->waiting.erase(kept.capture.id);
    }).ignoreResult();
}

void Library::storeUnsavedCaptures() {
    ++writesPending_;
    writer_->submit([this](const LibraryWriter::Connection& store) {
        int stored = 0;
        try {
            stored = UnsavedCaptures::storeAll(store());
        } catch (const std::exception& error) {
            std::fprintf(stderr,
                         "[tavro] the captures kept when Tavro last ended stay in %s for the next "
                         "start (%s)\n",
                         UnsavedCaptures::folder().c_str(), error.what());
        }
        // Like any write of the facade's: `this` is alive whenever the answer arrives.
        QMetaObject::invokeMethod(
            this,
            [this, stored] {
                --writesPending_;
                if (stored > 0) {
                    markDirty(true);
                    emit localChangeCommitted();
                }
            },
            Qt::QueuedConnection);
    });
}

bool Library::finishWrites(std::chrono::milliseconds bound) {
    if (writer_->waitForWrites(bound))
        return true;
    // The process goes with these stores still under way.
    std::lock_guard lock(endStores_->mutex);
    for (const auto& [id, unstored] : endStores_->waiting)
        UnsavedCaptures::sayNotStored(
            unstored.capture,
            "its store did not end within " +
                std::to_string(
                    std::chrono::duration_cast<std::chrono::milliseconds>(bound).count()) +
                " ms",
            unstored.notKept);
    return false;
}

void Library::keepScreenshotAtEnd(const ScreenshotForCapture& screenshot) {
    ScreenshotAdd::keepAtEnd(screenshot, now());
}

} // namespace tavro
