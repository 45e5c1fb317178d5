/*
 * Watches presses of the left and right mouse buttons anywhere on an X11 display. The constructor
 * finds the first screen's root window and the XInput extension's opcode. start() stores the
 * callback and asks the server for raw button presses on that root, and the event filter calls the
 * callback for each matching press until stop() clears it and withdraws the request. Without the
 * extension or a root window, start() refuses and the filter lets every event pass.
 */
#include "platform/X11ClickMonitor.h"

#include <QByteArray>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace {
// The buttons that count as a click; the wheel's steps are buttons 4 to 7.
constexpr std::uint32_t leftButton = 1;
constexpr std::uint32_t rightButton = 3;
} // namespace

X11ClickMonitor::X11ClickMonitor(xcb_connection_t* connection) : connection_(connection) {
    if (!connection_ || xcb_connection_has_error(connection_))
        return;
    // The first screen of the setup is taken, whatever screen the toolkit shows on; root_ stays 0
    // when there is none, and start() then refuses.
    if (const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data)
        root_ = screen->root;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_input_id);
    if (extension && extension->present)
        opcode_ = extension->major_opcode;
}

X11ClickMonitor::~X11ClickMonitor() {
    stop();
}

bool X11ClickMonitor::select(bool presses) {
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    // mask_len counts 32-bit words: the one word after the header carries the bits, and a zero
    // word withdraws the earlier selection.
    mask.head.mask_len = 1;
    mask.mask = presses ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0;
    const xcb_void_cookie_t cookie = xcb_input_xi_select_events_checked(connection_, root_, 1, &mask.head);
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    std::free(error);
    return error == nullptr;
}

bool X11ClickMonitor::start(std::function<void()> onPress) {
    if (opcode_ < 0 || root_ == 0)
        return false;
    onPress_ = std::move(onPress);
    // A second start only swaps the callback; the selection is made once.
    if (!watching_)
        watching_ = select(true);
    return watching_;
}

void X11ClickMonitor::stop() {
    onPress_ = {};
    if (!watching_)
        return;
    watching_ = false;
    select(false);
}

bool X11ClickMonitor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (opcode_ < 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
    if (generic->extension != opcode_ || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return false;
    // Raw events are this monitor's own: nobody else on this connection asked for them.
    const auto* press = static_cast<const xcb_input_raw_button_press_event_t*>(message);
    if (watching_ && onPress_ && (press->detail == leftButton || press->detail == rightButton)) {
        // A copy, because the callback may call stop(), which empties onPress_ while it runs.
        const std::function<void()> notify = onPress_;
        notify();
    }
    return true;
}
