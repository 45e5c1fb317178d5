#pragma once

#include "core/Clock.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>

class Household;
class KeyboardFocus;
class MotionPreference;
class OnboardingStage;
class OnboardingStart;
class PageDots;
class QAbstractButton;
class QGridLayout;
class QLabel;
class QVariantAnimation;
class SettingsStore;

// What the onboarding takes from the program. Pointers outlive the view; the functions may
// be empty.
struct OnboardingEnvironment {
    Household* household = nullptr; // the rooms found and their models; starts the search
    KeyboardFocus* focus = nullptr; // the page
    SettingsStore* store = nullptr; // the "onboarded" switch, written by "Fertig"
    // Starts the speaker search; empty: the household's own start.
    std::function<void()> startNetwork;
    // A visible panel window with opacity above 0.9; empty: never.
    std::function<bool()> panelShown;
    // Opens the desktop's network settings; empty where it has none (no link then).
    std::function<void()> openNetworkSettings;
    // Whether this desktop lets the program take global keys at all (a session without X11 does
    // not): the hot key and the volume keys; empty: it does.
    std::function<bool()> keysAvailable;
    // The stored volume-keys switch, shown greyed where the keys cannot be taken; empty: on.
    std::function<bool()> volumeKeys;
    // Whether the volume keys are held by this program; empty: never.
    std::function<bool()> keysTrusted;
    // Asks for the volume keys at once (the first press of "Zugriff erlauben").
    std::function<void()> askForKeys;
    // Opens the desktop's keyboard-shortcut settings (later presses); empty where it has none.
    std::function<void()> openKeySettings;
    // The desktop's wish for less motion, followed while the pages are shown; none: full motion.
    MotionPreference* motion = nullptr;
};

// The first-run flow inside the panel's tile: four pages (finding the speakers, music control,
// the hot key, the volume keys), each with its illustration, a title and a subtitle in an area
// of fixed height, and a bottom bar with page dots, back and next. The page lives in the
// keyboard focus, so the panel's keys and these buttons move the same page. "Fertig" on the
// last page stores "onboarded". While shown it starts the speaker search once the panel is on
// screen, warns on page 0 about a firewall that may block it, offers the network settings when
// nothing was found, and on the last page gets the volume keys.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageCount = 4;
    static constexpr int lastPage = 3;
    static constexpr int stageHeight = 150;
    static constexpr int textHeight = 88;
    static constexpr int inset = 4;
    static constexpr int spacing = 14;
    static constexpr std::chrono::milliseconds trustPoll{1000};

    explicit OnboardingView(const OnboardingEnvironment& environment, QWidget* parent = nullptr);
    // Leaving the panel starts the search if it has not started.
    ~OnboardingView() override;

    // The firewall probe's answer so far.
    void setFirewallOn(std::optional<bool> on);
    // The hot key's label and whether a new one is being recorded (for the illustration); where
    // global keys cannot be taken, a dash in caps that record nothing.
    void setShortcut(const QString& label, bool recording);

    // The rules of the pages.
    static QString title(int page);
    static QString subtitle(int page, bool hasRooms, bool searchedLong);
    static bool backShown(int page) { return page > 0; }
    static bool isDone(int page) { return page == lastPage; }
    static int next(int page) { return std::clamp(page + 1, 0, lastPage); }
    static int back(int page) { return std::clamp(page - 1, 0, lastPage); }
    // Which page's content a page value shows: 0, 1, 2, or 3 for any other value.
    static int content(int page) { return page >= 0 && page < lastPage ? page : lastPage; }
    static bool hintShown(std::optional<bool> firewallOn, bool hasRooms, bool searchedLong);
    static bool linkShown(bool hasRooms, bool searchedLong) { return !hasRooms && searchedLong; }

    // State and parts, for tests and the panel.
    int page() const { return page_; }
    bool searchedLong() const;
    bool trusted() const { return trusted_; }
    bool askedForAccess() const { return askedForAccess_; }
    OnboardingStart* starter() const { return start_; }
    OnboardingStage* stage() const { return stage_; }
    PageDots* dots() const { return dots_; }
    QAbstractButton* backButton() const;
    QAbstractButton* nextButton() const;
    QLabel* titleLabel() const;
    QLabel* subtitleLabel() const;
    // Page 0's firewall hint and settings link, page 3's access button, trusted row and the row
    // with the greyed switch where the keys cannot be taken; null on other pages (and the link
    // where no settings can be opened).
    QWidget* hint() const;
    QAbstractButton* settingsLink() const;
    QAbstractButton* accessButton() const;
    QWidget* trustedRow() const;
    QWidget* unavailableRow() const;
    // How visible the hint and the link are drawn now (0 … 1).
    double hintOpacity() const;
    double linkOpacity() const;

signals:
    // "Fertig" was pressed: "onboarded" is stored.
    void finished();
    // The hot-key illustration's button: start or stop recording a new shortcut.
    void recordRequested();

private:
    class Block;
    class BackButton;
    class NextButton;
    void pageChanged();
    void updateRooms();
    void updatePermissions(bool animated);
    void updateNetworkHint(Block& block, bool animated);
    void updateAccessStep(Block& block, bool animated);
    void updateTrustPoll();
    void pollTrust();
    void pressNext();
    void pressBack();
    void pressAccess();
    bool hasRooms() const;
    bool keysAvailable() const;

    OnboardingEnvironment environment_;
    int page_ = 0;
    std::optional<bool> firewallOn_;
    bool trusted_ = false;
    bool askedForAccess_ = false;
    OnboardingStage* stage_;
    OnboardingStart* start_;
    QWidget* textArea_;
    QGridLayout* textGrid_;
    QPointer<Block> block_;
    PageDots* dots_;
    BackButton* back_;
    NextButton* next_;
    Clock::Id poll_ = 0;
};
