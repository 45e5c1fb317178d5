#pragma once

#include <QStringList>

// The hot-key illustration's story: on a 4.6 s cycle the shortcut is pressed twice as a chord
// whose keys go down one after the other; the first chord opens a miniature panel, the second
// closes it. A pure function of the clock `t` (seconds since 2001) and of `start`, the moment
// the hot-key page was last entered.
struct ShortcutStory {
    static constexpr double leadIn = 0.75;
    static constexpr double cycle = 4.6;
    static constexpr double openChord = 0.5;
    static constexpr double closeChord = 2.9;
    static constexpr double keyDelay = 0.11;
    static constexpr double travelDown = 0.08;
    static constexpr double hold = 0.28;
    static constexpr double travelUp = 0.15;
    static constexpr double opening = 0.32;
    static constexpr double closing = 0.16;

    double t = 0;
    int count = 0;      // key caps of the shortcut
    bool active = true; // false: nothing pressed, the panel counts as open

    // When the hot-key page was last entered (seconds since 2001); 0 until it is.
    static double start;

    // The caps of a shortcut label: each leading modifier ("Ctrl+", "Alt+", "Shift+", "Super+",
    // or one of the glyphs ⌃⌥⇧⌘) is a cap of its own, the rest of the label one more cap when
    // it is not empty. A modifier after the first other character stays in the rest.
    static QStringList keys(const QString& label);

    // How far the miniature panel is open, 0…1.
    double panel() const;
    // How far key `index` (from 0) is pressed, 0…1.
    double key(int index) const;

private:
    double chord(double begin, int index, double phase) const;
};
