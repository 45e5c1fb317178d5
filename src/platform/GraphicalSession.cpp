/*
 * Checks, before the toolkit starts, whether a display can be reached, using a snapshot of four
 * environment variables taken by Environment::current. missing splits the platform list and stops
 * early when any entry is neither xcb nor Wayland, since such a platform needs no display. A
 * Wayland display counts when it is named, or when its default socket exists in the runtime
 * folder. An X display counts only if an xcb connection really opens. Otherwise missing returns a
 * terminal message that names the reason.
 */
#include "platform/GraphicalSession.h"

#include <QFileInfo>
#include <QStringList>

#include <xcb/xcb.h>

#include <algorithm>

namespace GraphicalSession {

namespace {

bool xDisplayOpens(const QString& display) {
    if (display.isEmpty())
        return false;
    // xcb_connect returns a connection object even when it fails, so the error is read from that
    // object and the object is freed either way.
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
}

// The platform's name without its options ("xcb:nograb" is xcb).
QString platformName(const QString& entry) {
    return entry.section(u':', 0, 0).trimmed();
}

} // namespace

Environment Environment::current() {
    return {qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
            qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("XDG_RUNTIME_DIR")};
}

std::optional<QString> missing(const Environment& environment) {
    // "xcb;wayland" gives two entries, while an empty or unset variable gives none.
    const QStringList platforms = environment.platform.split(u';', Qt::SkipEmptyParts);
    const auto isX = [](const QString& p) { return platformName(p) == u"xcb"; };
    // A prefix match, so "wayland-egl" also counts as Wayland.
    const auto isWayland = [](const QString& p) { return platformName(p).startsWith(u"wayland"); };
    // Offscreen, minimal, VNC and the like need no display of the session.
    if (std::any_of(platforms.cbegin(), platforms.cend(),
                    [&](const QString& p) { return !isX(p) && !isWayland(p); }))
        return std::nullopt;
    // With no list the toolkit picks the platform itself, so both Wayland and X are tried.
    const bool anyPlatform = platforms.isEmpty();
    const bool wayland = anyPlatform || std::any_of(platforms.cbegin(), platforms.cend(), isWayland);
    const bool x = anyPlatform || std::any_of(platforms.cbegin(), platforms.cend(), isX);
    // A named Wayland display is left to the toolkit to try; unnamed, it is the default socket.
    if (wayland && (!environment.waylandDisplay.isEmpty() ||
                    (!environment.runtimeDir.isEmpty() &&
                     QFileInfo::exists(environment.runtimeDir + QStringLiteral("/wayland-0")))))
        return std::nullopt;
    if (x && xDisplayOpens(environment.display))
        return std::nullopt;
    // When DISPLAY is set but does not open, for example ":1", the message names that display.
    const QString reason =
        environment.display.isEmpty()
            ? QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set")
            : QStringLiteral("the X display \"%1\" cannot be opened").arg(environment.display);
    return QStringLiteral("tamber: no graphical session (%1).\n"
                          "Tamber lives in the tray of a desktop session: start it from one.\n"
                          "Render mode (TAMBER_RENDER=<folder>) draws the panel into files without "
                          "a display.\n")
        .arg(reason);
}

} // namespace GraphicalSession
