#pragma once

#include "core/Clock.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

// When the onboarding starts the speaker search. Never before the panel is on screen (polled
// every 0.3 s): a search the user cannot watch only fills the log. Where a firewall is on, 2 s
// later, while the page warns about it; while the firewall probe has not answered the start
// also waits those 2 s, unless the probe says "off" before. Ten seconds after the start the
// search counts as long (the page then asks about local network access). Leaving the
// onboarding starts the search if it has not started. Render mode starts nothing.
class OnboardingStart : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds poll{300};
    static constexpr std::chrono::milliseconds firewallDelay{2000};
    static constexpr std::chrono::milliseconds patience{10000};

    enum class Phase { idle, waitingForPanel, delaying, searching, searchedLong, left };

    // `panelShown`: a visible panel window with opacity above 0.9. `startNetwork` is called at
    // most once by this object (the household's start does nothing the second time anyway).
    OnboardingStart(std::function<bool()> panelShown, std::function<void()> startNetwork,
                    QObject* parent = nullptr);
    ~OnboardingStart() override;

    // The onboarding is shown: begins waiting for the panel.
    void begin();
    // The onboarding leaves the panel.
    void leave();
    // The firewall probe's answer so far.
    void setFirewallOn(std::optional<bool> on);
    std::optional<bool> firewallOn() const { return firewallOn_; }

    Phase phase() const { return phase_; }
    bool started() const { return started_; }
    bool searchedLong() const { return searchedLong_; }

signals:
    void searchedLongChanged(bool searchedLong);

private:
    void check();
    void start();
    void setSearchedLong();
    void cancelTimer();

    std::function<bool()> panelShown_;
    std::function<void()> startNetwork_;
    std::optional<bool> firewallOn_;
    Phase phase_ = Phase::idle;
    bool started_ = false;
    bool searchedLong_ = false;
    Clock::Id timer_ = 0;
};
