/*
 * Keeps one process-wide State holding either real or manual time, plus a map from id to pending
 * call. schedule() enters each call there; in real mode it also arms a single-shot QTimer whose
 * timeout calls fire(id). fire() is the one path that runs a call. In manual mode no timers exist,
 * and advance() fires due entries itself in due order. useManual() stops the running timers but
 * keeps their entries, while useReal() drops everything pending.
 */
#include "core/Clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <map>

namespace {

struct Pending {
    Clock::Instant due;
    QPointer<QObject> context;
    bool hasContext = false;
    std::function<void()> fn;
    QTimer* timer = nullptr; // real mode only
    bool sleeper = false;    // resumes a coroutine's Clock::sleep
};

struct State {
    bool manual = false;
    QDateTime manualNow;
    Clock::Instant manualMonotonic;
    Clock::Id nextId = 1;
    std::map<Clock::Id, Pending> pending;
};

State& state() {
    static State s;
    return s;
}

void fire(Clock::Id id) {
    auto& s = state();
    auto it = s.pending.find(id);
    if (it == s.pending.end())
        return;
    // The entry leaves the map before fn runs. This lets fn schedule or cancel, even its own id,
    // without touching a live iterator, and a later fire or cancel of this id does nothing.
    Pending p = std::move(it->second);
    s.pending.erase(it);
    if (p.timer)
        p.timer->deleteLater();
    // hasContext tells "no context given" apart from "context destroyed", since an empty QPointer
    // looks the same in both cases.
    if (p.hasContext && !p.context)
        return;
    p.fn();
}

QObject* timerParent() {
    return QCoreApplication::instance();
}

} // namespace

QDateTime Clock::now() {
    auto& s = state();
    return s.manual ? s.manualNow : QDateTime::currentDateTimeUtc();
}

Clock::Instant Clock::monotonic() {
    auto& s = state();
    return s.manual ? s.manualMonotonic : std::chrono::steady_clock::now();
}

Clock::Id Clock::schedule(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) {
    auto& s = state();
    // Ids start at 1 and only grow, so 0 never names a call; Debounce and isPending rely on 0
    // meaning none.
    const Id id = s.nextId++;
    Pending p;
    p.due = monotonic() + delay;
    p.context = context;
    p.hasContext = context != nullptr;
    p.fn = std::move(fn);
    if (!s.manual) {
        p.timer = new QTimer(timerParent());
        p.timer->setSingleShot(true);
        p.timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(p.timer, &QTimer::timeout, [id] { fire(id); });
        // A negative delay is clamped to 0, so the timer fires on the next pass of the event loop.
        p.timer->start(std::max<std::chrono::milliseconds>(delay, std::chrono::milliseconds(0)));
    }
    s.pending.emplace(id, std::move(p));
    return id;
}

void Clock::cancel(Id id) {
    auto& s = state();
    auto it = s.pending.find(id);
    if (it == s.pending.end())
        return;
    if (it->second.timer) {
        it->second.timer->stop();
        it->second.timer->deleteLater();
    }
    s.pending.erase(it);
}

void Clock::Sleep::await_suspend(std::coroutine_handle<> handle) const {
    const Id id = Clock::schedule(delay, nullptr, [handle] { handle.resume(); });
    // Scheduled without a context, a sleeper resumes even when its owner is gone; the flag lets
    // wakeSleepers tell it from other calls.
    state().pending.at(id).sleeper = true;
}

void Clock::wakeSleepers() {
    auto& s = state();
    // A coroutine that keeps falling asleep without checking its owner would keep this going
    // for ever; after this many wakes the rest are left as they are.
    constexpr int bound = 10'000;
    for (int woken = 0; woken < bound; ++woken) {
        // Each pass searches from the start, because firing a sleeper may add a new one anywhere
        // in the map.
        const auto it = std::find_if(s.pending.begin(), s.pending.end(),
                                     [](const auto& entry) { return entry.second.sleeper; });
        if (it == s.pending.end())
            return;
        fire(it->first);
    }
}

void Clock::useManual(const QDateTime& start) {
    auto& s = state();
    for (auto& [id, p] : s.pending)
        if (p.timer) {
            p.timer->stop();
            p.timer->deleteLater();
            p.timer = nullptr;
        }
    s.manual = true;
    s.manualNow = start.toUTC();
    // Manual monotonic time starts far from zero, so that stamps "long ago" stay representable.
    s.manualMonotonic = Instant(std::chrono::hours(24 * 365));
}

void Clock::setWallClock(const QDateTime& wall) {
    auto& s = state();
    if (s.manual)
        s.manualNow = wall.toUTC();
}

void Clock::useReal() {
    auto& s = state();
    s.manual = false;
    // Anything still pending from manual time is dropped: it belonged to a finished test.
    for (auto& [id, p] : s.pending)
        if (p.timer)
            p.timer->deleteLater();
    s.pending.clear();
}

bool Clock::isManual() {
    return state().manual;
}

void Clock::advance(std::chrono::milliseconds by) {
    auto& s = state();
    if (!s.manual)
        return;
    // Monotonic time never goes back: a step back moves the wall clock alone.
    if (by.count() < 0) {
        s.manualNow = s.manualNow.addMSecs(by.count());
        return;
    }
    const Instant target = s.manualMonotonic + by;
    // Fire due calls one at a time in due order; a call may schedule further ones.
    for (;;) {
        // Each step scans every pending entry. Ties on due time go to the lower id, the one
        // scheduled earlier, because the map iterates in id order and only a strictly earlier due
        // replaces the choice.
        Id next = 0;
        Instant nextDue;
        for (const auto& [id, p] : s.pending)
            if (p.due <= target && (next == 0 || p.due < nextDue)) {
                next = id;
                nextDue = p.due;
            }
        if (next == 0)
            break;
        // Both clocks move to the due moment first, so fn sees its due time; an overdue entry
        // leaves them where they are. Example: from 0, with calls due at 100 and 300 ms,
        // advance(250ms) fires the first at 100, then moves on 150 ms to 250, and the 300 ms call
        // waits.
        if (nextDue > s.manualMonotonic) {
            s.manualNow = s.manualNow.addMSecs(
                std::chrono::duration_cast<std::chrono::milliseconds>(nextDue - s.manualMonotonic).count());
            s.manualMonotonic = nextDue;
        }
        fire(next);
    }
    s.manualNow = s.manualNow.addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(target - s.manualMonotonic).count());
    s.manualMonotonic = target;
}

int Clock::pendingCount() {
    return static_cast<int>(state().pending.size());
}

bool Clock::isPending(Id id) {
    return id != 0 && state().pending.contains(id);
}

void Debounce::start(std::chrono::milliseconds delay, std::function<void()> fn) {
    stop();
    id_ = Clock::schedule(delay, context_, [this, fn = std::move(fn)] {
        // id_ is cleared before fn runs, so isActive() is false inside fn and fn may start this
        // Debounce again.
        id_ = 0;
        fn();
    });
}

void Debounce::stop() {
    if (id_ != 0) {
        Clock::cancel(id_);
        id_ = 0;
    }
}
