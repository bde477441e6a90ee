/*
 * Runs the mark-up editor in its own top-level window for one screenshot at a time. The controller
 * decodes the screenshot's original on its thread pool, then opens a MarkupEditorWindow around a
 * MarkupEditorView whose callbacks lead back to it. A presentation counter and the window_ pointer
 * mark the current editor: a decode or a callback that belongs to a dismissed or replaced editor
 * is dropped. The window tells apart a user's close, which becomes a cancel reported through
 * onEnd, from the controller's own quiet close, which reports nothing.
 */
#include "compose/MarkupEditorWindow.h"

#include "compose/MarkupEditorView.h"
#include "compose/MarkupTexts.h"
#include "desktop/PlacedWindow.h"
#include "model/Image.h"
#include "model/Paths.h"
#include "values/Preferences.h"
#include "values/Utf8.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace tavro {

// The window has no parent, so it is a separate top-level window.
MarkupEditorWindow::MarkupEditorWindow(MarkupEditorView* view)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowMaximizeButtonHint)
    , view_(view) {
    setWindowTitle(toQString(MarkupTexts::windowTitle));
    setAccessibleName(windowTitle());
    // Deletion is done with deleteLater in closeQuietly and closeEvent.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCentralWidget(view);
    setMinimumSize(minimumContentSize);
    resize(contentSize);
}

void MarkupEditorWindow::closeQuietly() {
    // Set before close so closeEvent does not emit closedByUser.
    closingQuietly_ = true;
    hide();
    close();
    deleteLater();
}

void MarkupEditorWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (closingQuietly_)
        return;
    // Set so a later closeQuietly or repeated close does not emit a second time.
    closingQuietly_ = true;
    deleteLater();
    emit closedByUser();
}

MarkupEditorController::MarkupEditorController(Preferences& preferences, ScreenChoice screen,
                                               QObject* parent)
    : QObject(parent)
    , preferences_(preferences)
    , screen_(std::move(screen))
    , alert_([](const QString& title, const QString& text) {
        // The title is also used as the main text, with the message as informative text below it.
        QMessageBox box(QMessageBox::Warning, title, QString(), QMessageBox::Ok);
        box.setText(title);
        box.setInformativeText(text);
        box.exec();
    }) {}

QScreen* MarkupEditorController::screenToOpenOn() const {
    // A chooser that returns null falls through to the active window's screen, then to the primary
    // screen.
    if (QScreen* chosen = screen_ ? screen_() : nullptr)
        return chosen;
    if (QWidget* active = QApplication::activeWindow())
        if (QScreen* screen = active->screen())
            return screen;
    return QGuiApplication::primaryScreen();
}

MarkupEditorController::~MarkupEditorController() {
    // Waits for a running decode before the controller goes away, then deletes any window still
    // held.
    decoder_.waitForDone();
    delete window_.data();
}

void MarkupEditorController::dismiss() {
    // Bumping the counter makes a decode still in flight drop its result on arrival.
    ++presentation_;
    opening_ = false;
    if (MarkupEditorWindow* open = window_) {
        // Cleared before closing, so the window's callbacks and closedByUser handler see it is no
        // longer current and call nothing.
        window_.clear();
        open->closeQuietly();
    }
}

MarkupStyle MarkupEditorController::storedStyle() const {
    return {preferences_.text(PreferenceKey::markupTool),
            preferences_.text(PreferenceKey::markupColor),
            preferences_.integer(PreferenceKey::markupWidth)};
}

void MarkupEditorController::storeStyle(const MarkupStyle& style) {
    const MarkupStyle stored = storedStyle();
    // Only changed keys are written, so an unchanged field is not written back.
    if (style.toolRaw != stored.toolRaw)
        preferences_.setText(PreferenceKey::markupTool, style.toolRaw);
    if (style.colorHex != stored.colorHex)
        preferences_.setText(PreferenceKey::markupColor, style.colorHex);
    if (style.widthIndex != stored.widthIndex)
        preferences_.setInteger(PreferenceKey::markupWidth, style.widthIndex);
}

void MarkupEditorController::present(const CaptureImage& image, SaveHandler onSave,
                                     EndHandler onEnd) {
    // Any open or pending editor is dropped first, without calling its onEnd.
    dismiss();
    const quint64 presentation = presentation_;
    opening_ = true;
    decoder_.start([this, presentation, image, onSave = std::move(onSave),
                    onEnd = std::move(onEnd)] {
        // Always the unmarked original: the marks come back as shapes to edit.
        const auto file = TavroPaths::resolveInside(TavroPaths::capturesRoot(), image.imagePath);
        // A path that does not resolve inside the captures root loads nothing.
        auto original =
            std::make_shared<std::optional<Image>>(file ? Image::load(*file) : std::nullopt);
        std::error_code error;
        // Damaged means a regular file exists but did not load; no file, or a path outside the
        // root, counts as missing.
        const bool damaged = !*original && file && std::filesystem::is_regular_file(*file, error);
        // The result is queued to the controller's thread, where the window can be made.
        QMetaObject::invokeMethod(
            this,
            [this, presentation, image, original, damaged, onSave, onEnd] {
                // A newer present or a dismiss came in during the decode, so this result belongs
                // to nobody.
                if (presentation != presentation_)
                    return;
                opening_ = false;
                if (!*original)
                    refuse(image, damaged, onEnd);
                else
                    open(image, std::move(*original), onSave, onEnd);
            },
            Qt::QueuedConnection);
    });
}

void MarkupEditorController::refuse(const CaptureImage& image, bool damaged,
                                    const EndHandler& onEnd) {
    // The message shows the path joined onto the captures root.
    const std::string shown = (TavroPaths::capturesRoot() / image.imagePath).string();
    if (damaged)
        alert_(toQString(MarkupTexts::damagedTitle), toQString(MarkupTexts::damagedMessage(shown)));
    else
        alert_(toQString(MarkupTexts::missingTitle), toQString(MarkupTexts::missingMessage(shown)));
    // The caller is waiting for an answer, such as the note box that should come back.
    if (onEnd)
        onEnd();
}

void MarkupEditorController::open(const CaptureImage& image, std::optional<Image> original,
                                  SaveHandler onSave, EndHandler onEnd) {
    // The state starts from the unmarked original, the screenshot's existing annotation and the
    // stored style.
    auto state = std::make_unique<MarkupEditorState>(*original, image.annotation(), storedStyle());
    // Releases this function's decoded image once the state has been built from it.
    original.reset();
    // Guards every callback against the controller being destroyed while the window lives.
    QPointer<MarkupEditorController> self(this);
    // The window the callbacks belong to, known once it is made.
    auto opened = std::make_shared<QPointer<MarkupEditorWindow>>();
    MarkupEditorView::Callbacks callbacks;
    callbacks.onSave = [self, onSave, opened](const Annotation& annotation) {
        MarkupEditorWindow* window = *opened;
        // Ignores saves from a window that is no longer the current one.
        if (!self || !window || self->window_ != window)
            return;
        // With no save handler, Save just closes the editor, without calling onEnd.
        if (!onSave) {
            self->dismiss();
            return;
        }
        window->view()->showSaving();
        onSave(annotation, [self, opened](const WriteResult<>& result) {
            MarkupEditorWindow* window = *opened;
            // Closed meanwhile: the marks were stored or not, and there is nothing left to show.
            if (!self || !window || self->window_ != window)
                return;
            // A successful write closes the editor without calling onEnd; a failed one stays open
            // with the reason shown.
            if (result)
                self->dismiss();
            else
                window->view()->showSaveFailure(MarkupSaveFailure::from(result.error()));
        });
    };
    // Cancel closes the editor, then reports the end.
    callbacks.onCancel = [self, onEnd] {
        if (!self)
            return;
        self->dismiss();
        if (onEnd)
            onEnd();
    };
    // Each style choice is stored at once, so the next editor opens with it.
    callbacks.onStyleChanged = [self](const MarkupStyle& style) {
        if (self)
            self->storeStyle(style);
    };
    auto* window = new MarkupEditorWindow(new MarkupEditorView(std::move(state), callbacks));
    *opened = window;
    connect(window, &MarkupEditorWindow::closedByUser, this, [self, window, onEnd] {
        if (!self || self->window_ != window)
            return;
        self->window_.clear();
        // Once the window has gone.
        QTimer::singleShot(0, self, [onEnd] {
            if (onEnd)
                onEnd();
        });
    });
    // Set before showing, so hasWindow is true while the window opens.
    window_ = window;
    openOn(window, screenToOpenOn());
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tavro
