#pragma once

#include <optional>

// The timing of the music page: every 2.2 s the next app on the orbit pops and sends a note to
// the mark, whose dot swells as it catches it, while the orbit turns. Pure functions of the
// clock `t` (seconds since 2001), the number of apps and `still` (reduce motion).
struct SourceOrbit {
    static constexpr double period = 2.2;
    static constexpr double spinRate = 0.22; // radians a second
    static constexpr double radiusX = 96;
    static constexpr double radiusY = 28;

    double t = 0;
    int count = 0;
    bool still = false;

    // The app whose turn it is; 0 when there is none.
    int active() const;
    // How far the note has travelled from the active app to the mark, 0…1; none outside its
    // flight, without apps or when still.
    std::optional<double> note() const;
    // The angle of app `index` on the ellipse (π/2 is the front-most point, below the mark).
    double angle(int index) const;
    // The size of app `index`: its depth on the ellipse, and the active app's pop.
    double scale(int index) const;
    // The size of the mark's dot: 1, swelling to almost 1.35 as the note arrives.
    double catchPulse() const;

private:
    double fraction() const;
};
