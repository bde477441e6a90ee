/*
 * Fakes for the capture flow's overlay, note box, annotation editor, screen grabber, context
 * collector, desktop, timer and permission probe. Each one records what the flow asked of it and
 * lets a test play the user's part. A test first calls the flow and then drives the fakes:
 * FakeOverlay::finish or requestFullScreen answers the overlay's stored callbacks, FakeCompose's
 * save, discard, addScreenshot and annotate fire the stored ComposeCallbacks, and FakeEditor::save
 * sends a write result back. FakeDesktop hands its waits to the FlowTimer in its `timer` pointer,
 * which must be set before the flow waits for windows to leave, so those waits run only when
 * ManualTimer::runAll does.
 */
#pragma once

#include "capture/SelectionOverlay.h"
#include "compose/AnnotationEditorWindowController.h"
#include "compose/ComposeWindowController.h"
#include "desktop/CaptureServices.h"
#include "desktop/ContextCollector.h"
#include "desktop/PermissionProbe.h"
#include "values/CaptureError.h"

#include <QCoreApplication>
#include <QPointer>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavro::test {

// The capture flow's platform services as plain records a test can drive.

class FakeOverlay final : public SelectionOverlay {
public:
    // Each presentation replaces any earlier callbacks and clears the anchor, so a test that wants
    // an anchor sets it after present().
    void present(Completion onComplete, FullScreenRequest onFullScreen) override {
        completion = std::move(onComplete);
        fullScreen = std::move(onFullScreen);
        showing = true;
        anchor = false;
        ++presentations;
    }
    void freeze() override { ++freezes; }
    // With both callbacks cleared, a later finish() or requestFullScreen() after an abandon calls
    // nothing.
    void abandon() override {
        showing = false;
        completion = {};
        fullScreen = {};
    }
    // The completion is moved out before abandon() clears it, so it runs once, after the overlay
    // already reports not showing, and a callback that presents the overlay again is not undone by
    // the clearing.
    void finish(const std::optional<QRectF>& selection) override {
        auto taken = std::move(completion);
        abandon();
        if (taken)
            taken(selection);
    }
    // Same order as finish(): the overlay is gone before the full-screen request runs, and a
    // second call finds nothing to run.
    void requestFullScreen(QPointF point) {
        auto taken = std::move(fullScreen);
        abandon();
        if (taken)
            taken(point);
    }
    bool isShowing() const override { return showing; }
    bool hasAnchor() const override { return anchor; }
    // A frozen overlay answers with its stored screen cut to selection.toRect(), keeping the
    // shot's other fields; a see-through one has nothing frozen to give.
    std::optional<ScreenShot> frozenShot(const QRectF& selection) const override {
        if (!frozen)
            return std::nullopt;
        ScreenShot shot = *frozen;
        shot.image = frozen->image.copy(selection.toRect());
        return shot;
    }

    Completion completion;
    // The screen as a frozen overlay shows it; none for a see-through overlay.
    std::optional<ScreenShot> frozen;
    FullScreenRequest fullScreen;
    bool showing = false;
    bool anchor = false;
    int presentations = 0;
    int freezes = 0;
};

class FakeCompose final : public ComposeWindowController {
public:
    // Copies of the capture and its groups are kept, so a test can read `shown` and `groups` after
    // the flow changes its own.
    void present(const PendingCapture& pending, const std::vector<CaptureGroup>& offered,
                 ComposeCallbacks given) override {
        shown = pending;
        groups = offered;
        callbacks = std::move(given);
        open = true;
        ++presentations;
    }
    void dismiss() override { open = false; }
    bool hasPanel() const override { return open; }
    // The draft is reported only while the box is open, so after save, discard, addScreenshot or
    // annotate the flow sees none.
    std::optional<ComposeDraft> openDraft() const override {
        return open ? std::optional(typed) : std::nullopt;
    }

    // The user edits the note.
    void type(const std::string& note) {
        // The typed note is stored before the callback runs, so a flow that reads openDraft() from
        // onNoteEdited sees the new note.
        typed.note = note;
        callbacks.onNoteEdited(note);
    }
    // The box closes itself before each of these callbacks, as the real one does.
    void save(const std::string& note, std::vector<std::string> tags = {}) {
        open = false;
        // Every save passes normal priority and nullopt for the third value; only the note and
        // tags come from the test.
        callbacks.onSave(note, CapturePriority::normal, std::nullopt, tags);
    }
    void discard() {
        open = false;
        callbacks.onDiscard();
    }
    void addScreenshot(const ComposeDraft& draft) {
        open = false;
        callbacks.onAddScreenshot(draft);
    }
    void annotate(size_t index, const ComposeDraft& draft) {
        open = false;
        // at() throws std::out_of_range when index is past the images of the capture last
        // presented.
        callbacks.onAnnotate(shown.images.at(index), draft);
    }

    PendingCapture shown;
    std::vector<CaptureGroup> groups;
    ComposeCallbacks callbacks;
    // What the open box holds as typed.
    ComposeDraft typed;
    bool open = false;
    int presentations = 0;
};

class FakeEditor final : public AnnotationEditorWindowController {
public:
    // The handlers of the latest presentation replace earlier ones.
    void present(const CaptureImage& image, SaveHandler save, EndHandler end) override {
        shown = image;
        onSave = std::move(save);
        onEnd = std::move(end);
        open = true;
    }
    bool hasWindow() const override { return open; }
    // onEnd runs only when a presentation gave one.
    void cancel() {
        open = false;
        if (onEnd)
            onEnd();
    }
    // Saves as the real editor does: it closes only once the marks are stored, and otherwise
    // keeps the reason.
    void save(const Annotation& annotation) {
        // onSave is called without a check, so present() must have run first; a failed write
        // leaves the editor open with its reason in `failure`.
        onSave(annotation, [this](const WriteResult<>& result) {
            if (result)
                open = false;
            else
                failure = result.error();
        });
    }

    CaptureImage shown;
    SaveHandler onSave;
    EndHandler onEnd;
    bool open = false;
    std::string failure;
};

class FakeGrabber final : public ScreenGrabber {
public:
    // The image takes the rect's size rounded to whole pixels: QRectF(100, 100, 300, 200) gives a
    // 300x200 image.
    ScreenShot captureRegion(const QRectF& rect) override {
        regions.push_back(rect);
        return next(rect.size().toSize());
    }
    // The point is ignored; every display capture is 320x200.
    ScreenShot captureDisplay(const QPointF&) override { return next(QSize(320, 200)); }

    ScreenShot next(QSize size) {
        // While `failure` is set, every capture throws it before any image is made.
        if (failure)
            throw *failure;
        ScreenShot shot;
        // With nullImage set, shot.image stays a null QImage.
        if (!nullImage) {
            shot.image = QImage(size, QImage::Format_RGB32);
            shot.image.fill(Qt::darkGreen);
        }
        shot.displayName = "screen-1";
        shot.scale = 2;
        return shot;
    }

    std::vector<QRectF> regions;
    std::optional<CaptureError> failure;
    bool nullImage = false; // encodes to nothing, so writing it fails
};

class FakeContext final : public ContextCollector {
public:
    CaptureContext snapshot(bool) override {
        // Numbering the app name per call ("Editor 1", then "Editor 2") lets a test tell which
        // snapshot a capture got.
        ++snapshots;
        CaptureContext context;
        context.appName = "Editor " + std::to_string(snapshots);
        context.appBundleID = "editor";
        context.windowTitle = "main.cpp";
        context.displayName = "screen-0";
        return context;
    }
    int snapshots = 0;
};

class FakeDesktop final : public FlowDesktop {
public:
    std::optional<ForegroundWindow> frontmostWindow() override { return front; }
    void activate(const ForegroundWindow& window) override { activations.push_back(window); }
    void returnFocus(const ForegroundWindow& window) override { focusReturns.push_back(window); }
    void beforeWindowsLeave(const std::vector<std::uint32_t>&) override {}
    // The hidden windows take the whole time to leave.
    void afterWindowsLeave(const std::vector<std::uint32_t>& windows, int timeoutMs,
                           QObject* context, std::function<void()> action) override {
        waitedFor.push_back(windows);
        // `timer` must point to a live FlowTimer by now; the action waits for the full timeout.
        timer->after(timeoutMs, context, std::move(action));
    }
    QPointF pointerPosition() override { return {10, 10}; }
    void playCaptureSound() override { ++sounds; }
    void copyPNGToClipboard(const QByteArray&) override { ++clipboardCopies; }
    // Each alert runs `whileAlertIsUp`, which stands in for what happens while it is up.
    bool showCaptureFailure(const std::string& message, bool) override {
        captureFailures.push_back(message);
        if (whileAlertIsUp)
            whileAlertIsUp();
        // Always false, whatever the flow passed.
        return false;
    }
    void showSaveFailure(const std::string& message, bool kept) override {
        saveFailures.push_back(message);
        keptOnSaveFailure.push_back(kept);
        if (whileAlertIsUp)
            whileAlertIsUp();
    }
    void showSaveWaiting(bool waiting) override {
        saveWaiting = waiting;
        // saveWaitings counts only the times the notice went up, not the times it came down.
        saveWaitings += waiting ? 1 : 0;
    }
    // Answers with the next of `refusalChoices` (none left: later, or let go when not kept).
    RefusalChoice showAddFailure(const std::string& message, bool kept) override {
        addFailures.push_back({message, kept});
        if (whileAlertIsUp)
            whileAlertIsUp();
        if (refusalChoices.empty())
            return kept ? RefusalChoice::later : RefusalChoice::letGo;
        const RefusalChoice choice = refusalChoices.front();
        refusalChoices.pop_front();
        return choice;
    }
    void hideOtherApplications() override { ++othersHidden; }
    bool compositorRunning() override { return composited; }
    void stickOnEveryDesktop(std::uint32_t window) override { stuck.push_back(window); }

    std::optional<ForegroundWindow> front = ForegroundWindow{42, 4242};
    std::vector<ForegroundWindow> activations;
    std::vector<ForegroundWindow> focusReturns;
    std::vector<std::vector<std::uint32_t>> waitedFor;
    FlowTimer* timer = nullptr;
    int sounds = 0;
    int clipboardCopies = 0;
    std::vector<std::string> captureFailures;
    std::vector<std::string> saveFailures;
    std::vector<bool> keptOnSaveFailure; // what each of them said of the note and screenshots
    bool saveWaiting = false;            // the notice of a save that waits is up
    int saveWaitings = 0;
    struct AddFailure {
        std::string message;
        bool kept;
    };
    std::vector<AddFailure> addFailures;
    std::deque<RefusalChoice> refusalChoices;
    std::function<void()> whileAlertIsUp;
    int othersHidden = 0;
    bool composited = false;
    std::vector<std::uint32_t> stuck;
};

// Delays that run when the test says so, in the order they were asked for.
class ManualTimer final : public FlowTimer {
public:
    // The delay is kept for nextDelay() only; entries run in the order they were asked for,
    // whatever their ms.
    void after(int ms, QObject* context, std::function<void()> action) override {
        queue.push_back({ms, context, std::move(action)});
    }
    // Runs everything due, including what the actions themselves schedule.
    void runAll() {
        while (!queue.empty()) {
            Entry entry = std::move(queue.front());
            queue.pop_front();
            // The QPointer becomes null once the context object is destroyed, so an action whose
            // context is gone is dropped without running.
            if (entry.context)
                entry.action();
        }
    }
    std::optional<int> nextDelay() const {
        // Reports the delay of the oldest entry, the one runAll() would run first.
        return queue.empty() ? std::nullopt : std::optional<int>(queue.front().ms);
    }

    struct Entry {
        int ms;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    std::deque<Entry> queue;
};

class FakeProbe final : public PermissionProbe {
public:
    bool screenRecordingGranted() const override { return screenRecording; }
    // Accessibility is always trusted; only screen recording can be refused, and a request answers
    // the same as the current grant.
    bool accessibilityTrusted() const override { return true; }
    bool requestScreenRecording() override { return screenRecording; }
    void requestAccessibility() override {}
    void openSettingsPane(PermissionPane) override {}
    bool screenRecording = true;
};

} // namespace tavro::test
