/*
 * Tells whether a compositing manager runs on one X11 screen by asking who owns that screen's
 * compositor selection. The constructor looks up the screen and the selection's atom, and drops
 * the connection when either is missing, so that later reads report that nothing composites. It
 * then subscribes through XFixes to ownership changes of that selection on the root window and
 * reads the owner once. Each notification for the selection, or a direct recheck(), reads the
 * owner again and emits changed() only when the answer differs.
 */
#include "platform/X11Compositing.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QByteArray>
#include <QCoreApplication>

#include <cstdlib>

xcb_screen_t* X11Compositing::screenOf(xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // screens.rem counts the screens left, and n walks alongside, so screen `number` is found by
    // position; a number past the last gives null.
    for (int n = 0; screens.rem > 0; ++n, xcb_screen_next(&screens))
        if (n == number)
            return screens.data;
    return nullptr;
}

quint32 X11Compositing::selectionAtom(xcb_connection_t* connection, int number) {
    // Screen 0, for one, gives the name _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(number);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<quint16>(name.size()), name.constData()),
        nullptr);
    const quint32 selection = atom ? atom->atom : 0;
    std::free(atom);
    return selection;
}

X11Compositing::X11Compositing(xcb_connection_t* connection, int screen, QObject* parent)
    : Compositing(parent), connection_(connection) {
    if (!connection_ || xcb_connection_has_error(connection_))
        return;
    xcb_screen_t* root = screenOf(connection_, screen);
    if (!root) {
        connection_ = nullptr;
        return;
    }
    selection_ = selectionAtom(connection_, screen);
    if (!selection_) {
        connection_ = nullptr;
        return;
    }

    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        // The extension answers only a client that said which version it speaks.
        std::free(xcb_xfixes_query_version_reply(
            connection_,
            xcb_xfixes_query_version(connection_, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr));
        // Extension events are numbered from the extension's first_event, so the selection-notify
        // code is that base plus its offset.
        notifyEvent_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        xcb_xfixes_select_selection_input(connection_, root->root, selection_,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        // Sends the subscription now; no reply is waited for.
        xcb_flush(connection_);
    }
    active_ = ownerExists();
}

X11Compositing::~X11Compositing() {
    // Installed as a filter by its owner; never called once gone.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool X11Compositing::ownerExists() const {
    if (!connection_)
        return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr);
    // XCB_NONE as owner means nobody holds the selection; a failed reply counts the same.
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

void X11Compositing::recheck() {
    const bool now = ownerExists();
    if (now == active_)
        return;
    active_ = now;
    emit changed(now);
}

bool X11Compositing::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (notifyEvent_ == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events sent by another client; masking it lets those count too.
    if ((event->response_type & 0x7f) != notifyEvent_)
        return false;
    const auto* notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
    if (notify->selection == selection_)
        recheck();
    return false; // others may follow the same selection
}
