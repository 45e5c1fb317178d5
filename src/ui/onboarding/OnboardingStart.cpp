/*
 * Runs the onboarding's speaker-search start as a phase machine. begin() waits for the panel, and
 * check() polls panelShown_ until it returns true. The search then starts at once if the firewall
 * is known to be off, or after the delaying phase. start() calls startNetwork_ once, guarded by
 * started_, and schedules the patience timer that marks the search as long. All steps share the
 * one timer_ id, so each callback clears it and cancelTimer() ends whichever is pending.
 */
#include "ui/onboarding/OnboardingStart.h"

#include "core/Log.h"
#include "core/RenderMode.h"

OnboardingStart::OnboardingStart(std::function<bool()> panelShown, std::function<void()> startNetwork,
                                 QObject* parent)
    : QObject(parent), panelShown_(std::move(panelShown)), startNetwork_(std::move(startNetwork)) {}

OnboardingStart::~OnboardingStart() {
    cancelTimer();
}

void OnboardingStart::cancelTimer() {
    Clock::cancel(timer_);
    timer_ = 0;
}

void OnboardingStart::begin() {
    if (RenderMode::active() || phase_ != Phase::idle)
        return;
    phase_ = Phase::waitingForPanel;
    check();
}

void OnboardingStart::check() {
    // The id is spent once this runs as the timer's callback.
    timer_ = 0;
    if (phase_ != Phase::waitingForPanel)
        return;
    if (!(panelShown_ && panelShown_())) {
        timer_ = Clock::schedule(poll, this, [this] { check(); });
        return;
    }
    // An unanswered probe (nullopt) is not false, so it also takes the delay.
    if (firewallOn_ == false) {
        start();
        return;
    }
    phase_ = Phase::delaying;
    timer_ = Clock::schedule(firewallDelay, this, [this] {
        timer_ = 0;
        start();
    });
}

void OnboardingStart::setFirewallOn(std::optional<bool> on) {
    // An empty answer or a repeated one changes nothing.
    if (!on || firewallOn_ == on)
        return;
    firewallOn_ = on;
    // The delay was only for a firewall that might be on.
    if (phase_ == Phase::delaying && !*on) {
        cancelTimer();
        start();
    }
}

void OnboardingStart::start() {
    phase_ = Phase::searching;
    if (!started_) {
        started_ = true;
        qCInfo(logApp) << "Onboarding starts the speaker search";
        if (startNetwork_)
            startNetwork_();
    }
    timer_ = Clock::schedule(patience, this, [this] {
        timer_ = 0;
        setSearchedLong();
    });
}

void OnboardingStart::setSearchedLong() {
    phase_ = Phase::searchedLong;
    // The phase is set on every call, but the signal is emitted only once.
    if (searchedLong_)
        return;
    searchedLong_ = true;
    emit searchedLongChanged(true);
}

void OnboardingStart::leave() {
    if (phase_ == Phase::left)
        return;
    const Phase was = phase_;
    cancelTimer();
    // A search cut off before its patience ran out counts as long.
    if (was == Phase::searching)
        setSearchedLong();
    phase_ = Phase::left;
    // Leaving starts a search that never started, except in render mode.
    if (RenderMode::active() || started_)
        return;
    started_ = true;
    qCInfo(logApp) << "Onboarding left: starting the speaker search";
    if (startNetwork_)
        startNetwork_();
}
