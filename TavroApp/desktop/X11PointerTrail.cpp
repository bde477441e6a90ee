/*
 * Keeps a ring of the last 64 pointer events seen in the app's native X event stream, each with
 * its server timestamp and root position. A caller holding a Qt event's timestamp can then find
 * the unrounded position recorded for it. The filter only reads events and always passes them on
 * to Qt. start installs one filter for the rest of the app's life; positionsAt reads from it and
 * returns nothing before start or without X11.
 */
#include "desktop/X11PointerTrail.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace tavro::X11PointerTrail {

namespace {

struct Noted {
    unsigned long time = 0;
    QPointF position;
};

class Filter final : public QAbstractNativeEventFilter {
public:
    // The XInput extension's major opcode identifies its generic events. Without the extension,
    // inputOpcode_ stays -1 and those events are ignored.
    explicit Filter(xcb_connection_t* c) {
        const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
        if (input && input->present)
            inputOpcode_ = input->major_opcode;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit of response_type marks an event that another client sent with SendEvent;
        // masking it off lets those events count as well.
        switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_MOTION_NOTIFY: {
            // The three share their layout.
            auto* pointer = reinterpret_cast<xcb_button_press_event_t*>(event);
            note(pointer->time, QPointF(pointer->root_x, pointer->root_y));
            break;
        }
        // XInput 2 pointer events arrive as generic events tagged with the extension's opcode, not
        // as core events.
        case XCB_GE_GENERIC: {
            auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
            if (inputOpcode_ < 0 || generic->extension != inputOpcode_)
                break;
            if (generic->event_type != XCB_INPUT_BUTTON_PRESS &&
                generic->event_type != XCB_INPUT_BUTTON_RELEASE &&
                generic->event_type != XCB_INPUT_MOTION)
                break;
            auto* device = reinterpret_cast<xcb_input_button_press_event_t*>(event);
            // XInput 2 root coordinates are 16.16 fixed point: a raw 6553600 is 100.0, and 6586368
            // is 100.5.
            note(device->time, QPointF(device->root_x / 65536.0, device->root_y / 65536.0));
            break;
        }
        default:
            break;
        }
        return false;
    }

    std::vector<QPointF> positionsAt(unsigned long time) const {
        std::vector<QPointF> found;
        for (std::size_t i = 0; i < count_; ++i) {
            // Walks backwards from the newest entry. With next_ at 5, i = 0 reads slot 4, i = 4
            // reads slot 0, and i = 5 wraps to slot 63. count_ keeps the walk off the unused slots
            // of a ring that is not yet full.
            const Noted& entry = noted_[(next_ + noted_.size() - 1 - i) % noted_.size()];
            // Several events can share one millisecond timestamp, so every match is returned, not
            // just the first.
            if (entry.time == time)
                found.push_back(entry.position);
        }
        return found;
    }

private:
    void note(unsigned long time, const QPointF& position) {
        noted_[next_] = {time, position};
        next_ = (next_ + 1) % noted_.size();
        // count_ stops at 64; from then on, each new entry overwrites the oldest.
        count_ = std::min(count_ + 1, noted_.size());
    }

    int inputOpcode_ = -1;
    // Enough for the events that reach the app between two turns of its event loop.
    std::array<Noted, 64> noted_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

// Never deleted: the filter stays installed until the app ends.
Filter* installed = nullptr;

} // namespace

void start() {
    // A repeated call keeps the first filter and installs no second one.
    if (installed || !qGuiApp)
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    installed = new Filter(x11->connection());
    QCoreApplication::instance()->installNativeEventFilter(installed);
}

std::vector<QPointF> positionsAt(unsigned long time) {
    return installed ? installed->positionsAt(time) : std::vector<QPointF>{};
}

} // namespace tavro::X11PointerTrail
