#pragma once

#include "household/SpeakerGroup.h"
#include "render/SceneFilter.h"
#include "ui/kit/Ink.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class KeyboardFocus;
class ManualAnimationDriver;
class PngWriter;
class SettingsStore;

// Render mode's driver: draws the panel's demo scenes, in light and dark, its scripted clips and
// the volume display's clip as PNG files into one folder, with a progress line per still and
// per clip. It keeps its settings in a store of its own, new for every run, never the user's.
// Pictures are drawn on the calling (main) thread at 4 device pixels per point (the process
// runs on the offscreen platform with a scale factor of 4) and encoded on worker threads.
class Renderer {
public:
    static constexpr int scale = 4;
    static constexpr int width = 360;

    using Lines = std::function<void(const QString& line)>;
    struct Options {
        SceneFilter filter;
        int threads = 0; // encoding threads; 0: one per core
        Lines progress;  // "still …"/"clip …" lines with their line feed; default stdout
        Lines failures;  // "render failed: …" and folder errors; default stderr
    };

    explicit Renderer(const QString& out);
    Renderer(const QString& out, Options options);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The whole script; returns the exit status: 0 when every file was written.
    int run();

    // Demo data.
    static const QList<Room>& rooms();
    static const QMap<QString, QString>& models();
    static QList<SpeakerGroup> idle();
    static QList<SpeakerGroup> playing(double duration);
    // The playing household with its first group playing from the TV, its second room muted.
    static QList<SpeakerGroup> tv();

    using Configure = std::function<void(KeyboardFocus& focus, double t)>;
    using Groups = std::function<QList<SpeakerGroup>(double t)>;

    // One panel scene at the current RenderMode::time, drawn into a picture.
    QImage scene(Scheme scheme, bool onboarded, const QList<SpeakerGroup>& groups,
                 const std::function<void(KeyboardFocus&)>& configure);
    // The volume display at that volume.
    QImage hud(int volume);

    // One still: drawn at its time (2.0 s unless one was set), written as <name>.png.
    void still(const QString& name, Scheme scheme, bool onboarded, const QList<SpeakerGroup>& groups,
               const std::function<void(KeyboardFocus&)>& configure = {});
    // One clip: frames of `seconds` × 30 into the folder <name>.
    void clip(const QString& name, double seconds, Scheme scheme, bool onboarded, const Groups& groups,
              const Configure& configure = {});
    void hudClip();

    // Waits for every queued file; the status run() returns.
    int finish();
    // The settings store of this run.
    SettingsStore& store() { return *store_; }

private:
    bool makeFolder(const QString& path);
    void stills(Scheme scheme);
    void clips();
    void write(const QImage& image, const QString& path);
    void say(const QString& line);

    QString out_;
    Options options_;
    QTemporaryDir home_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<ManualAnimationDriver> driver_;
    std::unique_ptr<PngWriter> writer_;
    bool failed_ = false;
};
