#pragma once

#include "platform/ClickMonitor.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

struct xcb_connection_t;

// Button presses on an X11 display through XInput2's raw events on the root window: they
// reach every client that asks, need no grab and take nothing from the program clicked. Their
// events arrive on the toolkit's connection; install the monitor as a native event filter of
// the application.
class X11ClickMonitor : public ClickMonitor, public QAbstractNativeEventFilter {
public:
    explicit X11ClickMonitor(xcb_connection_t* connection);
    ~X11ClickMonitor() override;

    bool start(std::function<void()> onPress) override;
    void stop() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool select(bool presses);

    xcb_connection_t* connection_;
    std::uint32_t root_ = 0;
    int opcode_ = -1; // the XInput extension's major opcode; -1 when the display lacks it
    std::function<void()> onPress_;
    bool watching_ = false;
};
