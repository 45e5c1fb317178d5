// Render mode's driver, in process: what it draws, where, and how it reports.
#include "render/Renderer.h"
#include "core/RenderMode.h"
#include "platform/SettingsStore.h"
#include "render/PngWriter.h"
#include "render/SceneFilter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Render mode draws at four device pixels per point; the platform takes the factor at start.
const bool scaled = [] {
    // The lambda runs when this file's statics are initialised; `scaled` exists only for that side
    // effect. Setting the variable after the application has started would not take effect.
    qputenv("QT_SCALE_FACTOR", "4");
    return true;
}();

// A renderer into a fresh folder whose lines are kept.
struct RenderRun {
    // Each RenderRun writes into its own temporary folder, which is removed when the run is
    // destroyed.
    QTemporaryDir folder;
    // The mutex is taken only by the failures callback. In the PngWriter block below, failures
    // arrive in no fixed order and are sorted before they are compared.
    QMutex mutex;
    QStringList progress;
    QStringList failures;
    std::unique_ptr<Renderer> renderer;

    // With no `only` list, SceneFilter wants every scene, as FilterNames checks. Two threads are
    // used unless a test says otherwise.
    explicit RenderRun(std::optional<QString> only = std::nullopt, int threads = 2) {
        Renderer::Options options;
        options.filter = SceneFilter(only);
        options.threads = threads;
        options.progress = [this](const QString& line) { progress.append(line); };
        options.failures = [this](const QString& line) {
            const QMutexLocker lock(&mutex);
            failures.append(line);
        };
        // `renderer` is declared last, so it is destroyed first. Its callbacks, which capture
        // `this`, can never outlive `progress` or `failures`.
        renderer = std::make_unique<Renderer>(folder.path(), options);
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    // Every file below the folder, relative to it, sorted.
    QStringList files() const {
        QStringList out;
        QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(QDir(folder.path()).relativeFilePath(it.next()));
        out.sort();
        return out;
    }
};

// A newline is appended because the renderer's progress and failure lines arrive ending in "\n".
QStringList lines(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* text : texts)
        out.append(QString::fromUtf8(text) + u'\n');
    return out;
}

} // namespace

// Names match exactly and case-sensitively against a comma-separated list. An absent list wants
// everything, while an empty list wants nothing. Empty entries are skipped, spaces are not
// trimmed, and neither prefixes nor suffixes match.
TEST(RendererTest, FilterNames) {
    struct Case {
        std::optional<QString> list;
        QString name;
        bool wanted;
    };
    const std::vector<Case> cases{
        {std::nullopt, u"playing"_qs, true},
        {u""_qs, u"playing"_qs, false},
        {u","_qs, u"playing"_qs, false},
        {u"playing"_qs, u"playing"_qs, true},
        {u" playing"_qs, u"playing"_qs, false},
        {u"Playing"_qs, u"playing"_qs, false},
        {u"playing-dark"_qs, u"playing"_qs, false},
        {u"onboarding-2"_qs, u"onboarding"_qs, false},
        {u"shortcut"_qs, u"shortcuts"_qs, false},
        {u"shortcut"_qs, u"clip-shortcut"_qs, false},
        {u"playing,,clip-hud"_qs, u"clip-hud"_qs, true},
        {u"playing,,clip-hud"_qs, u"playing"_qs, true},
        {u"playing,,clip-hud"_qs, u"tv"_qs, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneFilter(c.list).wants(c.name), c.wanted)
            << c.list.value_or(u"(absent)"_qs).toStdString() << " " << c.name.toStdString();
}

// Which files and lines a filtered run gives.
TEST(RendererTest, FilteredRuns) {
    {
        // "playing" selects both the light and dark stills, and "clip-hud" selects 180 frames,
        // which is 6 s at 30 frames a second.
        RenderRun run(u"playing,,clip-hud"_qs);
        EXPECT_EQ(run.renderer->run(), 0);
        EXPECT_EQ(run.progress, lines({"still playing", "still playing-dark", "clip clip-hud: 180 frames"}));
        const QStringList files = run.files();
        // 2 stills plus 180 clip frames. The frames carry four-digit, zero-padded names in a
        // subfolder named after the clip.
        EXPECT_EQ(files.size(), 2 + 180);
        EXPECT_TRUE(files.contains(u"playing.png"_qs) && files.contains(u"playing-dark.png"_qs));
        EXPECT_TRUE(files.contains(u"clip-hud/0000.png"_qs) && files.contains(u"clip-hud/0179.png"_qs));
        // The volume display without its outer margin, at four pixels per point.
        EXPECT_EQ(QImage(run.path(u"clip-hud/0000.png"_qs)).size(), QSize(1040, 208));
        // After a clip, the scripted clock is back at 0.
        EXPECT_EQ(RenderMode::time(), 0);
    }
    {
        // "onboarding" gives all four pages in light, then all four in dark.
        RenderRun run(u"onboarding"_qs);
        EXPECT_EQ(run.renderer->run(), 0);
        EXPECT_EQ(run.progress,
                  lines({"still onboarding-1", "still onboarding-2", "still onboarding-3",
                         "still onboarding-4", "still onboarding-1-dark", "still onboarding-2-dark",
                         "still onboarding-3-dark", "still onboarding-4-dark"}));
        EXPECT_EQ(run.files().size(), 8);
    }
    // An empty list, a list of bare commas, or a name that matches no scene selects nothing.
    for (const QString& nothing : {u""_qs, u",,"_qs, u"shortcut"_qs}) {
        RenderRun run(nothing);
        // The folder is deleted first, so the run itself must make it again.
        QDir(run.folder.path()).removeRecursively();
        RenderMode::setLogin(0.25); // as the settings clip may leave it
        EXPECT_EQ(run.renderer->run(), 0);
        // The login amount ends at 1.0 even though no scene was drawn.
        EXPECT_EQ(RenderMode::login(), 1.0);
        EXPECT_TRUE(run.progress.isEmpty());
        EXPECT_TRUE(QDir(run.folder.path()).exists()) << "the folder is made even when nothing is drawn";
        EXPECT_TRUE(run.files().isEmpty());
    }
}

// The width, 1440, is 360 points at 4 pixels per point. Whole-point heights keep the pixel height
// a multiple of 4.
TEST(RendererTest, StillsAreFullWidthAndTransparentAroundThePanel) {
    RenderRun run(u"playing,empty"_qs);
    ASSERT_EQ(run.renderer->run(), 0);
    for (const QString& name : {u"playing.png"_qs, u"playing-dark.png"_qs, u"empty.png"_qs}) {
        const QImage image(run.path(name));
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_EQ(image.width(), 1440) << name.toStdString();
        EXPECT_EQ(image.height() % 4, 0);
        EXPECT_GT(image.height(), 400);
        // The panel's rounded corners leave the picture's corners clear; its middle is drawn.
        for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                    QPoint(image.width() - 1, image.height() - 1)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << name.toStdString();
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255) << name.toStdString();
    }
    // Light and dark differ where the surface is.
    const QImage light(run.path(u"playing.png"_qs));
    const QImage dark(run.path(u"playing-dark.png"_qs));
    // Row 200 is 50 points down, inside the panel, where the light surface should be brighter than
    // the dark one.
    EXPECT_GT(qGray(light.pixel(light.width() / 2, 200)), qGray(dark.pixel(dark.width() / 2, 200)));
}

// A picture depends on the scene and the scripted clock alone.
TEST(RendererTest, DrawingIsDeterministic) {
    RenderRun run;
    // RenderMode is switched on before drawing, so the scene reads the scripted clock.
    RenderMode::setActive();
    for (const double t : {0.0, 2.0, 5.5}) {
        RenderMode::setTime(t);
        const QImage first = run.renderer->scene(Scheme::Light, true, Renderer::playing(214), {});
        const QImage second = run.renderer->scene(Scheme::Light, true, Renderer::playing(214), {});
        EXPECT_EQ(first, second) << t;
        EXPECT_EQ(first.width(), 1440);
    }
    // The clock moves the progress row.
    RenderMode::setTime(0);
    const QImage early = run.renderer->scene(Scheme::Light, true, Renderer::playing(214), {});
    RenderMode::setTime(30);
    const QImage late = run.renderer->scene(Scheme::Light, true, Renderer::playing(214), {});
    // The clock is put back to 0 so later tests start from the same time.
    RenderMode::setTime(0);
    EXPECT_NE(early, late);
}

TEST(RendererTest, ClipFramesAndEmptyClip) {
    RenderRun run;
    RenderMode::setActive();
    // 1/31 s truncates to 0 frames, yet the clip's folder is still made. 2.5/30 s truncates to 2
    // frames.
    run.renderer->clip(u"clip-none"_qs, 1.0 / 31, Scheme::Light, true,
                       [](double) { return Renderer::playing(214); });
    run.renderer->clip(u"clip-two"_qs, 2.5 / 30, Scheme::Dark, true, [](double) { return Renderer::idle(); });
    // finish() returns the run status once the queued clips have been written.
    EXPECT_EQ(run.renderer->finish(), 0);
    EXPECT_EQ(run.progress, lines({"clip clip-none: 0 frames", "clip clip-two: 2 frames"}));
    EXPECT_TRUE(QDir(run.path(u"clip-none"_qs)).exists());
    EXPECT_EQ(run.files(), (QStringList{u"clip-two/0000.png"_qs, u"clip-two/0001.png"_qs}));
    EXPECT_EQ(RenderMode::time(), 0);
}

// A file that cannot be written or a picture that cannot be encoded is named on the error
// stream; the run goes on and ends with a failure status.
TEST(RendererTest, FailuresAreReportedAndTheRunGoesOn) {
    {
        RenderRun run(u"playing"_qs);
        // A directory named playing.png blocks that file, while the dark still is written as
        // usual.
        ASSERT_TRUE(QDir(run.folder.path()).mkdir(u"playing.png"_qs)); // the file's place is taken
        EXPECT_EQ(run.renderer->run(), 1);
        EXPECT_EQ(run.failures, lines({"render failed: playing.png"}));
        EXPECT_EQ(run.progress, lines({"still playing", "still playing-dark"}));
        EXPECT_EQ(QImage(run.path(u"playing-dark.png"_qs)).width(), 1440);
    }
    {
        RenderRun run;
        // The null image cannot be encoded and the missing folder cannot be written. Each failure
        // line names only the file, so the second one reads "folder.png". The two threads may
        // finish in either order.
        PngWriter writer(2, [&run](const QString& line) { run.failures.append(line); });
        QImage good(8, 8, QImage::Format_ARGB32_Premultiplied);
        good.fill(Qt::red);
        writer.write(QImage(), run.path(u"null.png"_qs));
        writer.write(good, run.path(u"good.png"_qs));
        writer.write(good, run.path(u"missing/folder.png"_qs));
        // wait() lets the queued writes finish before the count and the failure lines are read.
        writer.wait();
        EXPECT_EQ(writer.failures(), 2);
        run.failures.sort();
        EXPECT_EQ(run.failures, lines({"render failed: folder.png", "render failed: null.png"}));
        EXPECT_EQ(run.files(), QStringList{u"good.png"_qs});
        // A pixel that survives the round trip shows the file holds the image that was given.
        EXPECT_EQ(QImage(run.path(u"good.png"_qs)).pixel(3, 3), good.pixel(3, 3));
    }
    {
        // A folder that cannot be made is said so, and nothing is drawn.
        QTemporaryDir folder;
        // A plain file named "file" makes it impossible to create "file/out" beneath it.
        QFile blocker(folder.filePath(u"file"_qs));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Renderer::Options options;
        options.filter = SceneFilter(u"playing"_qs);
        QStringList failures;
        QStringList progress;
        options.failures = [&failures](const QString& line) { failures.append(line); };
        options.progress = [&progress](const QString& line) { progress.append(line); };
        Renderer blocked(folder.filePath(u"file/out"_qs), options);
        EXPECT_EQ(blocked.run(), 1);
        // The message quotes the full path and ends in a newline. Since the folder could not be
        // made, no still is reported.
        EXPECT_EQ(failures, QStringList{u"render failed: cannot make the folder \"%1\"\n"_qs.arg(
                                folder.filePath(u"file/out"_qs))});
        EXPECT_TRUE(progress.isEmpty());
    }
}

// The same bytes whatever the number of encoding threads.
TEST(RendererTest, SameBytesOnAnyNumberOfThreads) {
    // Maps each relative file name to its bytes, for one run with the given thread count.
    const auto render = [](int threads) {
        RenderRun run(u"tv,empty"_qs, threads);
        EXPECT_EQ(run.renderer->run(), 0);
        QMap<QString, QByteArray> files;
        for (const QString& name : run.files()) {
            QFile file(run.path(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files.insert(name, file.readAll());
        }
        return files;
    };
    const QMap<QString, QByteArray> one = render(1);
    const QMap<QString, QByteArray> many = render(6);
    EXPECT_EQ(one.keys(), many.keys());
    EXPECT_EQ(one.size(), 4);
    // Comparing bytes, not decoded images, shows the encoding itself does not depend on the number
    // of threads.
    for (auto it = one.begin(); it != one.end(); ++it)
        EXPECT_TRUE(it.value() == many.value(it.key())) << it.key().toStdString();
}

// Scenes write "onboarded" into the run's own store, never into the user's settings.
TEST(RendererTest, SettingsStayInTheRunsOwnStore) {
    // This test assumes no user settings file exists when it starts. It then checks that none is
    // created.
    const QString user = SettingsStore::defaultPath();
    {
        RenderRun first(u"onboarding"_qs);
        // A key written into the first run's store is absent from the second run's, so each
        // renderer starts from a fresh store of its own.
        first.renderer->store().setText(u"left"_qs, u"over"_qs);
        ASSERT_EQ(first.renderer->run(), 0);
        EXPECT_EQ(first.renderer->store().boolValue(u"onboarded"_qs), false);
    }
    RenderRun second(u"playing"_qs);
    EXPECT_FALSE(second.renderer->store().contains(u"left"_qs));
    EXPECT_NE(second.renderer->store().path(), user);
    EXPECT_FALSE(QFile::exists(user));
    EXPECT_EQ(RenderMode::login(), 1.0);
}
