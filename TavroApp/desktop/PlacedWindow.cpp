#include "desktop/PlacedWindow.h"

#include "desktop/X11Desktop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <optional>
#include <utility>

namespace tavro {

namespace {

using WindowPlacement::Keep;

bool frameless(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// What must show of the window: a framed window's frame, a frameless one's contents.
QRect shownOf(const QWidget* window) {
    return frameless(window) ? window->geometry().marginsRemoved(window->contentsMargins())
                             : window->frameGeometry();
}

constexpr Qt::WindowStates filling = Qt::WindowMaximized | Qt::WindowFullScreen;

// A maximised or full-screen window: the window manager gives it the screen it is on.
bool fills(const QWidget* window) {
    return window->windowState() & filling;
}

// What the frame adds to the window's size (a frameless window's contents margins take away).
QSize decorationOf(const QWidget* window) {
    return shownOf(window).size() - window->size();
}

// A window that its layout gives the size of its contents; the user cannot resize it.
bool sizedByContents(const QWidget* window) {
    return window->layout() && window->layout()->sizeConstraint() == QLayout::SetFixedSize;
}

// The widget whose size limits make the window's: a main window's central widget, else the one
// widget its layout holds.
QWidget* contentOf(const QWidget* window) {
    if (const auto* main = qobject_cast<const QMainWindow*>(window))
        return main->centralWidget();
    QLayout* layout = window->layout();
    return layout && layout->count() > 0 ? layout->itemAt(0)->widget() : nullptr;
}

// What the window holds around its content: a main window's menu bar, a panel's margins.
QSize aroundContentOf(const QWidget* window) {
    if (const auto* main = qobject_cast<const QMainWindow*>(window)) {
        const QWidget* menu = main->menuWidget();
        return {0, menu && !menu->isHidden() ? menu->sizeHint().height() : 0};
    }
    QMargins margins = window->contentsMargins();
    if (const QLayout* layout = window->layout())
        margins += layout->contentsMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

void fitLimitsToItsScreen(QWidget* window);

// The frame the window manager gave the window when it last saw it not filling its screen, at
// the scale of the screen the window is on now.
std::optional<QMargins> normalFrameOf(const QWidget* window);

// What the frame adds around the window: as the window manager frames it on the screen it is on
// now where it shows, else as last seen. A frameless window's contents margins take away.
QMargins frameOf(const QWidget* window) {
    if (frameless(window))
        return -window->contentsMargins();
    // Filling its screen, it has the frame of a window that does not, or none.
    if (const auto normal = normalFrameOf(window); normal && fills(window))
        return *normal;
    if (window->isVisible())
        if (const QWindow* native = window->windowHandle())
            if (const QMargins margins = native->frameMargins(); !margins.isNull())
                return margins;
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

QSize smallestNow(const QWidget* window) {
    const QSize shown = shownOf(window).size();
    if (frameless(window) || sizedByContents(window) ||
        window->minimumSize() == window->maximumSize())
        return shown;
    return (window->minimumSize().expandedTo(window->minimumSizeHint()) + decorationOf(window))
        .boundedTo(shown);
}

// A framed window's contents are squeezed into what its screen holds; a panel's are packed.
QSize leastOf(const QWidget* window) {
    if (!frameless(window))
        return {};
    const QWidget* content = contentOf(window);
    if (!content)
        return shownOf(window).size();
    return content->minimumSizeHint() + aroundContentOf(window) + decorationOf(window);
}

// Kept with a window: its size limits as they were before a screen too small for them lowered
// them, the place a minimised window takes once it is brought back, and the frame the window
// manager gives it while it does not fill its screen.
class WindowFit final : public QObject {
public:
    struct Limits {
        QSize smallest;
        QSize windowMinimum;
        QSize contentMinimum;
        QSize contentMaximum;
    };

    static WindowFit* find(const QWidget* window) {
        for (QObject* child : window->children())
            if (auto* fit = dynamic_cast<WindowFit*>(child))
                return fit;
        return nullptr;
    }

    static WindowFit& of(QWidget* window) {
        WindowFit* fit = find(window);
        return fit ? *fit : *new WindowFit(window);
    }

    std::optional<Limits> usual;
    std::optional<QRect> pending;
    // In pixels: a screen of another scale takes other units.
    std::optional<QMargins> normalFrame;
    bool awaitingFrame = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_)
            seen(event);
        return QObject::eventFilter(watched, event);
    }

private:
    explicit WindowFit(QWidget* window)
        : QObject(window)
        , window_(window) {
        window->installEventFilter(this);
    }

    void seen(QEvent* event) {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Move || type == QEvent::Resize) && window_->isVisible() &&
            !fills(window_))
            if (const QWindow* native = window_->windowHandle())
                if (const QMargins margins = native->frameMargins(); !margins.isNull())
                    normalFrame = margins * native->devicePixelRatio();
        if ((type == QEvent::Move || type == QEvent::Resize) && awaitingFrame &&
            window_->isVisible() && window_->frameGeometry() != window_->geometry()) {
            // The window manager's frame comes once the window shows: it must fit on the screen
            // too.
            awaitingFrame = false;
            keepWholeOnItsScreen(window_);
        } else if ((type == QEvent::WindowStateChange || type == QEvent::Hide) && pending &&
                   !(window_->isVisible() && window_->isMinimized())) {
            placeWindow(window_, *std::exchange(pending, std::nullopt));
        } else if ((type == QEvent::ScreenChangeInternal || type == QEvent::WindowStateChange) &&
                   window_->isVisible() && !window_->isMinimized()) {
            // A new size would bring a minimised window back.
            fitLimitsToItsScreen(window_);
            // Where the window manager puts one that stops filling its screen, as it was before,
            // may not be whole on the screen it has come to since.
            if (type == QEvent::WindowStateChange && !fills(window_) &&
                static_cast<QWindowStateChangeEvent*>(event)->oldState() & filling)
                keepWholeOnItsScreen(window_);
        }
    }

    QWidget* window_;
};

std::optional<QMargins> normalFrameOf(const QWidget* window) {
    const WindowFit* fit = WindowFit::find(window);
    if (!fit || !fit->normalFrame)
        return std::nullopt;
    return *fit->normalFrame / window->devicePixelRatioF();
}

// Lowers the window's size limits where `size` is below them, and gives them back where it is not.
void allowSize(QWidget* window, const QSize& size, const QSize& decoration) {
    QWidget* content = contentOf(window);
    if (!content)
        return;
    WindowFit& fit = WindowFit::of(window);
    const QSize smallest = fit.usual ? fit.usual->smallest : smallestNow(window);
    const QSize usualSize = smallest - decoration;
    const bool below = size.width() < usualSize.width() || size.height() < usualSize.height();
    if (!fit.usual) {
        if (!below)
            return;
        fit.usual = WindowFit::Limits{smallest, window->minimumSize(), content->minimumSize(),
                                      content->maximumSize()};
    }
    const WindowFit::Limits usual = *fit.usual;
    if (!below)
        fit.usual.reset();
    const QSize room = size - aroundContentOf(window);
    content->setMinimumSize(below ? usual.contentMinimum.boundedTo(room) : usual.contentMinimum);
    if (sizedByContents(window)) {
        content->setMaximumSize(below ? usual.contentMaximum.boundedTo(room)
                                      : usual.contentMaximum);
        window->layout()->activate();
    } else {
        window->setMinimumSize(below ? usual.windowMinimum.boundedTo(size) : usual.windowMinimum);
    }
}

// A framed window taken to a screen that cannot hold its smallest size (a smaller one, or one of a
// larger scale, where the toolkit keeps the window's pixels) asks for no more than that screen,
// and for its usual size again on one that holds it: the window manager makes a window that fills
// a screen no smaller than it asks, larger than the screen.
void fitLimitsToItsScreen(QWidget* window) {
    if (frameless(window) || sizedByContents(window) ||
        window->minimumSize() == window->maximumSize() || !isMonitor(window->screen()))
        return;
    const QSize room = placementScreen(window->screen()).available.size();
    // Given back, its limits could grow a filling window, which takes its state off.
    const QSize smallest = placementOf(window).smallest;
    if (fills(window) && room.width() >= smallest.width() && room.height() >= smallest.height())
        return;
    const QSize size = room.shrunkBy(frameOf(window));
    allowSize(window, size, room - size);
}

} // namespace

bool isMonitor(const QScreen* screen) {
    // Outputs are named by their connectors, displays as ":0.0".
    return screen && !screen->name().contains(QLatin1Char(':'));
}

WindowPlacement::Screen placementScreen(const QScreen* screen) {
    const QRect geometry = screen->geometry();
    const double scale = screen->devicePixelRatio();
    if (const auto workArea = X11Desktop::workArea(
            QRect(geometry.topLeft(), (QSizeF(geometry.size()) * scale).toSize())))
        if (const QRect shown = WindowPlacement::inWorkArea(geometry, scale, *workArea);
            !shown.isEmpty())
            return {geometry, shown};
    return {geometry, screen->availableGeometry()};
}

WindowPlacement::Window placementOf(const QWidget* window) {
    const WindowFit* fit = WindowFit::find(window);
    // One that fills its screen is where it goes once it no longer does.
    const QRect shown =
        fills(window) ? window->normalGeometry().marginsAdded(frameOf(window)) : shownOf(window);
    return {fit && fit->pending ? *fit->pending : shown,
            fit && fit->usual ? fit->usual->smallest : smallestNow(window),
            frameless(window) ? Keep::bottom : Keep::top, leastOf(window)};
}

void placeWindow(QWidget* window, const QRect& shown) {
    // A new size or place given to a minimised window brings it back, and the window manager
    // gives it the keyboard: it takes them once the user brings it back.
    if (window->isVisible() && window->isMinimized()) {
        WindowFit::of(window).pending = shown;
        return;
    }
    // One that shows filling its screen is the window manager's to move, as it moves its own: it
    // fits it to a screen that stays, and puts it back whole once it no longer fills one. Taking
    // its state off and giving it back would ask the window manager to bring it forward.
    if (window->isVisible() && fills(window))
        return;
    // A hidden one is placed as it is once it no longer fills its screen, then fills its new
    // screen: the window manager gives it the screen it is on as it shows.
    const Qt::WindowStates state = window->windowState();
    const QMargins frame = frameOf(window);
    // A position is its frame's, as the toolkit last knew the frame: that may be the frame of the
    // screen the window has left.
    const auto moveInside = [&] {
        const QPoint inside = shown.topLeft() + QPoint(frame.left(), frame.top());
        window->move(inside - (window->geometry().topLeft() - window->pos()));
    };
    // A framed window its contents size (an alert) keeps that size where the screen holds it, and
    // measures its contents again there: another scale lays its text out otherwise. Once it has,
    // it is kept whole.
    if (!frameless(window) && !(state & filling) &&
        window->minimumSize() == window->maximumSize() && shown.width() >= window->width() &&
        shown.height() >= window->height()) {
        if (QWindow* native = window->windowHandle(); native && window->isVisible())
            native->resize(window->size());
        moveInside();
        WindowFit::of(window).awaitingFrame = true;
        QCoreApplication::postEvent(window, new QEvent(QEvent::LayoutRequest));
        return;
    }
    if (state & filling)
        window->setWindowState(state & ~filling);
    const QSize size = shown.size().shrunkBy(frame);
    allowSize(window, size, shown.size() - size);
    // Handed to a screen of another scale, the native window keeps its pixels: the size the
    // toolkit then reads back is the old one in the new screen's units, which its widget does
    // not know of yet, so the widget's own resize would change nothing. A hidden window is left
    // to its widget, which gives the native window its size as it shows: resizing the native
    // window of a hidden one maps it.
    if (window->isVisible())
        if (QWindow* native = window->windowHandle())
            native->resize(size);
    window->resize(size);
    moveInside();
    if (state & filling)
        window->setWindowState(state);
}

void openOn(QWidget* window, QScreen* screen) {
    if (!screen)
        return;
    window->setScreen(screen);
    const WindowPlacement::Window placement = placementOf(window);
    placeWindow(window, WindowPlacement::opened(placementScreen(screen), placement.shown.size(),
                                                placement.smallest));
    WindowFit::of(window).awaitingFrame = true;
}

void showInItsState(QWidget* window) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
}

void keepWholeOnItsScreen(QWidget* window) {
    QScreen* screen = window ? window->screen() : nullptr;
    if (!isMonitor(screen))
        return;
    const WindowPlacement::Screen on = placementScreen(screen);
    const WindowPlacement::Window placement = placementOf(window);
    if (!WindowPlacement::showsWhole(placement, on))
        placeWindow(window, WindowPlacement::keptWhole(placement, on));
}

} // namespace tavro
