/*
 * Wires the program's pieces together and runs the panel's open and closed states. start() builds
 * the tray icon, hot key, volume-key layer, root view, health callbacks and panel window in an
 * order where each step reads members the earlier ones made. show() and hide() switch the shared
 * open state (isOpen_, key monitor, click monitor, presence, household visibility), and fit()
 * places the window beside the tray icon. One application-wide event filter ends text editing on
 * clicks and routes panel key presses through PanelKeyMap into focus changes and household
 * actions. The destructor and terminate() tear this down in a set order.
 */
#include "app/AppDelegate.h"

#include "app/AppFooterSettings.h"
#include "app/HotKey.h"
#include "app/VolumeHUD.h"

#include "app/Panel.h"
#include "app/PanelPlacement.h"
#include "app/TrayItem.h"
#include "app/UrlCommands.h"
#include "core/Log.h"
#include "core/RenderMode.h"
#include "core/Tasks.h"
#include "health/HealthCheck.h"
#include "health/Support.h"
#include "household/HouseholdKeys.h"
#include "platform/DesktopEntries.h"
#include "platform/DesktopMotionPreference.h"
#include "platform/FirewallProbe.h"
#include "platform/SettingsStore.h"
#include "platform/X11ClickMonitor.h"
#include "platform/X11Compositing.h"
#include "platform/X11KeyGrabber.h"
#include "ui/health/HealthWindow.h"
#include "ui/kit/PanelState.h"
#include "ui/kit/WindowWarmUp.h"
#include "ui/onboarding/Onboarding.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/panel/PanelView.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

using namespace std::chrono_literals;

namespace {
// After an animated close the window stays up this long, presumably for the presence fade, before
// it is hidden; a show in between cancels that.
constexpr auto fadeOrderOut = 220ms;
// How long an open panel waits before taking a smaller height, so a quick grow back replaces the
// pending shrink.
constexpr auto shrinkDelay = 250ms;
// Delay after start before the panel opens by itself, used only while onboarding has not finished.
constexpr auto firstLaunchShow = 600ms;
// How long after a click elsewhere closed the panel a tray click counts as that same click
// (only while the tray does not say where the icon is).
constexpr auto sameClickOnIcon = 400ms;
// Longest URL text written to the log.
constexpr qsizetype loggedUrlLength = 200;

// Cuts a URL to loggedUrlLength characters and marks the cut: a 250-character URL is logged as its
// first 200 followed by an ellipsis, while one of 200 or fewer is logged whole.
QString forLog(const QString& url) {
    return url.size() > loggedUrlLength ? url.left(loggedUrlLength) + QStringLiteral("…") : url;
}
} // namespace

// Builds nothing yet: the household, views and windows are made by start() and household().
AppDelegate::AppDelegate(SettingsStore& settings, LoginRegistration& login, Household::SpeakerAccess access,
                         QObject* parent)
    : QObject(parent), settings_(settings), access_(std::move(access)), loginItem_(login) {}

// ending_ is set first so that onboarding pages leaving the panel during teardown do not start a
// network search. Timers are cancelled so no scheduled lambda runs against a half-destroyed
// object, and the filters are removed only while the application object still exists.
AppDelegate::~AppDelegate() {
    ending_ = true;
    Clock::cancel(fadeTask_);
    if (qApp)
        qApp->removeEventFilter(this);
    Clock::cancel(closedByClickReset_);
    if (qApp && ownGrabber_)
        qApp->removeNativeEventFilter(ownGrabber_.get());
    if (qApp && ownClicks_)
        qApp->removeNativeEventFilter(ownClicks_.get());
    // The panel's views read the focus, the presence, the motion preference and the keys until
    // they go: they go first, while every member they read is still there.
    root_ = nullptr;
    // Destroyed after root_ is cleared, so nothing reaches the view through the stale pointer
    // while the panel and its content go.
    panel_.reset();
}

// Creates the household on first use, so every caller, whatever step of start() it runs in, gets
// the same single instance.
Household& AppDelegate::household() {
    if (!household_)
        household_ = std::make_unique<Household>(settings_, access_);
    return *household_;
}

// Order matters: the tray exists before followPlayingState reads it, the hot key's grabber before
// startMediaKeys takes it, the volume display before createPanel gives it the compositor, and
// buildRootView's footer settings and health check before followMediaKeys and
// installHealthCallbacks use them.
void AppDelegate::start() {
    // The firewall's state is probed once, in the background: the onboarding and the problem
    // report read it.
    Firewall::instance().on();
    // Made first: the playing-state update below and the panel's anchor both read tray_.
    createStatusItem();
    followPlayingState();
    createHotKey();
    // The volume-key layer is there, and knows whether the keys are held, before any view is
    // made: the onboarding takes that answer when it is made.
    startMediaKeys();
    buildRootView();
    followMediaKeys();
    installHealthCallbacks();
    createPanel();
    installEditingMonitor();
    migrateOnboarding();
    scheduleFirstShow();
}

void AppDelegate::createStatusItem() {
    tray_ = new TrayItem(this);
    connect(tray_, &TrayItem::clicked, this, &AppDelegate::toggle);
}

// The update compares with what the tray already shows and emits playingShown only on a real
// change, so repeated groupsChanged signals with the same playing state stay silent.
void AppDelegate::followPlayingState() {
    Household& model = household();
    const auto update = [this] {
        const bool playing = household_->anyPlaying();
        if (tray_->playing() == playing)
            return;
        tray_->setPlaying(playing);
        emit playingShown(playing);
    };
    connect(&model, &Household::groupsChanged, this, update);
    // The stored groups show at once, before any speaker answered.
    update();
}

// An injected grabber wins; otherwise one exists only on the xcb platform with a live connection.
// The owned grabber is installed as a native event filter and removed in the destructor; nullptr
// leaves the hot key and volume keys without grabs.
KeyGrabber* AppDelegate::makeKeyGrabber() {
    if (injectedGrabber_)
        return injectedGrabber_;
    auto* x11 = QGuiApplication::platformName() == u"xcb"
                    ? qApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (!x11 || !x11->connection()) {
        qCInfo(logApp) << "No X11 display (platform" << QGuiApplication::platformName()
                       << "): the hot key and the volume keys are unavailable";
        return nullptr;
    }
    auto grabber = std::make_unique<X11KeyGrabber>(x11->connection());
    qApp->installNativeEventFilter(grabber.get());
    ownGrabber_ = std::move(grabber);
    return ownGrabber_.get();
}

// Same choice as the key grabber: injected first, else an X11 monitor only on xcb. With nullptr,
// watchClicks still records its state but never reports a click.
ClickMonitor* AppDelegate::makeClickMonitor() {
    if (injectedClicks_)
        return injectedClicks_;
    auto* x11 = QGuiApplication::platformName() == u"xcb"
                    ? qApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    auto monitor = std::make_unique<X11ClickMonitor>(x11->connection());
    qApp->installNativeEventFilter(monitor.get());
    ownClicks_ = std::move(monitor);
    return ownClicks_.get();
}

void AppDelegate::createHotKey() {
    grabber_ = makeKeyGrabber();
    // The callbacks can outlive the delegate, so they check a guarded pointer before calling back.
    QPointer<AppDelegate> self(this);
    hotKey_ = std::make_unique<HotKey>(
        grabber_, settings_,
        [self] {
            if (self)
                self->toggleFromKeyboard();
        },
        [] { QApplication::beep(); });
    // hide() calls this to stop a recording when the panel closes; the event filter passes panel
    // key presses through keyHook.
    endHotKeyRecording = [this] { hotKey_->setRecording(false); };
    keyHook = [this](QKeyEvent* event) { return handleKey(*event); };
}

namespace {

// The desktop's network settings: the first of the known settings panels that is installed;
// nothing where none is (the searching tile then offers no button for them).
std::function<void()> networkSettingsOpener() {
    // Static so the launch lambda, which captures only the found entry, still reaches the same
    // lookup when it runs later.
    static DesktopEntries applications;
    const auto app = applications.find({QStringLiteral("gnome-network-panel.desktop"),
                                        QStringLiteral("kcm_networkmanagement.desktop"),
                                        QStringLiteral("nm-connection-editor.desktop")});
    if (!app)
        return {};
    return [app = *app] {
        if (!applications.launch(app))
            qCWarning(logApp) << "could not start the network settings" << app.id;
    };
}

// The desktop's keyboard-shortcut settings, where one of the known panels is installed.
std::function<void()> keySettingsOpener() {
    static DesktopEntries applications;
    const auto app =
        applications.find({QStringLiteral("gnome-keyboard-panel.desktop"), QStringLiteral("kcm_keys.desktop"),
                           QStringLiteral("xfce4-keyboard-settings.desktop")});
    if (!app)
        return {};
    return [app = *app] {
        if (!applications.launch(app))
            qCWarning(logApp) << "could not start the keyboard settings" << app.id;
    };
}

} // namespace

// Gives the onboarding pages lambdas rather than the objects themselves, so each question is
// answered at the moment a page asks it.
QWidget* AppDelegate::makeOnboarding(QWidget* parent) {
    OnboardingEnvironment environment;
    environment.household = &household();
    environment.focus = &focus_;
    environment.store = &settings_;
    // The pages leave the panel also when the program ends: that starts no search.
    environment.startNetwork = [this] {
        if (!ending_)
            household().startNetwork();
    };
    // Counts as shown only when the combined opacity of window and view is over 0.9: a window at
    // 1.0 with the view mid-fade at 0.8 gives 0.8, which is not shown.
    environment.panelShown = [this] {
        return panel_ && root_ && panel_->isVisible() && panel_->windowOpacity() * root_->opacity() > 0.9;
    };
    environment.openNetworkSettings = networkSettingsOpener();
    // As the footer: where no display takes the keys, page 2 shows a dash for the hot key and
    // page 3 the switch greyed.
    environment.keysAvailable = [this] { return mediaKeys_ && mediaKeys_->available(); };
    environment.volumeKeys = [this] { return MediaKeys::enabled(settings_); };
    environment.keysTrusted = [this] { return mediaKeys_ && mediaKeys_->trusted(); };
    environment.askForKeys = [this] {
        if (mediaKeys_)
            mediaKeys_->ask();
    };
    environment.openKeySettings = keySettingsOpener();
    environment.motion = motion_.get();
    auto* view = new OnboardingView(environment, parent);
    // Starts from the value known now and follows later answers of the background probe.
    view->setFirewallOn(Onboarding::firewallOn());
    connect(&Firewall::instance(), &Firewall::known, view, [view](bool on) { view->setFirewallOn(on); });
    const auto shortcut = [this, view] {
        view->setShortcut(hotKey_->shortcut().label(), hotKey_->recording());
    };
    // Called once for the current label, then again on each hot-key change.
    shortcut();
    connect(hotKey_.get(), &HotKey::changed, view, shortcut);
    connect(view, &OnboardingView::recordRequested, this,
            [this] { hotKey_->setRecording(!hotKey_->recording()); });
    connect(view, &OnboardingView::finished, this, [this] {
        household().startNetwork();
        if (root_)
            root_->updateOnboarded();
    });
    return view;
}

// Makes the health check, support and footer settings that later start() steps rely on, then the
// root view. root_ has no parent here and is handed to the panel in createPanel().
void AppDelegate::buildRootView() {
    health_ = std::make_unique<HealthCheck>(&household(), settings_);
    support_ = std::make_unique<Support>(settings_);
    footerSettings_ = std::make_unique<AppFooterSettings>(settings_, loginItem_);
    PanelEnvironment environment;
    environment.household = &household();
    environment.health = health_.get();
    environment.support = support_.get();
    environment.settings = footerSettings_.get();
    environment.focus = &focus_;
    environment.presence = &presence_;
    environment.store = &settings_;
    environment.openNetworkSettings = networkSettingsOpener();
    environment.onboarding = [this](QWidget* parent) { return makeOnboarding(parent); };
    // Render mode draws the same frames on every desktop: motion as if nobody asked for less.
    if (RenderMode::active())
        motion_ = std::make_unique<FixedMotionPreference>();
    else
        motion_ = std::make_unique<DesktopMotionPreference>();
    environment.motion = motion_.get();
    root_ = new PanelView(environment);
    // Every change of the view's size re-places the panel window.
    connect(root_, &PanelView::sizeChanged, this, &AppDelegate::fit);
    connect(root_, &PanelView::quitRequested, qApp, &QCoreApplication::quit);
}

// Must follow buildRootView: every lambda here reads health_, support_ or footerSettings_.
void AppDelegate::installHealthCallbacks() {
    health_->onOpenWindow = [this] { openHealth(); };
    health_->onReport = [this] {
        support_->reportProblem(Support::Context::make(&household(), health_->report()));
    };
    footerSettings_->onOpenHealthWindow = [this] { openHealth(); };
    support_->keysHeld = [this] {
        // No key layer yields nullopt, so the report can tell unknown apart from not held.
        return mediaKeys_ ? std::optional<bool>(mediaKeys_->trusted()) : std::nullopt;
    };
    support_->firewallOn = [] { return Firewall::instance().on(); };
    // The window is created on first open and reused, and shown on the panel's screen when there
    // is a panel.
    openHealthWindow = [this] {
        if (!healthWindow_)
            healthWindow_ = std::make_unique<HealthWindow>();
        // No updater: the distribution's package manager updates the program.
        healthWindow_->show(*health_, {Updates::version(), updates_.canCheck(), {}},
                            panel_ ? panel_->screen() : nullptr);
    };
    checkHealthIfStale = [this] { health_->checkIfStale(); };
}

namespace {

// The X screen of the display Qt connected to: the number after the display's dot, else 0.
int x11ScreenNumber() {
    const QString display = qEnvironmentVariable("DISPLAY");
    const qsizetype colon = display.lastIndexOf(u':');
    const qsizetype dot = display.indexOf(u'.', colon < 0 ? 0 : colon);
    bool ok = false;
    const int screen = dot < 0 ? 0 : display.mid(dot + 1).toInt(&ok);
    return ok ? screen : 0;
}

} // namespace

// On xcb the compositor is followed through native events and each change is logged; elsewhere a
// fixed compositing object reports it always on.
std::unique_ptr<Compositing> AppDelegate::makeCompositing() {
    auto* x11 = QGuiApplication::platformName() == u"xcb"
                    ? qApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (!x11 || !x11->connection())
        return std::make_unique<FixedCompositing>(true); // other platforms always composite
    auto compositing = std::make_unique<X11Compositing>(x11->connection(), x11ScreenNumber());
    qApp->installNativeEventFilter(compositing.get());
    qCInfo(logApp) << "Compositing manager" << (compositing->active() ? "running" : "absent");
    connect(compositing.get(), &Compositing::changed, this,
            [](bool active) { qCInfo(logApp) << "Compositing manager" << (active ? "started" : "ended"); });
    return compositing;
}

// Needs root_ from buildRootView and hud_ from startMediaKeys. The view is set to the panel's
// current compositing explicitly, besides the connection, so it starts right even when no change
// is signalled. The click monitor is made here, and a default picker query is used only when none
// was injected.
void AppDelegate::createPanel() {
    panel_ = std::make_unique<Panel>();
    compositing_ = makeCompositing();
    connect(panel_.get(), &Panel::compositedChanged, root_, &PanelView::setComposited);
    panel_->setCompositing(compositing_.get(), PanelView::radius);
    // The volume display (made earlier, with the key layer) follows the same compositor.
    hud_->setCompositing(compositing_.get());
    root_->setComposited(panel_->composited());
    panel_->setContent(root_);
    panel_->resize(contentSize_);
    WindowWarmUp::prepare(panel_.get());
    connect(panel_.get(), &Panel::deactivated, this, &AppDelegate::panelDeactivated);
    clicks_ = makeClickMonitor();
    if (!pickerOpen)
        pickerOpen = &PanelState::pickerOpen;
    root_->report();
}

void AppDelegate::installEditingMonitor() {
    // One filter serves the editing monitor (for the program's life) and the key monitor
    // (only while the panel is open).
    qApp->installEventFilter(this);
}

// Makes the volume display first, which createPanel later hands the compositor. The volume
// callback answers false once the delegate is gone, so the key is treated as not handled. The
// other callback raises and activates an open panel and opens a closed one.
void AppDelegate::startMediaKeys() {
    hud_ = std::make_unique<VolumeHUD>();
    QPointer<AppDelegate> self(this);
    mediaKeys_ = std::make_unique<MediaKeys>(
        grabber_, [self](MediaKeys::Key key, bool fine) { return self && self->volumeKey(key, fine); },
        [self] {
            if (!self)
                return;
            if (self->isOpen_) {
                self->panel_->raise();
                self->panel_->activateWindow();
            } else {
                self->show();
            }
        });
    // Asked again on every groups or active-group change, so the keys are grabbed only while a
    // group plays.
    mediaKeys_->setWanted([self] { return self && self->mediaKeysWanted(); });
    // The keys are held only while they would be taken: follow the playing state and the
    // active group.
    const auto reevaluate = [this] { mediaKeys_->reevaluate(); };
    connect(&household(), &Household::groupsChanged, this, reevaluate);
    connect(&household(), &Household::activeCoordinatorChanged, this, reevaluate);
    mediaKeys_->start();
}

// The footer's key rows follow the keys and the hot key.
void AppDelegate::followMediaKeys() {
    connect(mediaKeys_.get(), &MediaKeys::changed, footerSettings_.get(), &AppFooterSettings::notifyChanged);
    connect(hotKey_.get(), &HotKey::changed, footerSettings_.get(), &AppFooterSettings::notifyChanged);
    setKeyHooks();
}

// The footer reads the key state through these hooks each time it asks, rather than through
// copies.
void AppDelegate::setKeyHooks() {
    AppFooterSettings::KeyHooks hooks;
    // Without grabs no combination works: the row shows a dash rather than a dead shortcut.
    hooks.hotKeyLabel = [this] {
        return mediaKeys_->available() ? hotKey_->shortcut().label() : QStringLiteral("–");
    };
    hooks.recording = [this] { return hotKey_->recording(); };
    hooks.setRecording = [this](bool on) { hotKey_->setRecording(on); };
    hooks.available = [this] { return mediaKeys_->available(); };
    hooks.trusted = [this] { return mediaKeys_->trusted(); };
    hooks.volumeKeys = [this] { return MediaKeys::enabled(settings_); };
    // Storing the switch alone would not release or take the grabs; reevaluate applies it at once.
    hooks.setVolumeKeys = [this](bool on) {
        settings_.setBool(QStringLiteral("volumeKeys"), on);
        mediaKeys_->reevaluate();
    };
    hooks.askForKeys = [this] { mediaKeys_->ask(); };
    footerSettings_->setKeyHooks(std::move(hooks));
}

// Wanted only with the volume-key setting on and an active group that is playing.
bool AppDelegate::mediaKeysWanted() {
    if (!MediaKeys::enabled(settings_))
        return false;
    const auto group = household().activeGroup();
    return group && Household::isPlaying(group->state);
}

// Returns true only when the key acted, so an unused key is not taken. Example: volume 3 with a
// down step larger than 3 is clamped to 0, and up at 98 stops at 100. The display then shows the
// active group as read again after the change.
bool AppDelegate::volumeKey(MediaKeys::Key key, bool fine) {
    if (!MediaKeys::enabled(settings_))
        return false;
    Household& model = household();
    const auto group = model.activeGroup();
    if (!group || !Household::isPlaying(group->state))
        return false;
    if (key == MediaKeys::Key::mute) {
        model.toggleMute(*group);
    } else {
        const int step =
            (fine ? PanelKeyMap::stepFine : PanelKeyMap::stepNormal) * (key == MediaKeys::Key::up ? 1 : -1);
        // A volume key unmutes.
        if (group->muted)
            model.toggleMute(*group);
        model.setVolume(*group, std::clamp(group->volume + step, 0, 100));
    }
    if (const auto shown = model.activeGroup())
        hud_->show(shown->artURL, shown->volume, shown->muted);
    return true;
}

// Gathers what PanelKeyMap::decide needs. Editing counts only for a line edit inside the panel
// window. With no active group the volumes and membership stay at their defaults.
PanelKeyMap::State AppDelegate::keyMapState() {
    PanelKeyMap::State state;
    state.focus = {focus_.index(),     focus_.onFooter(),       focus_.shortcutsOpen(),
                   focus_.footerRow(), focus_.onboardingPage(), focus_.hintsOpen()};
    state.recording = hotKey_->recording();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    state.editing = editor && editor->window() == panel_.get();
    state.onboarded = onboarded();
    state.keysAvailable = footerSettings_ && footerSettings_->globalKeysAvailable();
    Household& model = household();
    const auto group = model.activeGroup();
    state.hasGroup = group.has_value();
    const QList<Room> rooms = model.allRooms();
    state.roomCount = int(rooms.size());
    state.presetCount = int(model.presets().size());
    if (!group)
        return state;
    state.groupVolume = group->volume;
    const std::optional<int> index = focus_.index();
    // The focus index points into allRooms; membership and volume are looked up by room id in the
    // group's own list.
    if (index && *index >= 0 && *index < rooms.size()) {
        const QString id = rooms[*index].id;
        const auto member = std::find_if(group->rooms.cbegin(), group->rooms.cend(),
                                         [&id](const Room& room) { return room.id == id; });
        state.focusedIsMember = member != group->rooms.cend();
        if (member != group->rooms.cend())
            state.focusedRoomVolume = member->volume;
    }
    return state;
}

// The decision is pure; focus changes are applied before the action runs, so the action sees the
// new focus.
bool AppDelegate::handleKey(const QKeyEvent& event) {
    const PanelKeyMap::Outcome outcome = PanelKeyMap::decide(PanelKeyMap::pressOf(event), keyMapState());
    // Views read whether to animate while the changes are announced.
    focus_.setAnimated(outcome.animated);
    applyFocus(outcome.focus);
    // Restored so changes made other than by a key stay animated.
    focus_.setAnimated(true);
    carryOut(outcome, event);
    return outcome.consumed;
}

void AppDelegate::applyFocus(const PanelKeyMap::Focus& focus) {
    focus_.setShortcutsOpen(focus.shortcutsOpen);
    focus_.setOnFooter(focus.onFooter);
    focus_.setFooterRow(focus.footerRow);
    focus_.setIndex(focus.index);
    focus_.setOnboardingPage(focus.onboardingPage);
    focus_.setHintsOpen(focus.hintsOpen);
}

// Actions that need no group run here; the rest go to carryOutOnGroup only when there is an active
// group.
void AppDelegate::carryOut(const PanelKeyMap::Outcome& outcome, const QKeyEvent& event) {
    using Action = PanelKeyMap::Action;
    Household& model = household();
    const auto group = model.activeGroup();
    // Evaluated only in the group branch. An index outside allRooms gives no room; otherwise the
    // group's copy of the room is preferred over the list's.
    const auto focusedRoom = [&]() -> std::optional<Room> {
        const QList<Room> rooms = model.allRooms();
        const auto index = focus_.index();
        if (!index || *index < 0 || *index >= rooms.size())
            return std::nullopt;
        // The room as the group's snapshot holds it (its volume there).
        for (const Room& room : group ? group->rooms : QList<Room>())
            if (room.id == rooms[*index].id)
                return room;
        return rooms[*index];
    };
    switch (outcome.action) {
    case Action::none:
        break;
    case Action::stopRecording:
        hotKey_->setRecording(false);
        break;
    case Action::record:
        hotKey_->record(HotKey::pressOf(event));
        break;
    case Action::quit:
        QCoreApplication::quit();
        break;
    case Action::skip:
        if (group)
            Tasks::detach(model.skip(*group, outcome.value == 1), "skip from the keyboard");
        break;
    case Action::hideNow:
        hide(false);
        break;
    case Action::finishOnboarding:
        // Unlike the pages' finished signal, the keyboard path stores the onboarded flag itself.
        settings_.setBool(HouseholdKeys::onboarded, true);
        model.startNetwork();
        if (root_)
            root_->updateOnboarded();
        break;
    case Action::startRecording:
        hotKey_->setRecording(true);
        break;
    case Action::toggleVolumeKeys:
        footerSettings_->setVolumeKeys(!MediaKeys::enabled(settings_));
        break;
    case Action::toggleLogin:
        loginItem_.set(!loginItem_.enabled());
        break;
    case Action::openHealth:
        if (health_->onOpenWindow)
            health_->onOpenWindow();
        break;
    default:
        if (group)
            carryOutOnGroup(outcome, *group, focusedRoom());
        break;
    }
}

// Keyboard actions on the active group. Room actions without a focused room do nothing; long
// operations are detached tasks that log under the given label.
void AppDelegate::carryOutOnGroup(const PanelKeyMap::Outcome& outcome, const SpeakerGroup& group,
                                  const std::optional<Room>& room) {
    using Action = PanelKeyMap::Action;
    Household& model = household();
    switch (outcome.action) {
    case Action::togglePlay:
        Tasks::detach(model.togglePlay(group), "play or pause from the keyboard");
        break;
    case Action::joinAll:
        Tasks::detach(model.joinAll(), "gather every room from the keyboard");
        break;
    case Action::groupVolume:
        model.setVolume(group, outcome.value);
        break;
    case Action::roomVolume:
        if (room)
            model.setVolume(*room, outcome.value);
        break;
    case Action::setMember:
        if (room)
            Tasks::detach(model.setMember(*room, group, outcome.value == 1), "membership from the keyboard");
        break;
    case Action::selectGroup:
        model.selectGroup(outcome.value);
        break;
    case Action::applyPreset: {
        // The list is read again here: a preset removed meanwhile is not applied.
        const QList<RoomPreset> presets = model.presets();
        if (outcome.value < presets.size())
            Tasks::detach(model.apply(presets[outcome.value]), "preset from the keyboard");
        break;
    }
    default:
        break;
    }
}

// Settings that already list known speakers count as onboarded: the flag is stored and the search
// starts without showing the pages.
void AppDelegate::migrateOnboarding() {
    if (onboarded())
        return;
    if (settings_.textList(HouseholdKeys::knownHosts).value_or(QStringList()).isEmpty())
        return;
    settings_.setBool(HouseholdKeys::onboarded, true);
    household().startNetwork();
}

// Runs after migrateOnboarding, so only a setup still without the flag gets the panel opened; a
// panel the user opened in the meantime is left alone.
void AppDelegate::scheduleFirstShow() {
    if (onboarded())
        return;
    Clock::schedule(firstLaunchShow, this, [this] {
        if (!isOpen_)
            show();
    });
}

bool AppDelegate::onboarded() const {
    return settings_.boolValue(HouseholdKeys::onboarded).value_or(false);
}

// A click elsewhere that closed the panel while the tray gave no icon geometry sets
// closedByClick_; if that same click reaches the tray, it is swallowed here instead of reopening
// the panel.
void AppDelegate::toggle() {
    if (!isOpen_ && closedByClick_) {
        closedByClick_ = false;
        return;
    }
    if (isOpen_)
        hide(true);
    else
        show();
}

// The keyboard closes at once, with no fade.
void AppDelegate::toggleFromKeyboard() {
    if (isOpen_)
        hide(false);
    else
        show();
}

void AppDelegate::reopen() {
    if (!isOpen_)
        show();
}

// Nothing runs before onboarding. Each URL is handled on its own: one that does not parse is
// logged and skipped, "open" and "health" are handled here, and any other host runs as a detached
// command.
void AppDelegate::open(const QStringList& urls) {
    if (!onboarded()) {
        qCInfo(logApp) << "Ignoring" << urls.size() << "URL(s): onboarding has not finished";
        return;
    }
    for (const QString& url : urls) {
        const auto command = UrlCommands::parse(url);
        if (!command) {
            qCInfo(logApp) << "Ignoring" << forLog(url) << "- not a tamber:// URL";
            continue;
        }
        if (command->host == u"open") {
            if (!isOpen_)
                show();
        } else if (command->host == u"health") {
            openHealth();
        } else {
            Tasks::detach(run(command->host, command->argument), "URL command");
        }
    }
}

// The panel closes at once so the health window does not open beneath it.
void AppDelegate::openHealth() {
    hide(false);
    if (openHealthWindow)
        openHealthWindow();
    else
        qCInfo(logApp) << "The system-health window is not part of this build";
}

// Each open starts with no room focused, the footer and shortcuts closed, and fresh speaker data.
// The window is placed before it is shown, and a pending fade-out hide is cancelled so it cannot
// hide the reopened panel.
void AppDelegate::show() {
    isOpen_ = true;
    household().setVisible(true);
    focus_.setIndex(std::nullopt);
    focus_.setOnFooter(false);
    focus_.setShortcutsOpen(false);
    keyMonitor_ = true;
    Tasks::detach(household().refresh(), "refresh on showing the panel");
    if (checkHealthIfStale)
        checkHealthIfStale();
    fit(contentSize_);
    Clock::cancel(fadeTask_);
    fadeTask_ = 0;
    presence_.setShown(true, false);
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    watchClicks(true);
    qCInfo(logApp) << "Panel shown at" << panel_->geometry();
}

// Focus is taken from an editor first, ending its edit. The animated path fades the presence and
// hides the window after fadeOrderOut unless the panel was reopened meanwhile.
void AppDelegate::hide(bool animated) {
    if (QWidget* editing = panel_->focusWidget())
        editing->clearFocus();
    isOpen_ = false;
    household().setVisible(false);
    if (endHotKeyRecording)
        endHotKeyRecording();
    watchClicks(false);
    keyMonitor_ = false;
    if (animated) {
        presence_.setShown(false, true);
        Clock::cancel(fadeTask_);
        fadeTask_ = Clock::schedule(fadeOrderOut, this, [this] {
            fadeTask_ = 0;
            if (!isOpen_)
                panel_->hide();
        });
    } else {
        presence_.setShown(false, false);
        panel_->hide();
    }
    qCInfo(logApp) << "Panel closed" << (animated ? "with the fade" : "at once");
}

// The size is kept even without a panel or with zero height, so the next show uses it. Growth and
// small shrinks apply at once; a shrink of more than one pixel on an open panel waits: from 500 to
// 499 is immediate, from 500 to 480 waits shrinkDelay and is dropped if another fit came after it.
void AppDelegate::fit(QSize size) {
    contentSize_ = size;
    if (!panel_ || size.height() <= 0)
        return;
    const QRect anchorRect = anchor();
    const QRect visible = usableArea(anchorRect.center()).value_or(anchorRect);
    // The view gives up height (its room list scrolls) where the screen has no more; until it
    // has, the window is cut to the screen.
    if (root_)
        root_->setHeightLimit(PanelPlacement::heightLimit(anchorRect, visible));
    const QRect frame = PanelPlacement::frame(size, anchorRect, visible);
    const int generation = ++fitGeneration_;
    if (isOpen_ && panel_->isVisible() && panel_->height() - 1 > size.height()) {
        // Shrinking an open panel waits, so that a quick grow-again does not flicker.
        Clock::schedule(shrinkDelay, this, [this, generation, frame] {
            if (generation == fitGeneration_ && isOpen_)
                panel_->setGeometry(frame);
        });
        return;
    }
    panel_->setGeometry(frame);
    // Warmed again after each immediate geometry change.
    WindowWarmUp::prepare(panel_.get());
}

// Anchor in order: the tray icon's geometry, the point of its last click, the last anchor found,
// then the top-right pixel of the usable area under the cursor; an area of 1920 by 1080 at the
// origin gives (1919, 0, 1, 1). Without any screen it is (0, 0, 1, 1).
QRect AppDelegate::anchor() {
    if (tray_) {
        const QRect icon = tray_->geometry();
        if (!icon.isEmpty())
            return lastAnchor_ = icon;
        if (const auto click = tray_->lastClick())
            return lastAnchor_ = QRect(*click, QSize(1, 1));
    }
    if (!lastAnchor_.isEmpty())
        return lastAnchor_;
    const std::optional<QRect> area = usableArea(QCursor::pos());
    if (!area)
        return {0, 0, 1, 1};
    return {area->x() + area->width() - 1, area->y(), 1, 1};
}

// A set screenArea_ takes the place of the screen; otherwise the screen under the point, else the
// primary one, else nothing.
std::optional<QRect> AppDelegate::usableArea(const QPoint& at) const {
    if (screenArea_)
        return screenArea_;
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

// Losing the keyboard focus (another window activated, Alt-Tab) is no click elsewhere: the
// panel stays open until a click outside it or one of its own ways to close.
void AppDelegate::panelDeactivated() {
    if (isOpen_)
        qCInfo(logApp) << "The panel lost the keyboard focus; it stays open";
}

// Repeated calls with the same state do nothing. The monitor's callback holds a guarded pointer,
// so a click arriving after the delegate is gone is dropped.
void AppDelegate::watchClicks(bool on) {
    if (on == clickMonitor_)
        return;
    clickMonitor_ = on;
    if (!clicks_)
        return;
    if (!on) {
        clicks_->stop();
        return;
    }
    QPointer<AppDelegate> self(this);
    if (!clicks_->start([self] {
            if (self)
                self->clickedWhileOpen();
        }))
        qCInfo(logApp)
            << "This display reports no clicks elsewhere; the panel closes by its icon, its keys or "
               "the hot key";
}

// The panel stays open while the picker is open, while onboarding waits for its first speaker, and
// for clicks on our own windows or on the icon.
bool AppDelegate::keepsPanelOpen(const ClickScene& scene) {
    if (scene.pickerOpen || scene.waitingForFirstSpeaker || scene.onOwnWindow)
        return true;
    // The icon's own click toggles the panel.
    return !scene.icon.isEmpty() && scene.icon.contains(scene.at);
}

AppDelegate::ClickScene AppDelegate::clickScene() {
    ClickScene scene;
    scene.at = QCursor::pos();
    scene.pickerOpen = pickerOpen && pickerOpen();
    scene.waitingForFirstSpeaker = !onboarded() && household().allRooms().isEmpty();
    // The panel's menus and other windows of ours see their own clicks.
    scene.onOwnWindow = QApplication::activePopupWidget() != nullptr;
    for (const QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->frameGeometry().contains(scene.at))
            scene.onOwnWindow = true;
    if (tray_)
        scene.icon = tray_->geometry();
    return scene;
}

// Checked again because the monitor may report a click that arrives after the panel closed or
// monitoring stopped.
void AppDelegate::clickedWhileOpen() {
    if (!clickMonitor_ || !isOpen_)
        return;
    const ClickScene scene = clickScene();
    if (keepsPanelOpen(scene))
        return;
    qCInfo(logApp) << "A click elsewhere closes the panel";
    hide(true);
    // Only without icon geometry can the tray's own click not be recognised, so only then is the
    // next tray click swallowed, for sameClickOnIcon.
    if (scene.icon.isEmpty()) {
        closedByClick_ = true;
        Clock::cancel(closedByClickReset_);
        closedByClickReset_ = Clock::schedule(sameClickOnIcon, this, [this] {
            closedByClickReset_ = 0;
            closedByClick_ = false;
        });
    }
}

// Mouse presses are never swallowed: the click ends an edit and still reaches its target. A key
// press is swallowed only while the panel is open, comes from a widget of the panel window, no
// popup is open, and the hook consumed it.
bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && panel_) {
        // A click in the panel outside the text being edited ends the editing; the click
        // itself goes on to its target.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (editor && editor->window() == panel_.get()) {
            const auto* press = static_cast<QMouseEvent*>(event);
            if (!editor->rect().contains(editor->mapFromGlobal(press->globalPosition().toPoint())))
                editor->clearFocus();
        }
    } else if (event->type() == QEvent::KeyPress && keyMonitor_ && keyHook && watched->isWidgetType() &&
               static_cast<QWidget*>(watched)->window() == panel_.get()) {
        // Menus opened from the panel keep their keys.
        if (!QApplication::activePopupWidget() && keyHook(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// Runs its work once however often it is called. In render mode nothing is stopped or flushed.
void AppDelegate::terminate() {
    if (terminated_)
        return;
    terminated_ = true;
    if (RenderMode::active())
        return;
    if (household_) {
        qCInfo(logApp) << "Cancelling the event subscriptions";
        household_->events().stop();
    }
    flushSettings();
}

void AppDelegate::flushSettings() {
    settings_.flush();
}

// Hands URL commands to UrlCommands against the household.
QCoro::Task<void> AppDelegate::run(QString command, QString argument) {
    return UrlCommands::run(&household(), std::move(command), std::move(argument));
}
