#pragma once

#include "platform/Compositing.h"

#include <QAbstractNativeEventFilter>

struct xcb_connection_t;
struct xcb_screen_t;

// A compositing manager on an X11 screen is the owner of the selection "_NET_WM_CM_S<screen>".
// The owner is read at once and followed through the XFixes extension's selection-owner
// notifications; where XFixes is missing, `recheck()` reads it again.
//
// Notifications reach it through the application's native event filter: install it with
// QCoreApplication::installNativeEventFilter; it leaves the filters when it goes. Without a
// connection nothing composites.
class X11Compositing : public Compositing, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // `connection` may be null; `screen` is the X screen's number.
    X11Compositing(xcb_connection_t* connection, int screen, QObject* parent = nullptr);
    ~X11Compositing() override;

    bool active() const override { return active_; }
    void recheck() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Screen `number` of the connection, or null.
    static xcb_screen_t* screenOf(xcb_connection_t* connection, int number);
    // The atom of screen `number`'s compositor selection, or 0 when the server gave none.
    static quint32 selectionAtom(xcb_connection_t* connection, int number);

private:
    bool ownerExists() const;

    xcb_connection_t* connection_;
    quint32 selection_ = 0;  // the atom
    quint8 notifyEvent_ = 0; // XFixes' first event code; 0 without the extension
    bool active_ = false;
};
