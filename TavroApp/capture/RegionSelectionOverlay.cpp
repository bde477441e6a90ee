/*
 * Lets the user drag a rectangle across every screen, with one frameless, always-on-top window per
 * screen. RegionSelectionOverlay holds the selection state, creates or reuses a window for each
 * screen, and keeps dismissed windows as spares for the next session. Each window turns its mouse
 * and key events into calls back to the overlay, which updates the selection and asks every window
 * to repaint what changed. Without a compositor, the windows start out empty; freeze() then grabs
 * every screen and hands each window its frame. Any outcome reached before then is held until the
 * frames are in, and finish() or deliverFullScreen() hide the windows before calling back once.
 */
#include "capture/RegionSelectionOverlay.h"

#include "desktop/CaptureServices.h"
#include "desktop/ScreenCapturer.h"
#include "desktop/ScreenGeometry.h"
#include "desktop/X11PointerTrail.h"
#include "desktop/X11WindowShape.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace tavro {

namespace {

// Input grabs are retried every 20 ms, up to 100 times, so a window gives up after about two
// seconds.
constexpr int grabRetryMs = 20;
constexpr int grabAttemptsMax = 100;

QFont badgeFont() {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(12);
    font.setWeight(QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// 0.38 × 255 is 96.9, which int() truncates to an alpha of 96.
const QColor dimColor(0, 0, 0, int(0.38 * 255));

QFont hintFont() {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(13);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

// The screen's geometry, scale and whether the window is translucent are recorded so that fits()
// can decide later whether this window can be reused.
SelectionWindow::SelectionWindow(RegionSelectionOverlay& overlay, QScreen* screen, bool translucent)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::Tool)
    , overlay_(&overlay)
    , screenFrame_(screen->geometry())
    , screenScale_(screen->devicePixelRatio())
    , translucent_(translucent) {
    setObjectName(QStringLiteral("selectionWindow"));
    // The translucent attribute is only set when a compositor runs. It is fixed for the window's
    // life, which is why fits() compares it.
    if (translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // This holds because paintScreen() covers every part of the paint region, either with the
    // frame or with transparent pixels, before dimming it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setScreen(screen);
    setGeometry(screen->geometry());
    // The marks are computed at once so the first refresh() has something to compare against.
    marks_ = currentMarks();
    X11PointerTrail::start();
}

// A spare is reused only when the screen, its geometry, its scale and its translucency all still
// match.
bool SelectionWindow::fits(QScreen* screen, bool translucent) const {
    return this->screen() == screen && screenFrame_ == QRectF(screen->geometry()) &&
           screenScale_ == screen->devicePixelRatio() && translucent_ == translucent;
}

// Resets a spare for a new session: it drops the old frame, undoes an empty shape, restarts the
// grab count and recomputes the marks.
void SelectionWindow::prepare() {
    frame_ = {};
    if (std::exchange(showingNothing_, false))
        X11WindowShape::setEmpty(std::uint32_t(winId()), false);
    grabAttempts_ = 0;
    marks_ = currentMarks();
}

// Returns false when window shapes are unavailable; present() then keeps every window hidden until
// freeze().
bool SelectionWindow::showNothingYet() {
    if (!X11WindowShape::available())
        return false;
    X11WindowShape::setEmpty(std::uint32_t(winId()), true);
    showingNothing_ = true;
    return true;
}

void SelectionWindow::setFrame(QImage frame) {
    frame_ = std::move(frame);
    // Without a frame there is nothing to show over: the window stays empty, and still selects.
    if (showingNothing_ && !frame_.isNull()) {
        showingNothing_ = false;
        X11WindowShape::setEmpty(std::uint32_t(winId()), false);
    }
    update();
}

void SelectionWindow::takeInput() {
    // Override-redirect windows get no focus from the window manager: without an explicit
    // grab neither Escape nor Space would ever arrive.
    QWindow* window = windowHandle();
    // Both grabs must succeed. Otherwise the attempt is retried until grabAttemptsMax is reached.
    const bool keyboard = window && window->setKeyboardGrabEnabled(true);
    const bool pointer = window && window->setMouseGrabEnabled(true);
    if ((keyboard && pointer) || ++grabAttempts_ >= grabAttemptsMax)
        return;
    // The retry continues only while the window is shown, so a dismissed window stops asking.
    QTimer::singleShot(grabRetryMs, this, [this] {
        if (isVisible())
            takeInput();
    });
}

// Repaints only the area that differs between the old marks and the new ones, rather than the
// whole screen.
void SelectionWindow::refresh() {
    OverlayMarks marks = currentMarks();
    const QRegion changed = SelectionLayout::changedArea(marks_, marks, rect());
    marks_ = std::move(marks);
    if (!changed.isEmpty())
        update(changed);
}

QString SelectionWindow::badgeText(const QRectF& selection) const {
    std::vector<QRectF> frames;
    std::vector<double> scales;
    for (QScreen* screen : QGuiApplication::screens()) {
        frames.emplace_back(screen->geometry());
        scales.push_back(screen->devicePixelRatio());
    }
    // The scale comes from the selection measured against every screen, with this window's own
    // scale as a further input.
    const double scale = SelectionLayout::badgeScale(selection, frames, scales, screenScale_);
    return SelectionLayout::sizeText(selection, scale);
}

// The selection is global, so subtracting the screen's top-left makes it local. For a screen at
// (1920,0), a selection at (2000,100) becomes (80,100). A badge or hint appears only on the window
// under the cursor, and an empty selection falls through to the guides.
OverlayMarks SelectionWindow::currentMarks() const {
    OverlayMarks marks;
    if (!overlay_)
        return marks;
    const RegionSelection& state = overlay_->selection();
    const bool pointerHere = screenFrame_.contains(state.cursor());
    const auto selection = state.selection();
    if (selection && selection->width() > 0 && selection->height() > 0) {
        marks.selection = selection->translated(-screenFrame_.topLeft());
        if (pointerHere) {
            // QFontMetrics takes a non-const paint device, hence the const_cast. The badge is
            // padded 20 px wide and 10 px high around its text.
            const QSizeF text = QFontMetrics(badgeFont(), const_cast<SelectionWindow*>(this))
                                    .size(Qt::TextSingleLine, badgeText(*selection));
            marks.badge = SelectionLayout::badgeRect(*marks.selection, rect(),
                                                     QSizeF(text.width() + 20, text.height() + 10));
        }
        return marks;
    }
    if (pointerHere) {
        marks.guides = state.cursor() - screenFrame_.topLeft();
        const QSizeF text = QFontMetrics(hintFont(), const_cast<SelectionWindow*>(this))
                                .size(Qt::TextSingleLine, SelectionLayout::hintText());
        marks.hint =
            SelectionLayout::hintRect(rect(), QSizeF(text.width() + 32, text.height() + 20));
    }
    return marks;
}

void SelectionWindow::mousePressEvent(QMouseEvent* event) {
    if (!overlay_)
        return;
    // The window is activated and focused first so that keys go to the window the drag began on.
    activateWindow();
    setFocus();
    overlay_->beginDrag(globalPoint(*event));
}

void SelectionWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!overlay_)
        return;
    // A drag moves only with the left button held and an anchor set; any other motion just moves
    // the cursor for the guides.
    if (event->buttons() & Qt::LeftButton && overlay_->hasAnchor())
        overlay_->updateDrag(globalPoint(*event));
    else
        overlay_->moveCursor(globalPoint(*event));
}

// The reported global position is refined with the pointer trail's device positions at the event's
// timestamp. The first position refinedPoint() accepts wins; with no screen there, or no accepted
// position, the reported point stands.
QPointF SelectionWindow::globalPoint(const QMouseEvent& event) const {
    const QPointF reported = event.globalPosition();
    const QScreen* screen = QGuiApplication::screenAt(reported.toPoint());
    if (!screen)
        return reported;
    const QRectF frame(screen->geometry());
    for (const QPointF& device : X11PointerTrail::positionsAt(event.timestamp()))
        if (auto point =
                ScreenGeometry::refinedPoint(reported, device, frame, screen->devicePixelRatio()))
            return *point;
    return reported;
}

void SelectionWindow::mouseReleaseEvent(QMouseEvent*) {
    if (overlay_)
        overlay_->endDrag();
}

void SelectionWindow::keyPressEvent(QKeyEvent* event) {
    if (!overlay_)
        return;
    // Space asks for the whole screen, and Escape ends the session with no selection. Other keys
    // go to QWidget.
    if (event->key() == Qt::Key_Space)
        overlay_->requestFullScreen();
    else if (event->key() == Qt::Key_Escape)
        overlay_->finish(std::nullopt);
    else
        QWidget::keyPressEvent(event);
}

// The frame, dimmed, and clear inside the selection; only over `area`, which is all that
// changed.
void SelectionWindow::paintScreen(QPainter& painter, const QRegion& area) {
    // Maps window coordinates to frame pixels: a frame 3840 px wide in a window 1920 px wide gives
    // 2.
    const double ratio = frame_.isNull() ? 1 : frame_.width() / double(width());
    auto drawFrame = [&](const QRectF& part) {
        painter.drawImage(part, frame_, QRectF(part.topLeft() * ratio, part.size() * ratio));
    };
    for (const QRect& part : area) {
        // With no frame, Source mode writes transparent pixels in place of what was there before,
        // and the dim is then laid over them.
        if (frame_.isNull()) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(part, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            drawFrame(part);
        }
        painter.fillRect(part, dimColor);
    }
    if (!marks_.selection)
        return;
    // A second pass undoes the dim inside the selection. It draws the frame again undimmed, or
    // clears to fully transparent so the desktop shows through.
    const QRectF hole = marks_.selection->intersected(rect());
    for (const QRect& part : area) {
        const QRectF clear = hole.intersected(part);
        if (clear.isEmpty())
            continue;
        if (frame_.isNull()) {
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillRect(clear, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            drawFrame(clear);
        }
    }
}

void SelectionWindow::paintEvent(QPaintEvent* event) {
    // Nothing of it shows before the frame: the paint would be thrown away.
    if (showingNothing_)
        return;
    QPainter painter(this);
    paintScreen(painter, event->region());
    if (!overlay_)
        return;
    if (const auto& selection = marks_.selection) {
        const QRectF local = *selection;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, int(0.95 * 255)), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(local.adjusted(-0.75, -0.75, 0.75, 0.75));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // Handles whose centre lies more than 8 px outside the window are skipped, so a selection
        // spanning screens draws each handle only where it falls.
        const QRectF reach = QRectF(rect()).adjusted(-8, -8, 8, 8);
        for (const QPointF& handle :
             {local.topLeft(), local.topRight(), local.bottomLeft(), local.bottomRight(),
              QPointF(local.center().x(), local.top()), QPointF(local.center().x(), local.bottom()),
              QPointF(local.left(), local.center().y()),
              QPointF(local.right(), local.center().y())})
            if (reach.contains(handle))
                painter.drawEllipse(handle, 2.5, 2.5);
        // The badge text is measured from the global rectangle, so each window shows the same
        // size.
        if (marks_.badge)
            paintBadge(painter, *marks_.badge, badgeText(local.translated(screenFrame_.topLeft())));
        // With a selection, the guides and hint are not drawn.
        return;
    }
    if (marks_.guides && marks_.hint)
        paintGuidesAndHint(painter, *marks_.guides, *marks_.hint);
}

void SelectionWindow::paintBadge(QPainter& painter, const QRectF& badge, const QString& text) {
    painter.setFont(badgeFont());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.82 * 255)));
    painter.drawRoundedRect(badge, 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
}

void SelectionWindow::paintGuidesAndHint(QPainter& painter, const QPointF& cursor,
                                         const QRectF& hint) {
    QPen dashed(QColor(255, 255, 255, int(0.28 * 255)), 1);
    dashed.setDashPattern({4, 4});
    painter.setPen(dashed);
    painter.drawLine(QPointF(cursor.x(), 0), QPointF(cursor.x(), height()));
    painter.drawLine(QPointF(0, cursor.y()), QPointF(width(), cursor.y()));

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(hintFont());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.72 * 255)));
    painter.drawRoundedRect(hint, 10, 10);
    painter.setPen(QColor(255, 255, 255, int(0.92 * 255)));
    painter.drawText(hint, Qt::AlignCenter, SelectionLayout::hintText());
}

// dismiss() moves the live windows into spare_. The windows have no parent widget, so each is
// deleted here.
RegionSelectionOverlay::~RegionSelectionOverlay() {
    dismiss();
    for (const auto& window : spare_)
        delete window.data();
}

// Empty spare entries are skipped. A matching spare is taken out of the list and reset; otherwise
// a new window is built.
SelectionWindow* RegionSelectionOverlay::windowFor(QScreen* screen, bool translucent) {
    for (auto it = spare_.begin(); it != spare_.end(); ++it)
        if (*it && (*it)->fits(screen, translucent)) {
            SelectionWindow* window = *it;
            spare_.erase(it);
            window->prepare();
            return window;
        }
    return new SelectionWindow(*this, screen, translucent);
}

void RegionSelectionOverlay::present(Completion onComplete,
                                     FullScreenRequest onFullScreenRequested) {
    // Ending the previous session first turns its windows into spares that windowFor() can reuse.
    dismiss();
    completion_ = std::move(onComplete);
    fullScreenRequest_ = std::move(onFullScreenRequested);
    selection_.reset(QCursor::pos());
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With no screen, the session ends at once with no selection. The callback is moved out and
    // the members cleared before it runs, so it may start another session.
    if (screens.isEmpty()) {
        auto completion = std::move(completion_);
        completion_ = {};
        fullScreenRequest_ = {};
        if (completion)
            completion(std::nullopt);
        return;
    }
    // Without a compositor a window cannot be see-through: the overlay shows each screen frozen,
    // once freeze() says the screen is ready. Until then its windows show nothing but already
    // take the pointer and the keyboard, so a drag begun at once is not lost.
    const bool translucent = desktop_.compositorRunning();
    // A frame is awaited only without a compositor, as freeze() then has to supply one.
    awaitingFrame_ = !translucent;
    frozen_.clear();
    for (QScreen* screen : screens)
        windows_.emplace_back(windowFor(screen, translucent));
    // Spares that did not fit any screen are deleted here rather than kept.
    for (const auto& window : std::exchange(spare_, {}))
        delete window.data();
    bool shown = translucent;
    if (!translucent) {
        shown = true;
        // showNothingYet() is called before the &&, so every window is made empty even after one
        // of them fails.
        for (const auto& window : windows_)
            shown = window->showNothingYet() && shown;
    }
    // Where no window can show nothing, they show only once frozen, and input waits for them.
    if (shown)
        showWindows();
}

void RegionSelectionOverlay::showWindows() {
    for (const auto& window : windows_)
        if (window)
            window->show();
    // The key window is the one holding the cursor, or the first window when none does.
    SelectionWindow* key = nullptr;
    for (const auto& window : windows_)
        if (window && (!key || window->screenFrame().contains(selection_.cursor())))
            key = window;
    if (!key)
        return;
    key->raise();
    key->activateWindow();
    key->setFocus();
    key->takeInput();
}

void RegionSelectionOverlay::freeze() {
    // Runs only once per session, and only while a frame is awaited.
    if (!awaitingFrame_ || windows_.empty())
        return;
    awaitingFrame_ = false;
    // Every screen first: no window may show anything while another screen is read.
    std::vector<QImage> frames;
    for (const auto& window : windows_) {
        // Every screen is grabbed before any setFrame(), as that can make a window show up in the
        // next grab.
        frames.push_back(window ? ScreenCapturer::grabScreen(window->screen()) : QImage());
        if (window)
            frozen_.push_back({window->screen(), frames.back()});
    }
    // Windows already shown empty are not shown again; otherwise they are shown now, and take
    // input, for the first time.
    bool shownAlready = false;
    for (size_t i = 0; i < windows_.size(); ++i)
        if (SelectionWindow* window = windows_[i]) {
            shownAlready = shownAlready || window->isVisible();
            window->setFrame(frames[i]);
        }
    if (!shownAlready)
        showWindows();
    // A drag or full-screen request made before the frames arrived is answered now; exchange()
    // ensures it runs only once.
    if (auto outcome = std::exchange(heldOutcome_, {}))
        outcome();
}

// Crops the selection from the frozen frame of the screen holding most of it. There is no result
// when nothing was frozen, which is the case in a compositor session, or when that screen's frame
// is null.
std::optional<ScreenShot> RegionSelectionOverlay::frozenShot(const QRectF& selection) const {
    if (frozen_.empty())
        return std::nullopt;
    QScreen* screen = ScreenCapturer::screenHoldingMostOf(selection);
    for (const FrozenScreen& frozen : frozen_)
        if (frozen.screen == screen && !frozen.frame.isNull())
            return DisplayScreenGrabber::shotFrom(
                ScreenCapturer::cropRegion(selection, screen, frozen.frame));
    return std::nullopt;
}

// The grabs are released before hiding, and the windows are kept as spares with their frames
// dropped. Clearing awaitingFrame_ and the held outcome makes a later freeze() do nothing.
void RegionSelectionOverlay::dismiss() {
    auto windows = std::move(windows_);
    windows_.clear();
    for (const auto& window : windows)
        if (window) {
            if (QWindow* handle = window->windowHandle()) {
                handle->setKeyboardGrabEnabled(false);
                handle->setMouseGrabEnabled(false);
            }
            window->hide();
            window->releaseFrame();
            spare_.push_back(window);
        }
    awaitingFrame_ = false;
    heldOutcome_ = {};
}

// Ends the session without calling either callback, keeping only the cursor position.
void RegionSelectionOverlay::abandon() {
    dismiss();
    completion_ = {};
    fullScreenRequest_ = {};
    selection_.reset(selection_.cursor());
}

// The completion is moved out before dismiss() and run last, so it is called once and may start a
// new session.
void RegionSelectionOverlay::finish(const std::optional<QRectF>& selection) {
    auto completion = std::move(completion_);
    dismiss();
    completion_ = {};
    fullScreenRequest_ = {};
    if (completion)
        completion(selection);
}

void RegionSelectionOverlay::beginDrag(const QPointF& point) {
    // Once an outcome is held, further drag input is ignored until freeze() answers it.
    if (heldOutcome_)
        return;
    selection_.beginDrag(point);
    redrawAll();
}

void RegionSelectionOverlay::updateDrag(const QPointF& point) {
    if (heldOutcome_)
        return;
    selection_.updateDrag(point);
    redrawAll();
}

void RegionSelectionOverlay::endDrag() {
    if (heldOutcome_)
        return;
    const auto selection = selection_.endDrag();
    // The screenshot is the frozen frame's: a drag that ends before it is answered with it.
    if (awaitingFrame_ && selection) {
        heldOutcome_ = [this, selection] {
            finish(selection);
        };
        return;
    }
    finish(selection);
}

void RegionSelectionOverlay::moveCursor(const QPointF& point) {
    selection_.moveCursor(point);
    redrawAll();
}

void RegionSelectionOverlay::requestFullScreen() {
    if (heldOutcome_)
        return;
    // The point is taken now, so a held request uses where the cursor was when Space was pressed.
    const QPointF point = QCursor::pos();
    // The whole screen is grabbed once the overlay has gone; it waits for the screen all the same.
    if (awaitingFrame_) {
        heldOutcome_ = [this, point] {
            deliverFullScreen(point);
        };
        return;
    }
    deliverFullScreen(point);
}

// Follows the same order as finish(): the callback is taken first, the windows are dismissed, and
// the callback runs once at the end.
void RegionSelectionOverlay::deliverFullScreen(const QPointF& point) {
    auto request = std::move(fullScreenRequest_);
    dismiss();
    completion_ = {};
    fullScreenRequest_ = {};
    if (request)
        request(point);
}

void RegionSelectionOverlay::redrawAll() {
    for (const auto& window : windows_)
        if (window)
            window->refresh();
}

} // namespace tavro
