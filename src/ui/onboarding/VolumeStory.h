#pragma once

#include <array>

// The volume-key illustration's story: on a 4 s cycle aligned to the clock itself, the louder
// key is pressed three times, then the quieter key three times; the level steps by 6 at the
// moment each press begins. A pure function of the clock `t` (seconds since 2001).
struct VolumeStory {
    static constexpr double cycle = 4;
    static constexpr double press = 0.18;
    static constexpr double downShare = 0.4;
    static constexpr int stillLevel = 30;
    static constexpr int baseLevel = 24;
    static constexpr int step = 6;
    static constexpr std::array<double, 3> ups{0.4, 0.75, 1.1};
    static constexpr std::array<double, 3> downs{2.4, 2.75, 3.1};
    // The shown level slides to each new value with an ease-out over this long.
    static constexpr double slide = 0.12;

    double t = 0;
    bool active = true; // false: nothing pressed, the level stands at 30

    int level() const;
    // How far the louder (true) or quieter (false) key is pressed, 0…1.
    double key(bool louder) const;
    // The level as the volume fill shows it: the last step eased in over `slide` seconds.
    double shownLevel() const;

private:
    double phase() const;
    int levelAt(double phase) const;
};
