#include "capture/CaptureController.h"

#include "capture/SelectionOverlay.h"
#include "compose/ComposeState.h"
#include "desktop/ContextCollector.h"
#include "desktop/PermissionsService.h"
#include "library/FailureText.h"
#include "library/Library.h"
#include "model/Uuid.h"
#include "values/AppActions.h"
#include "values/CaptureError.h"
#include "values/GroupPalette.h"
#include "values/Preferences.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

namespace tavro {

namespace {

// Shown in the editor when the pending screenshot's marked copy could not be written.
// Answered to a write that arrives after its capture was saved or discarded.
constexpr std::string_view captureEnded = "The capture has already ended.";
constexpr std::string_view markFailure = "The marked copy of the screenshot could not be written.";

} // namespace

CaptureController::CaptureController(Library& library, Preferences& preferences,
                                     PermissionsService& permissions, AppActions& actions,
                                     Services services, QObject* parent)
    : QObject(parent)
    , library_(library)
    , preferences_(preferences)
    , permissions_(permissions)
    , actions_(actions)
    , services_(services)
    , windows_(services.desktop, services.timer)
    , files_(&library.thumbnails()) {}

bool CaptureController::request(const FlowRequest& request) {
    if (ending_)
        return false;
    if (holdsRequests()) {
        held_ = request;
        return true;
    }
    switch (request.kind) {
    case FlowRequest::Kind::region:
        if (services_.overlay.isShowing() && !services_.overlay.hasAnchor()) {
            secondPressDuringOverlay();
            return true;
        }
        return beginRegion(Intent::newCapture());
    case FlowRequest::Kind::fullScreen:
        if (request.awaitSecondPress && state_ == FlowState::awaitingSecondPress) {
            setState(FlowState::secondPressHeard);
            return true;
        }
        return beginFullScreen(request.awaitSecondPress);
    case FlowRequest::Kind::note:
        return beginNote();
    case FlowRequest::Kind::addScreenshotTo:
        return beginRegion(Intent::appendToStored(request.captureID));
    }
    return false;
}

bool CaptureController::holdsRequests() const {
    return state_ == FlowState::saving || waitingForFiles_ || alertsUp_ > 0 ||
           std::any_of(unadded_.begin(), unadded_.end(), [](const auto& entry) {
               return entry.second.retried && !entry.second.answered;
           });
}

template <typename Show> auto CaptureController::underAlert(Show show) {
    struct Up {
        int& count;
        ~Up() { --count; }
    } up{++alertsUp_};
    return show();
}

void CaptureController::setState(FlowState state) {
    const bool wasCapturing = isCapturing();
    state_ = state;
    if (isCapturing() != wasCapturing)
        emit capturingChanged(isCapturing());
}

bool CaptureController::ensureScreenRecording() {
    permissions_.refresh();
    if (permissions_.hasScreenRecording())
        return true;
    if (onNeedsScreenRecording)
        onNeedsScreenRecording();
    return false;
}

bool CaptureController::passesGuards(const Intent& intent) {
    // While a capture is being stored, or waits for its files, its draft and files are still
    // the flow's.
    if (isCapturing() || state_ == FlowState::saving || waitingForFiles_)
        return false;
    if (intent.kind == Intent::Kind::newCapture && services_.compose.hasPanel())
        return false;
    if (services_.editor.hasWindow())
        return false;
    return ensureScreenRecording();
}

CaptureContext CaptureController::contextForFlow() {
    if (intent_.kind == Intent::Kind::appendToPending && pending_)
        return pending_->context;
    return services_.context.snapshot(preferences_.flag(PreferenceKey::captureURLs));
}

void CaptureController::beginFlow() {
    windows_.begin();
}

void CaptureController::endFlow(bool giveFocusBack) {
    if (state_ == FlowState::idle && !windows_.active())
        return;
    setState(FlowState::idle);
    pending_.reset();
    unwritten_.clear();
    flowContext_.reset();
    windows_.end(giveFocusBack, this);
}

void CaptureController::endStep() {
    if (!pending_) {
        endFlow();
        return;
    }
    flowContext_ = pending_->context;
    setState(FlowState::composing);
}

bool CaptureController::beginRegion(const Intent& intent) {
    if (!passesGuards(intent))
        return false;
    intent_ = intent;
    const bool flowWasActive = windows_.active();
    setState(FlowState::selecting);
    flowContext_ = contextForFlow();
    const CaptureContext context = *flowContext_;
    beginFlow();
    overlayFront_ = flowWasActive ? services_.desktop.frontmostWindow() : windows_.previous();
    presentOverlay(context);
    // Without a compositor the overlay freezes the screen as it is: it waits for the window
    // manager to take away the frames of the windows just hidden (the app's own, or the note box
    // as it closes for another screenshot) and for what lay under them to be drawn again, or
    // they would show as holes. It takes input meanwhile.
    const auto leaving = flowWasActive ? FlowWindows::closedPanels() : windows_.hiddenIds();
    if (leaving.empty()) {
        services_.overlay.freeze();
        return true;
    }
    QPointer<CaptureController> self(this);
    const int presentation = ++overlayPresentations_;
    services_.desktop.afterWindowsLeave(leaving, screenSettleMs, this, [self, presentation] {
        if (self && self->state_ == FlowState::selecting &&
            self->overlayPresentations_ == presentation)
            self->services_.overlay.freeze();
    });
    return true;
}

void CaptureController::presentOverlay(const CaptureContext& context) {
    QPointer<CaptureController> self(this);
    services_.overlay.present(
        [self, context](const std::optional<QRectF>& selection) {
            if (!self)
                return;
            if (selection)
                self->capture(CaptureMode::region, selection, QPointF(0, 0), context, false);
            else
                self->overlayCancelled();
        },
        [self, context](const QPointF& point) {
            if (self)
                self->capture(CaptureMode::fullscreen, std::nullopt, point, context, false);
        });
}

void CaptureController::overlayCancelled() {
    switch (intent_.kind) {
    case Intent::Kind::appendToPending:
        if (pending_)
            presentCompose();
        else
            endFlow();
        break;
    case Intent::Kind::appendToStored:
        // The note box keeps its flow; the window the request came from gets the keyboard back.
        if (pending_ && overlayFront_)
            services_.desktop.returnFocus(*overlayFront_);
        endStep();
        break;
    case Intent::Kind::newCapture:
        endFlow();
        break;
    }
}

bool CaptureController::beginFullScreen(bool awaitSecondPress) {
    const Intent intent = Intent::newCapture();
    if (!passesGuards(intent))
        return false;
    intent_ = intent;
    setState(FlowState::grabbing);
    flowContext_ = contextForFlow();
    const CaptureContext context = *flowContext_;
    const QPointF point = services_.desktop.pointerPosition();
    beginFlow();
    capture(CaptureMode::fullscreen, std::nullopt, point, context, awaitSecondPress);
    return true;
}

bool CaptureController::beginNote() {
    if (isCapturing() || state_ == FlowState::saving || waitingForFiles_ ||
        services_.compose.hasPanel() || services_.editor.hasWindow())
        return false;
    intent_ = Intent::newCapture();
    flowContext_ = services_.context.snapshot(preferences_.flag(PreferenceKey::captureURLs));
    beginFlow();
    presentTextOnly(*flowContext_);
    return true;
}

void CaptureController::secondPressDuringOverlay() {
    if (intent_.kind != Intent::Kind::newCapture) {
        services_.overlay.finish(std::nullopt);
        return;
    }
    services_.overlay.abandon();
    presentTextOnly(
        flowContext_ ? *flowContext_
                     : services_.context.snapshot(preferences_.flag(PreferenceKey::captureURLs)));
}

void CaptureController::presentTextOnly(const CaptureContext& context) {
    PendingCapture pending;
    pending.id = makeUUID();
    pending.context = context;
    pending.mode = CaptureMode::text;
    pending.capturedAt = now();
    pending_ = std::move(pending);
    files_.holdRoom(pending_->id);
    presentCompose();
}

void CaptureController::capture(CaptureMode mode, const std::optional<QRectF>& rect,
                                const QPointF& point, const CaptureContext& context,
                                bool awaitSecondPress) {
    if (mode == CaptureMode::region && !rect) {
        endStep();
        return;
    }
    setState(FlowState::grabbing);
    if (mode == CaptureMode::region) {
        std::optional<ScreenShot> frozen;
        try {
            frozen = services_.overlay.frozenShot(*rect);
        } catch (const std::exception& error) {
            fail(error);
            return;
        }
        if (frozen) {
            file(*frozen, mode, context);
            return;
        }
    }
    const int delay = mode == CaptureMode::fullscreen ? fullScreenDelayMs : regionDelayMs;
    services_.timer.after(delay, this, [this, mode, rect, point, context, awaitSecondPress] {
        grab(mode, rect, point, context, awaitSecondPress);
    });
}

void CaptureController::grab(CaptureMode mode, const std::optional<QRectF>& rect,
                             const QPointF& point, const CaptureContext& context,
                             bool awaitSecondPress) {
    ScreenShot shot;
    try {
        shot = mode == CaptureMode::fullscreen ? services_.grabber.captureDisplay(point)
                                               : services_.grabber.captureRegion(*rect);
    } catch (const std::exception& error) {
        // fail() tells the user and ends the step.
        fail(error);
        return;
    }
    if (awaitSecondPress && intent_.kind == Intent::Kind::newCapture) {
        setState(FlowState::awaitingSecondPress);
        services_.timer.after(secondPressWindowMs, this, [this, shot, mode, context] {
            if (state_ == FlowState::secondPressHeard)
                presentTextOnly(context);
            else
                file(shot, mode, context);
        });
        return;
    }
    file(shot, mode, context);
}

void CaptureController::file(const ScreenShot& shot, CaptureMode mode,
                             const CaptureContext& context) {
    try {
        switch (intent_.kind) {
        case Intent::Kind::appendToStored:
            addToStored({makeUUID(), shot.image, intent_.captureID, mode});
            endStep();
            break;
        case Intent::Kind::appendToPending:
            if (!pending_) {
                endFlow();
                break;
            }
            pending_->images.push_back(startWriting(pending_->id, shot.image, false));
            if (pending_->mode == CaptureMode::text) {
                pending_->mode = mode;
                pending_->context.displayName = shot.displayName;
                pending_->context.displayScale = shot.scale;
            }
            presentCompose();
            break;
        case Intent::Kind::newCapture: {
            CaptureContext where = context;
            where.displayName = shot.displayName;
            where.displayScale = shot.scale;
            if (preferences_.flag(PreferenceKey::playCaptureSound))
                services_.desktop.playCaptureSound();
            PendingCapture pending;
            pending.id = makeUUID();
            pending.images.push_back(startWriting(
                pending.id, shot.image, preferences_.flag(PreferenceKey::copyToClipboard)));
            pending.context = where;
            pending.mode = mode;
            pending.capturedAt = now();
            pending_ = std::move(pending);
            files_.holdRoom(pending_->id);
            presentCompose();
            break;
        }
        }
    } catch (const std::exception& error) {
        // fail() tells the user and ends the step.
        fail(error);
    }
}

void CaptureController::addToStored(const ScreenshotForCapture& screenshot, bool retried) {
    unadded_[screenshot.id] = {screenshot, false, false, retried};
    library_.addScreenshot(screenshot, this,
                           [this, id = screenshot.id](std::optional<RefusedScreenshot> refused) {
                               addedToStored(id, refused);
                           });
}

void CaptureController::addedToStored(const std::string& id,
                                      const std::optional<RefusedScreenshot>& refused) {
    auto it = unadded_.find(id);
    if (it == unadded_.end())
        return;
    using Grab = RefusedScreenshot::Grab;
    if (!refused || refused->grab == Grab::captureGone) {
        unadded_.erase(it);
        if (refused)
            underAlert([&] { return services_.desktop.showCaptureFailure(refused->why, false); });
        runHeldRequest();
        return;
    }
    it->second.answered = true;
    it->second.kept = refused->grab == Grab::kept;
    if (ending_)
        return;
    const Unadded refusal = it->second;
    using Choice = FlowDesktop::RefusalChoice;
    const Choice choice =
        underAlert([&] { return services_.desktop.showAddFailure(refused->why, refusal.kept); });
    // The alert ran an event loop of its own: the app may be ending by now, and then the
    // screenshot stays for keepForEnd().
    if (ending_ || choice == Choice::none) {
        runHeldRequest();
        return;
    }
    unadded_.erase(id);
    // What was asked meanwhile waits for this answer too: it may bring the alert back.
    if (choice == Choice::tryAgain) {
        addToStored(refusal.screenshot, true);
        return;
    }
    if (choice == Choice::letGo)
        std::fprintf(stderr,
                     "[tavro] a screenshot for the capture %s that could not be added nor kept "
                     "is let go, as the user chose\n",
                     refusal.screenshot.captureID.c_str());
    runHeldRequest();
}

PendingImage CaptureController::startWriting(const std::string& captureID, const QImage& image,
                                             bool copyToClipboard) {
    if (image.isNull())
        throw CaptureError::writeFailed("PNG encoding failed");
    QPointer<CaptureController> self(this);
    return files_.write(captureID, image, now(),
                        [self, captureID, copyToClipboard](const PendingFiles::Answer& answer) {
                            if (self)
                                self->filesWritten(captureID, answer, copyToClipboard);
                        });
}

void CaptureController::filesWritten(const std::string& captureID,
                                     const PendingFiles::Answer& answer, bool copyToClipboard) {
    // The copy reuses the PNG just written, even when the capture is gone by now.
    if (copyToClipboard && !answer.png.isEmpty())
        services_.desktop.copyPNGToClipboard(answer.png);
    if (!pending_ || pending_->id != captureID)
        return;
    auto& images = pending_->images;
    auto it = std::find_if(images.begin(), images.end(),
                           [&](const PendingImage& image) { return image.id == answer.imageID; });
    if (it == images.end())
        return;
    if (answer.image) {
        *it = *answer.image;
        unwritten_.erase(answer.imageID);
    } else if (!answer.error.empty()) {
        // The grab stays in the capture: the user hears why on saving, which writes it again.
        unwritten_[answer.imageID] = answer.error;
    }
}

void CaptureController::takeUpChangedFiles() {
    for (const PendingImage& image : pending_->images) {
        if (unwritten_.count(image.id))
            continue;
        const auto state = files_.check(pending_->id, image);
        if (state == PendingFiles::FileState::intact)
            continue;
        const std::string file = image.annotatedPath.value_or(image.written.relativePath);
        if (state == PendingFiles::FileState::replaced) {
            std::fprintf(stderr,
                         "[tavro] a file of the screenshot %s of the capture being saved was "
                         "replaced by another program; the capture takes the file now there\n",
                         file.c_str());
            continue;
        }
        std::fprintf(stderr,
                     "[tavro] a file of the screenshot %s of the capture being saved was removed "
                     "by another program; it is written again from the screenshot in memory\n",
                     file.c_str());
        unwritten_[image.id] = "A file of the screenshot " + file + " was removed.";
    }
}

void CaptureController::rewriteUnwritten() {
    QPointer<CaptureController> self(this);
    const std::string captureID = pending_->id;
    const Seconds date = now();
    for (const PendingImage& image : pending_->images)
        if (unwritten_.count(image.id))
            files_.retry(
                captureID, image, date,
                [self, captureID, marks = image.annotation](const PendingFiles::Answer& answer) {
                    if (!self)
                        return;
                    self->filesWritten(captureID, answer, false);
                    // A screenshot whose files went keeps its marks.
                    if (answer.image && !marks.isEmpty())
                        self->files_.mark(captureID, *answer.image, marks,
                                          [self, captureID](const PendingFiles::Answer& marked) {
                                              if (self)
                                                  self->filesWritten(captureID, marked, false);
                                          });
                });
}

std::string CaptureController::firstWriteFailure() const {
    for (const PendingImage& image : pending_->images)
        if (auto it = unwritten_.find(image.id); it != unwritten_.end())
            return it->second;
    return {};
}

bool CaptureController::keptAtEnd() const {
    std::vector<std::string> unwritten;
    for (const auto& [id, why] : unwritten_)
        unwritten.push_back(id);
    return files_.roomHeld(pending_->id, pending_->draft.note, unwritten);
}

void CaptureController::afterFiles(std::function<void()> step) {
    if (!files_.busy()) {
        step();
        return;
    }
    waitingForFiles_ = true;
    QPointer<CaptureController> self(this);
    const std::string captureID = pending_ ? pending_->id : std::string();
    files_.afterPendingJobs([self, captureID, step = std::move(step)] {
        if (!self)
            return;
        self->waitingForFiles_ = false;
        if (!self->ending_ && self->pending_ && self->pending_->id == captureID)
            step();
    });
}

void CaptureController::fail(const std::exception& error) {
    const auto* captureError = dynamic_cast<const CaptureError*>(&error);
    const bool denied =
        captureError && captureError->code() == CaptureError::Code::permissionDenied;
    // A screenshot for a capture in the note box fails alone: the capture and its files stay.
    const bool keepsPending = pending_ && (intent_.kind == Intent::Kind::appendToPending ||
                                           intent_.kind == Intent::Kind::appendToStored);
    if (keepsPending)
        endStep();
    else
        endFlow();
    if (underAlert([&] {
            return services_.desktop.showCaptureFailure(userFacingFailure(error.what()), denied);
        }))
        permissions_.openScreenRecordingSettings();
    if (keepsPending && intent_.kind == Intent::Kind::appendToPending && pending_)
        presentCompose();
    runHeldRequest();
}

void CaptureController::presentCompose() {
    // An alert that ends with the app returns into the flow, which has handed its capture on.
    if (!pending_ || ending_)
        return;
    // Right at start-up the note box waits for the first board, whose groups it offers.
    if (!library_.firstReadEnded()) {
        if (!std::exchange(waitingForBoard_, true))
            library_.whenFirstReadEnds(this, [this] {
                waitingForBoard_ = false;
                if (!ending_)
                    presentCompose();
            });
        return;
    }
    setState(FlowState::composing);
    QPointer<CaptureController> self(this);
    ComposeCallbacks callbacks;
    callbacks.onSave = [self](const std::string& note, CapturePriority priority,
                              const std::optional<std::string>& groupID,
                              const std::vector<std::string>& tags) {
        if (self)
            self->save({note, priority, groupID, tags});
    };
    callbacks.onDiscard = [self] {
        if (!self)
            return;
        if (self->pending_)
            self->files_.discard(self->pending_->id);
        self->endFlow();
        self->runHeldRequest();
    };
    callbacks.onNoteEdited = [self](const std::string& note) {
        // What the app's end keeps of the capture grows with its note.
        if (self && self->pending_)
            self->files_.holdRoom(self->pending_->id, note);
    };
    callbacks.onAddScreenshot = [self](const ComposeDraft& draft) {
        if (!self || !self->pending_)
            return;
        self->pending_->draft = draft;
        // A refused screenshot must not strand the capture: its note box comes back.
        if (!self->beginRegion(Intent::appendToPending()))
            self->presentCompose();
    };
    callbacks.onAnnotate = [self](const PendingImage& image, const ComposeDraft& draft) {
        if (!self || !self->pending_)
            return;
        self->pending_->draft = draft;
        self->annotatePending(image.id);
    };
    callbacks.onCreateGroup = [self](const std::string& name,
                                     ComposeCallbacks::GroupAnswer answer) {
        if (!self) {
            answer(WriteResult<CaptureGroup>::failure(std::string(captureEnded)));
            return;
        }
        self->createGroup(name, std::move(answer));
    };
    services_.compose.present(*pending_, library_.groups(), std::move(callbacks));
}

void CaptureController::save(const CaptureRecord::Entry& entry, bool retried) {
    if (!pending_)
        return;
    if (files_.busy()) {
        // Kept with the capture too, should the app end before the files are written.
        pending_->draft = CaptureRecord::withEntry(pending_->draft, entry);
        afterFiles([this, entry, retried] { save(entry, retried); });
        return;
    }
    takeUpChangedFiles();
    if (!unwritten_.empty()) {
        pending_->draft = CaptureRecord::withEntry(pending_->draft, entry);
        // What stood in the way may be gone by now (space freed, the folder put right).
        if (!retried) {
            rewriteUnwritten();
            afterFiles([this, entry] { save(entry, true); });
            return;
        }
        underAlert([&] { services_.desktop.showSaveFailure(firstWriteFailure(), keptAtEnd()); });
        presentCompose();
        return;
    }
    const Seconds time = now();
    const Capture capture = CaptureRecord::capture(*pending_, entry, time);
    const auto rows = CaptureRecord::screenshots(*pending_, time);
    // The pending capture, with its draft and files, stays until the capture has committed.
    setState(FlowState::saving);
    saving_ = UnsavedCapture{capture, entry.tags, rows, {}};
    QPointer<CaptureController> self(this);
    const auto waiting = [self, id = capture.id] {
        if (self && !self->ending_ && self->saving_ && self->saving_->capture.id == id)
            self->services_.desktop.showSaveWaiting(true);
    };
    library_.add(capture, entry.tags, rows, waiting)
        .then(this, [this, entry](const WriteResult<>& added) { saved(entry, added); });
}

void CaptureController::saved(const CaptureRecord::Entry& entry, const WriteResult<>& added) {
    services_.desktop.showSaveWaiting(false);
    // An ending has the capture kept already; the flow takes no further step.
    if (!pending_ || state_ != FlowState::saving || ending_)
        return;
    saving_.reset();
    if (!added) {
        // Nothing is lost: the files stay and the note box comes back with what was typed, kept
        // as the box's draft while the alert is up should the app end meanwhile. What was asked
        // meanwhile waits on for the box to be saved or discarded.
        pending_->draft = CaptureRecord::withEntry(pending_->draft, entry);
        underAlert([&] {
            services_.desktop.showSaveFailure(userFacingFailure(added.error()), keptAtEnd());
        });
        presentCompose();
        return;
    }
    files_.keep(pending_->id);
    const bool showBoard = preferences_.flag(PreferenceKey::openDashboardAfterSave);
    // With the board to show, it takes the focus instead of the app the capture began in; the
    // windows hidden for the capture come back all the same.
    endFlow(!showBoard);
    // Once the flow's own turn is over.
    if (showBoard)
        QTimer::singleShot(0, this, [this] { actions_.openDashboard(); });
    runHeldRequest();
}

void CaptureController::runHeldRequest() {
    if (!held_ || holdsRequests() || pending_)
        return;
    request(*std::exchange(held_, std::nullopt));
}

void CaptureController::keepForEnd() {
    if (std::exchange(ending_, true))
        return;
    // One the library has not answered for yet, it keeps itself should it refuse it.
    for (const auto& [id, unadded] : unadded_)
        if (unadded.answered && !unadded.kept)
            library_.keepScreenshotAtEnd(unadded.screenshot);
    if (!pending_)
        return;
    // Its add waits in the writer's queue, perhaps on another program's lock. Once the library
    // has refused it, the capture is the note box's again, with what was typed as its draft.
    if (state_ == FlowState::saving && saving_) {
        library_.keepAtEnd(*saving_, {}, true, files_.holdFilesBeyond(pending_->id));
        return;
    }
    if (auto typed = services_.compose.openDraft())
        pending_->draft = *typed;
    // The rows name the screenshots' files: they are written, and their answers taken in, first.
    files_.waitForJobs();
    QCoreApplication::sendPostedEvents(&files_, QEvent::MetaCall);
    if (!pending_)
        return;
    ComposeState box(*pending_, library_.groups());
    box.restoreDraft(preferences_.defaultGroupID());
    const ComposeState::SaveArguments typed = box.saveArguments();
    if (pending_->images.empty() && typed.note.empty() && typed.tags.empty()) {
        files_.discard(pending_->id);
        return;
    }
    const CaptureRecord::Entry entry{typed.note, typed.priority, typed.groupID, typed.tags};
    const Seconds time = now();
    UnsavedCapture capture{CaptureRecord::capture(*pending_, entry, time),
                           entry.tags,
                           CaptureRecord::screenshots(*pending_, time),
                           {}};
    // A screenshot the captures folder refused is kept from memory beside the capture.
    std::map<std::string, QImage> originals;
    for (const PendingImage& image : pending_->images)
        if (unwritten_.count(image.id)) {
            capture.keptOriginals.push_back(image.id);
            originals.emplace(image.id, image.image);
        }
    // Not through setState(): nothing that listens may act on a flow that is ending.
    state_ = FlowState::saving;
    library_.keepAtEnd(capture, originals, false, files_.holdFilesBeyond(pending_->id));
    files_.keep(pending_->id);
}

void CaptureController::annotatePending(const std::string& imageID, bool retried) {
    // The editor opens the screenshot's file.
    if (files_.busy()) {
        afterFiles([this, imageID, retried] { annotatePending(imageID, retried); });
        return;
    }
    auto& images = pending_->images;
    auto it = std::find_if(images.begin(), images.end(),
                           [&](const PendingImage& image) { return image.id == imageID; });
    if (it == images.end()) {
        presentCompose();
        return;
    }
    if (auto unwritten = unwritten_.find(imageID); unwritten != unwritten_.end()) {
        if (!retried) {
            rewriteUnwritten();
            afterFiles([this, imageID] { annotatePending(imageID, true); });
            return;
        }
        underAlert([&] { services_.desktop.showSaveFailure(unwritten->second, keptAtEnd()); });
        presentCompose();
        return;
    }
    setState(FlowState::annotating);
    QPointer<CaptureController> self(this);
    services_.editor.present(
        CaptureRecord::transientRow(*it, pending_->id, true, now()),
        [self, imageID](const Annotation& annotation,
                        AnnotationEditorWindowController::SaveAnswer answer) {
            if (self)
                self->applyPendingAnnotation(annotation, imageID, std::move(answer));
        },
        [self] {
            // Cancelled, closed, or the screenshot could not be opened: back to the note box.
            if (self)
                self->presentCompose();
        });
}

void CaptureController::applyPendingAnnotation(
    const Annotation& annotation, const std::string& imageID,
    const AnnotationEditorWindowController::SaveAnswer& answer) {
    if (!pending_) {
        answer(WriteResult<>::failure(std::string(captureEnded)));
        return;
    }
    auto& images = pending_->images;
    auto it = std::find_if(images.begin(), images.end(),
                           [&](const PendingImage& image) { return image.id == imageID; });
    if (it == images.end()) {
        answer(WriteResult<>::success());
        presentCompose();
        return;
    }
    // The editor stays open until the files are written. On failure it keeps the marks and the
    // screenshot keeps its earlier ones, with its files.
    QPointer<CaptureController> self(this);
    auto apply = [self, captureID = pending_->id, answer](const PendingFiles::Answer& written) {
        if (!self || !self->pending_ || self->pending_->id != captureID) {
            answer(WriteResult<>::failure(std::string(captureEnded)));
            return;
        }
        if (!written.image) {
            answer(WriteResult<>::failure(std::string(markFailure)));
            return;
        }
        for (PendingImage& image : self->pending_->images)
            if (image.id == written.imageID)
                image = *written.image;
        answer(WriteResult<>::success());
        // Unless the editor was closed meanwhile and the note box is back already.
        if (self->state_ == FlowState::annotating)
            self->presentCompose();
    };
    if (annotation.isEmpty())
        files_.unmark(pending_->id, *it, std::move(apply));
    else
        files_.mark(pending_->id, *it, annotation, std::move(apply));
}

void CaptureController::createGroup(const std::string& name, ComposeCallbacks::GroupAnswer answer) {
    const auto& colors = GroupPalette::colors;
    const std::string color(colors[QRandomGenerator::global()->bounded(int(colors.size()))]);
    library_.createGroup(name, color).then(this, std::move(answer));
}

} // namespace tavro
