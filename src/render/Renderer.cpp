/*
 * Draws every selected demo scene into PNG files under one output folder and reports each still
 * and clip as a line. run() works in a fixed order: light stills, then dark stills, then the panel
 * clips, then the volume display's clip. Each picture comes from scene() or hud(), which build the
 * views afresh, push the shared manual animation driver far past any animation and grab the
 * result. RenderMode's time is the shared state that tells a scene which moment to show; each
 * still or clip sets it and puts it back to 0 when done. Files go to the PNG writer, and finish()
 * waits for it before the exit status is decided.
 */
#include "render/Renderer.h"

#include "core/RenderMode.h"
#include "household/Household.h"
#include "household/HouseholdKeys.h"
#include "platform/SettingsStore.h"
#include "render/ClipScript.h"
#include "render/DemoFooterSettings.h"
#include "render/OnboardingScene.h"
#include "render/PngWriter.h"
#include "ui/kit/HUDView.h"
#include "ui/kit/KeyboardFocus.h"
#include "ui/kit/ManualAnimationDriver.h"
#include "ui/kit/PanelPresence.h"
#include "ui/panel/PanelView.h"

#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QPixmap>

#include <array>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Seconds into a still when it sets none of its own.
constexpr double stillTime = 2.0;
// The onboarding pages' stills, each at the moment that shows its illustration best.
constexpr std::array onboardingTimes{3.2, 1.1, 1.8, 1.0};
// Frame count of the volume display's clip, which has no length in seconds of its own.
constexpr int hudFrames = 180;
// Longer than any animation of the views: a scene is drawn once everything has come to rest.
constexpr auto restAfter = 10s;

// Flushes after each line so progress and failures show at once, even when the stream goes to a
// pipe or a file.
void toStream(std::FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Four digits with leading zeros, so frame 7 is "0007.png" and the frames sort by name in order,
// up to 9999.
QString frameName(int index) {
    return QString::asprintf("%04d.png", index);
}

} // namespace

Renderer::Renderer(const QString& out) : Renderer(out, Options()) {}

// Missing progress or failure callbacks fall back to stdout and stderr; the failure callback also
// goes to the PNG writer, so encoding errors land in the same place.
Renderer::Renderer(const QString& out, Options options)
    : out_(out), options_(std::move(options)), driver_(std::make_unique<ManualAnimationDriver>()) {
    if (!options_.progress)
        options_.progress = [](const QString& line) { toStream(stdout, line); };
    if (!options_.failures)
        options_.failures = [](const QString& line) { toStream(stderr, line); };
    // A store that no earlier run has seen and that is gone after this one.
    store_ = std::make_unique<SettingsStore>(home_.isValid() ? home_.filePath(QStringLiteral("settings.json"))
                                                             : QString());
    writer_ = std::make_unique<PngWriter>(options_.threads, options_.failures);
}

// Waits for every queued file before the writer and the other members are destroyed, so no
// encoding is left running.
Renderer::~Renderer() {
    writer_->wait();
}

// If the private folder could not be made, the store was given an empty path; the run then draws
// nothing and finish() returns 1. The same holds when the output folder cannot be made.
int Renderer::run() {
    RenderMode::setActive();
    if (!home_.isValid()) {
        // Without a store of its own the run would write its settings next to whatever the
        // working folder is.
        options_.failures(QStringLiteral("render failed: cannot make a private settings folder\n"));
        failed_ = true;
        return finish();
    }
    if (!makeFolder(out_))
        return finish();
    // Stills come in both schemes; every clip fixes its own scheme.
    stills(Scheme::Light);
    stills(Scheme::Dark);
    clips();
    // clip-hud is checked here, while clips() filters the other clips by name itself.
    if (options_.filter.wants(QStringLiteral("clip-hud")))
        hudClip();
    RenderMode::setLogin(1.0);
    return finish();
}

int Renderer::finish() {
    writer_->wait();
    // A failure of its own, such as a folder it could not make, or any file the writer could not
    // write gives exit status 1.
    return failed_ || writer_->failures() > 0 ? 1 : 0;
}

bool Renderer::makeFolder(const QString& path) {
    // An empty path counts as a failure, so an unset TAMBER_RENDER ends the run with a message
    // instead of drawing into the working folder.
    if (!path.isEmpty() && QDir().mkpath(path))
        return true;
    options_.failures(QStringLiteral("render failed: cannot make the folder \"%1\"\n").arg(path));
    failed_ = true;
    return false;
}

void Renderer::say(const QString& line) {
    // Every progress line gets its line feed here; failure messages carry their own.
    options_.progress(line + u'\n');
}

void Renderer::write(const QImage& image, const QString& path) {
    writer_->write(image, path);
}

void Renderer::stills(Scheme scheme) {
    // The dark stills take the light ones' names with "-dark" added, e.g. "playing-dark.png".
    const QString suffix = scheme == Scheme::Dark ? QStringLiteral("-dark") : QString();
    const SceneFilter& filter = options_.filter;
    if (filter.wants(QStringLiteral("playing")))
        still(QStringLiteral("playing") + suffix, scheme, true, playing(214.0));
    if (filter.wants(QStringLiteral("tv")))
        still(QStringLiteral("tv") + suffix, scheme, true, tv());
    if (filter.wants(QStringLiteral("empty")))
        still(QStringLiteral("empty") + suffix, scheme, true, idle());
    if (filter.wants(QStringLiteral("shortcuts")))
        still(QStringLiteral("shortcuts") + suffix, scheme, true, playing(214.0), [](KeyboardFocus& focus) {
            focus.setOnFooter(true);
            focus.setShortcutsOpen(true);
            focus.setHintsOpen(true);
        });
    if (!filter.wants(QStringLiteral("onboarding")))
        return;
    // Each onboarding page sets its own moment before still(), which keeps a time that is already
    // set. Page 0 shows the idle household and the other pages none. Names run from onboarding-1
    // to onboarding-4; for example, page 1 is drawn at 1.1 s as "onboarding-2".
    for (int page = 0; page < static_cast<int>(onboardingTimes.size()); ++page) {
        RenderMode::setTime(onboardingTimes[static_cast<size_t>(page)]);
        still(QStringLiteral("onboarding-%1").arg(page + 1) + suffix, scheme, false,
              page == 0 ? idle() : QList<SpeakerGroup>(),
              [page](KeyboardFocus& focus) { focus.setOnboardingPage(page); });
    }
}

void Renderer::clips() {
    const SceneFilter& filter = options_.filter;
    // Wraps a fixed household into a Groups function that returns the same list at every time t.
    const auto fixed = [](QList<SpeakerGroup> groups) { return [groups](double) { return groups; }; };
    if (filter.wants(QStringLiteral("clip-playing")))
        clip(QStringLiteral("clip-playing"), 8.0, Scheme::Light, true, fixed(playing(214.0)));
    if (filter.wants(QStringLiteral("clip-search")))
        clip(QStringLiteral("clip-search"), 6.0, Scheme::Light, false, fixed(idle()),
             ClipScript::searchFocus);
    if (filter.wants(QStringLiteral("clip-shortcut")))
        clip(QStringLiteral("clip-shortcut"), 9.2, Scheme::Light, false, fixed({}),
             ClipScript::shortcutFocus);
    if (filter.wants(QStringLiteral("clip-start")))
        clip(QStringLiteral("clip-start"), 8.4, Scheme::Light, true, ClipScript::startGroups,
             ClipScript::startFocus);
    if (filter.wants(QStringLiteral("clip-settings")))
        clip(QStringLiteral("clip-settings"), 8.6, Scheme::Light, true, ClipScript::settingsGroups,
             ClipScript::settingsFocus);
    if (filter.wants(QStringLiteral("clip-dark")))
        clip(QStringLiteral("clip-dark"), 8.0, Scheme::Dark, true, ClipScript::darkGroups,
             ClipScript::darkFocus);
    if (filter.wants(QStringLiteral("clip-panel")))
        clip(QStringLiteral("clip-panel"), 13.5, Scheme::Light, true, ClipScript::panelGroups,
             ClipScript::panelFocus);
}

void Renderer::still(const QString& name, Scheme scheme, bool onboarded, const QList<SpeakerGroup>& groups,
                     const std::function<void(KeyboardFocus&)>& configure) {
    // A time of 0 means none was set, so the still takes the 2.0 s default; resetting to 0
    // afterwards keeps one page's time from leaking into the next still.
    if (RenderMode::time() == 0)
        RenderMode::setTime(stillTime);
    write(scene(scheme, onboarded, groups, configure), QDir(out_).filePath(name + QStringLiteral(".png")));
    RenderMode::setTime(0);
    say(QStringLiteral("still ") + name);
}

void Renderer::clip(const QString& name, double seconds, Scheme scheme, bool onboarded, const Groups& groups,
                    const Configure& configure) {
    const QDir folder(QDir(out_).filePath(name));
    if (makeFolder(folder.path())) {
        // Each frame sets RenderMode's time to that frame's moment and asks groups and configure
        // for the same t, so the household and the focus can change along the clip.
        for (int i = 0; i < ClipScript::frameCount(seconds); ++i) {
            const double t = ClipScript::frameTime(i);
            RenderMode::setTime(t);
            const QImage image = scene(scheme, onboarded, groups(t), [&configure, t](KeyboardFocus& focus) {
                // The optional two-argument configure is wrapped in the one-argument callback
                // scene() expects, passing the frame's time along.
                if (configure)
                    configure(focus, t);
            });
            write(image, folder.filePath(frameName(i)));
        }
    }
    // The time goes back to 0 even when the folder could not be made, so later stills still get
    // their default.
    RenderMode::setTime(0);
    say(QStringLiteral("clip %1: %2 frames").arg(name).arg(ClipScript::frameCount(seconds)));
}

void Renderer::hudClip() {
    const QDir folder(QDir(out_).filePath(QStringLiteral("clip-hud")));
    if (makeFolder(folder.path())) {
        for (int i = 0; i < hudFrames; ++i) {
            const double t = ClipScript::frameTime(i);
            RenderMode::setTime(t);
            // The volume for each frame comes from the script at that frame's time.
            write(hud(ClipScript::hudVolume(t)), folder.filePath(frameName(i)));
        }
    }
    RenderMode::setTime(0);
    say(QStringLiteral("clip clip-hud: %1 frames").arg(hudFrames));
}

namespace {

// Lays the view out at its width and the height its content asks for at that width.
void fit(QWidget& view, int width) {
    if (QLayout* layout = view.layout())
        layout->activate();
    // Uses heightForWidth when the view supports it and its size hint otherwise; the height is at
    // least 1, so the view never has zero height.
    const int height = view.hasHeightForWidth() ? view.heightForWidth(width) : view.sizeHint().height();
    view.resize(width, std::max(1, height));
}

} // namespace

QImage Renderer::scene(Scheme scheme, bool onboarded, const QList<SpeakerGroup>& groups,
                       const std::function<void(KeyboardFocus&)>& configure) {
    // The onboarded flag goes into the store before the household and the views are built from it.
    store_->setBool(HouseholdKeys::onboarded, onboarded);
    Household household(*store_, groups, models());
    KeyboardFocus focus;
    if (configure)
        configure(focus);
    PanelPresence presence;
    presence.setShown(true, false);
    DemoFooterSettings settings(*store_);

    PanelEnvironment environment;
    environment.household = &household;
    environment.focus = &focus;
    environment.presence = &presence;
    environment.settings = &settings;
    environment.store = store_.get();
    // The view is declared after the household, focus, presence and settings it reaches through
    // environment, so it is destroyed before them when the function returns.
    const std::unique_ptr<QWidget> view(onboarded ? new PanelView(environment)
                                                  : makeOnboardingScene(environment));
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setPalette(Ink::palette(scheme));
    // The first fit lays the view out at its width before the animations run; the second, after
    // the rest, takes the height that the settled content asks for.
    fit(*view, width);
    // Whatever started moving while the scene was built comes to rest before it is drawn.
    driver_->advance(restAfter);
    // A second advance of the same span gives any animation started during the first one time to
    // finish as well.
    driver_->advance(restAfter);
    fit(*view, width);
    return view->grab().toImage();
}

QImage Renderer::hud(int volume) {
    // The volume display is always drawn in the light scheme, unmuted, with the demo art.
    HUDView view;
    view.setAttribute(Qt::WA_TranslucentBackground);
    view.setPalette(Ink::palette(Scheme::Light));
    view.setArt(QUrl(QStringLiteral("tamber-demo://art")));
    view.setMuted(false);
    view.setVolume(volume);
    driver_->advance(restAfter);
    // Fitting after the rest sizes the display at its own preferred width, which is taken once the
    // volume has been set.
    fit(view, view.sizeHint().width());
    return view.grab().toImage();
}
