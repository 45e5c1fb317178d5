#pragma once

#include <QString>

#include <optional>

// Whether the toolkit will find a display. Without one, the toolkit's own start ends the
// process with an abort and a hint to reinstall; asked first, the program can say what is
// missing and end with a failure status instead.
namespace GraphicalSession {

struct Environment {
    QString platform;       // QT_QPA_PLATFORM: the toolkit's platform list ("xcb;wayland"), may be empty
    QString display;        // DISPLAY
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString runtimeDir;     // XDG_RUNTIME_DIR, where an unnamed Wayland display's socket lies
    static Environment current();
};

// Nothing when the program can show itself: a platform that needs no display was chosen, a
// Wayland display is named (or its default socket is there), or the X display opens. Otherwise the message
// for the terminal.
std::optional<QString> missing(const Environment& environment);

} // namespace GraphicalSession
