#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "health/CrashHandler.h"
#include "platform/AutostartFile.h"
#include "platform/DBusInstanceChannel.h"
#include "platform/GraphicalSession.h"
#include "platform/QuitSignals.h"
#include "platform/SettingsStore.h"
#include "protocol/CurlSession.h"
#include "render/RenderMain.h"

#include <QApplication>
#include <QDBusConnection>

#include <cstdio>

#ifndef TAMBER_VERSION
#define TAMBER_VERSION ""
#endif

namespace {

int run(QApplication& app) {
    const QStringList arguments = QApplication::arguments().mid(1);
    DBusInstanceChannel channel(QDBusConnection::sessionBus());
    SingleInstance instance(channel);
    // Another start may have taken the name since the early hand-over found it free.
    if (!instance.claim())
        return instance.handOver(arguments) ? 0 : 1;

    SettingsStore settings(SettingsStore::defaultPath());
    AutostartFile autostart(QApplication::applicationFilePath());
    AppDelegate delegate(settings, autostart);
    QObject::connect(&instance, &SingleInstance::urlsReceived, &delegate, &AppDelegate::open);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate, &AppDelegate::reopen);

    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::requested, &app, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::terminate);

    delegate.start();
    const QStringList urls = SingleInstance::usable(arguments);
    if (!urls.isEmpty())
        delegate.open(urls);
    return app.exec();
}

} // namespace

// The program proper, which `tamber` loads once no other instance took its arguments.
extern "C" int tamberProgram(int argc, char** argv) {
    // Render mode builds nothing of the program: no window, tray, bus name, log or network.
    if (qEnvironmentVariableIsSet("TAMBER_RENDER"))
        return renderMain(argc, argv);
    // Placing the panel under the tray icon needs global window positions, which Wayland
    // does not give: on a Wayland desktop with XWayland the program runs as an X11 client.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Without a display the toolkit would abort with a hint to reinstall: say what is missing.
    if (const auto missing = GraphicalSession::missing(GraphicalSession::Environment::current())) {
        std::fputs(missing->toLocal8Bit().constData(), stderr);
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tamber"));
    QApplication::setApplicationVersion(QStringLiteral(TAMBER_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("studio.quietforge.tamber"));
    // The program lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    Log::install();
    CrashHandler::install();

    // The program's objects live in run() and are gone once it returns.
    const int status = run(app);
    // What still waits, on an answer or on the clock, is ended now: each coroutine finds its
    // owner gone and ends, so that none is left suspended when the process exits. One that
    // starts a new wait on the way is ended in the next round.
    for (int round = 0; round < 8; ++round) {
        const int abandoned = CurlSession::abandonAll();
        const int pending = Clock::pendingCount();
        Clock::wakeSleepers();
        if (abandoned == 0 && pending == Clock::pendingCount())
            break;
    }
    return status;
}
