#pragma once

#include <functional>

// Presses of the pointer's left or right button anywhere on the screen, over this program's
// windows and over every other program's alike. It watches only between start() and stop().
class ClickMonitor {
public:
    virtual ~ClickMonitor() = default;
    // Starts watching; `onPress` runs on the main thread for each press until stop(). False
    // when this display cannot watch (nothing is then delivered).
    virtual bool start(std::function<void()> onPress) = 0;
    virtual void stop() = 0;
};
