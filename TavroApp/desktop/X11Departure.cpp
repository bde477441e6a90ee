#include "desktop/X11Departure.h"

#include "desktop/X11Desktop.h"
#include "desktop/X11RepaintWatch.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <optional>
#include <utility>

namespace tavro {

namespace {

// How often the frames of hidden windows are looked at. Once they are gone and every window they
// uncovered has drawn where they were, how long that window may go on drawing: a program answers
// its expose in bursts shorter than that. The time runs from its first drawing, not its last, as
// a window that redraws all the time never goes quiet. Without DAMAGE to tell, what lay under
// them is given a fixed time to paint itself.
constexpr int pollMs = 4;
constexpr int settledMs = 20;
constexpr int repaintMs = 12;

} // namespace

struct X11Departure::Wait {
    std::shared_ptr<X11Departure> departure;
    QDeadlineTimer deadline;
    QPointer<QObject> context;
    std::function<void(DepartureEnd)> done;
    // Since the frames were seen gone, and since every uncovered window had drawn.
    std::optional<QElapsedTimer> gone;
    std::optional<QElapsedTimer> drawn;
};

X11Departure::X11Departure(std::vector<std::uint32_t> windows)
    : windows_(std::move(windows))
    , frames_(X11Desktop::topLevelFrames(windows_))
    , area_(X11RepaintWatch::areaOf(frames_)) {
    if (!area_.isEmpty())
        watch_ = X11RepaintWatch::start(frames_, area_);
}

X11Departure::~X11Departure() = default;

void X11Departure::await(const std::shared_ptr<X11Departure>& departure, int timeoutMs,
                         QObject* context, std::function<void(DepartureEnd)> done) {
    if (departure->area_.isEmpty()) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done(DepartureEnd::notShown); });
        return;
    }
    auto wait = std::make_shared<Wait>();
    wait->departure = departure;
    wait->deadline = QDeadlineTimer(timeoutMs);
    wait->context = context;
    wait->done = std::move(done);
    poll(wait);
}

void X11Departure::poll(const std::shared_ptr<Wait>& wait) {
    Wait& w = *wait;
    if (!w.context)
        return;
    X11Departure& d = *w.departure;
    if (!w.gone) {
        if (!X11Desktop::anyViewable(d.frames_))
            w.gone.emplace().start();
        else if (d.watch_)
            d.watch_->restart();
    }
    std::optional<DepartureEnd> end;
    if (w.gone && !d.watch_ && w.gone->elapsed() >= repaintMs)
        end = DepartureEnd::fixedTime;
    if (w.gone && d.watch_ && d.watch_->uncoveredDrawn()) {
        if (!w.drawn)
            w.drawn.emplace().start();
        if (w.drawn->elapsed() >= settledMs)
            end = DepartureEnd::drawn;
    }
    if (!end && w.deadline.hasExpired())
        end = DepartureEnd::cap;
    if (end) {
        d.watch_.reset();
        std::exchange(w.done, {})(*end);
        return;
    }
    QTimer::singleShot(pollMs, w.context.data(), [wait] { poll(wait); });
}

} // namespace tavro
