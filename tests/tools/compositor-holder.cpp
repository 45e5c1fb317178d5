// Stands in for a compositing manager on the X11 display: owns the selection
// "_NET_WM_CM_S<screen>" of the default screen through a window of its own, as a compositor
// announces itself. Draws nothing. Prints "holding" once it owns the selection (or "refused"
// and exits 1), then holds it until it is ended; its end releases the selection.
//
// Usage: compositor-holder
#include "platform/X11Compositing.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
    std::free(reply);
    return owner;
}

} // namespace

int main(int argc, char**) {
    if (argc != 1) {
        std::fputs("usage: compositor-holder\n", stderr);
        return 2;
    }
    int number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &number);
    xcb_screen_t* screen = connection && !xcb_connection_has_error(connection)
                               ? X11Compositing::screenOf(connection, number)
                               : nullptr;
    if (!screen) {
        std::fputs("no X11 display\n", stderr);
        return 2;
    }
    const xcb_atom_t selection = X11Compositing::selectionAtom(connection, number);
    if (!selection) {
        std::fputs("no atom\n", stderr);
        return 2;
    }

    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(connection, window, selection, XCB_CURRENT_TIME);
    // The owner read back on the same connection comes after the request above.
    if (selectionOwner(connection, selection) != window) {
        std::puts("refused");
        return 1;
    }
    std::puts("holding");
    std::fflush(stdout);
    for (;;)
        pause();
}
