#include "render/RenderMain.h"

#include "core/Clock.h"
#include "core/RenderMode.h"
#include "render/Renderer.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>

int renderMain(int argc, char** argv) {
    const QString out = qEnvironmentVariable("TAMBER_RENDER");
    // The toolkit and the font configuration keep caches, settings and sockets under these
    // folders; render mode gives them folders of its own (private to the user), gone when it ends.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fputs("tamber: render mode cannot make a private folder\n", stderr);
        return 1;
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = QString::fromLatin1(name);
        QDir(home.path()).mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, QFile::encodeName(home.filePath(folder)));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Renderer::scale));
    // A user's own scaling or font resolution would change the pictures' sizes.
    for (const char* name : {"QT_SCREEN_SCALE_FACTORS", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI",
                             "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR"})
        qunsetenv(name);

    QApplication app(argc, argv);
    // The views note what they show as they are built, thousands of times in a run; only
    // warnings, errors and the run's own lines reach the terminal.
    QLoggingCategory::setFilterRules(QStringLiteral("studio.quietforge.tamber.*.info=false"));
    // Every date a scene takes from the clock is the fixed instant; no timer of the clock runs.
    Clock::useManual(RenderMode::epoch());
    RenderMode::setActive();
    Renderer::Options options;
    options.filter = SceneFilter::fromEnvironment();
    Renderer renderer(out, options);
    return renderer.run();
}
