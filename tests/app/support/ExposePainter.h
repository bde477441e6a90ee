#pragma once

#include "XClient.h"

#include <QRect>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace tavro::test {

// A program of its own on the test's X server, with an override-redirect window at `frame`
// (device pixels) that has no background: until it paints, the screen keeps whatever covered it.
// It fills the window with `color` when first exposed and on every later expose, `delay` after
// it, as a busy program does; and when `every` is set, also that often, as a window that redraws
// all the time does.
class ExposePainter {
public:
    ExposePainter(const QRect& frame, std::uint32_t color, std::chrono::milliseconds delay,
                  std::chrono::milliseconds every = std::chrono::milliseconds(0))
        : delay_(delay)
        , every_(every) {
        xcb_connection_t* c = client_.connection();
        window_ = xcb_generate_id(c);
        const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 1, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(
            c, XCB_COPY_FROM_PARENT, window_, client_.root(), std::int16_t(frame.x()),
            std::int16_t(frame.y()), std::uint16_t(frame.width()), std::uint16_t(frame.height()), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, client_.screen().root_visual,
            XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        gc_ = xcb_generate_id(c);
        xcb_create_gc(c, gc_, window_, XCB_GC_FOREGROUND, &color);
        xcb_map_window(c, window_);
        client_.sync();
        thread_ = std::thread([this, frame] { run(frame); });
    }
    ~ExposePainter() {
        stop_ = true;
        thread_.join();
    }
    ExposePainter(const ExposePainter&) = delete;
    ExposePainter& operator=(const ExposePainter&) = delete;

    std::atomic<int> paints{0};

private:
    void run(const QRect& frame) {
        using Clock = std::chrono::steady_clock;
        xcb_connection_t* c = client_.connection();
        auto last = Clock::now();
        while (!stop_) {
            xcb_generic_event_t* event = xcb_poll_for_event(c);
            const bool expose = event && (event->response_type & 0x7f) == XCB_EXPOSE;
            std::free(event);
            const bool due = every_.count() > 0 && paints > 0 && Clock::now() - last >= every_;
            if (!expose && !due) {
                if (!event)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (expose && paints > 0)
                std::this_thread::sleep_for(delay_);
            const xcb_rectangle_t all{0, 0, std::uint16_t(frame.width()),
                                      std::uint16_t(frame.height())};
            xcb_poly_fill_rectangle(c, window_, gc_, 1, &all);
            xcb_flush(c);
            last = Clock::now();
            ++paints;
        }
    }

    XClient client_;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    std::chrono::milliseconds delay_;
    std::chrono::milliseconds every_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

} // namespace tavro::test
