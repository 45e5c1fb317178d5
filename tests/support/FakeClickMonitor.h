#pragma once

#include "platform/ClickMonitor.h"

namespace test {

// A screen-wide click monitor without a display: press() is a click somewhere, delivered only
// while the monitor watches.
struct FakeClickMonitor : ClickMonitor {
    std::function<void()> onPress;
    int starts = 0;

    bool start(std::function<void()> callback) override {
        ++starts;
        onPress = std::move(callback);
        return true;
    }
    void stop() override { onPress = {}; }
    bool watching() const { return bool(onPress); }
    void press() {
        if (onPress) {
            const auto notify = onPress;
            notify();
        }
    }
};

} // namespace test
