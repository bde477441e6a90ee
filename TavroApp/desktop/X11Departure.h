#pragma once

#include <QObject>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavro {

class X11RepaintWatch;

// How the wait for hidden windows to leave the screen ended.
enum class DepartureEnd {
    // They had left and every window they uncovered had drawn where they were.
    drawn,
    // They had left, and without DAMAGE to tell, what lay under them had the usual time to draw.
    fixedTime,
    // The longest wait ran out first.
    cap,
    // They were not on the screen.
    notShown,
};

// Top-level windows leaving the screen, their window manager's frames with them, and the windows
// they uncover drawing again. Begun before the windows are hidden, it sees every drawing their
// leaving brings about; begun after, it misses what came before it.
class X11Departure {
public:
    explicit X11Departure(std::vector<std::uint32_t> windows);
    ~X11Departure();
    X11Departure(const X11Departure&) = delete;
    X11Departure& operator=(const X11Departure&) = delete;

    // The windows it was begun for.
    const std::vector<std::uint32_t>& windows() const { return windows_; }

    // Calls `done` once the windows have left and what they covered has been drawn, or after
    // `timeoutMs` at the latest; never once `context` is gone.
    static void await(const std::shared_ptr<X11Departure>& departure, int timeoutMs,
                      QObject* context, std::function<void(DepartureEnd)> done);

private:
    struct Wait;
    static void poll(const std::shared_ptr<Wait>& wait);

    std::vector<std::uint32_t> windows_;
    std::vector<std::uint32_t> frames_;
    QRect area_;
    std::unique_ptr<X11RepaintWatch> watch_;
};

} // namespace tavro
