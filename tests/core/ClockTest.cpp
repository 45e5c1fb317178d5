/*
 * Tests the program's swappable clock. Under manual time, advancing runs due calls in time order
 * and moves both wall and monotonic time, and the wall clock can be set apart from monotonic time.
 * Debounces keep only their latest call, calls of destroyed contexts or cancelled ids are dropped,
 * and coroutine sleeps resume when time moves. Each fixture test switches to manual time in SetUp
 * and back in TearDown, so no test leaks manual time into another; one test checks a real sleep
 * against the wall clock.
 */
#include "core/Clock.h"

#include "core/Tasks.h"
#include "support/Await.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class ManualClock : public ::testing::Test {
protected:
    void SetUp() override { Clock::useManual(); }
    void TearDown() override { Clock::useReal(); }
};

TEST_F(ManualClock, AdvancingFiresDueCallsInOrderAndMovesNow) {
    const QDateTime start = Clock::now();
    QStringList fired;
    // b is due at 500 and a at 300. a schedules c 100 ms after its own firing time, so c is due at
    // 400 within the same advance and runs before b.
    Clock::schedule(500ms, nullptr,
                    [&] { fired << QStringLiteral("b@%1").arg(start.msecsTo(Clock::now())); });
    Clock::schedule(300ms, nullptr, [&] {
        fired << QStringLiteral("a@%1").arg(start.msecsTo(Clock::now()));
        // Work scheduled by a firing call falls due within the same advance.
        Clock::schedule(100ms, nullptr,
                        [&] { fired << QStringLiteral("c@%1").arg(start.msecsTo(Clock::now())); });
    });
    // 299 ms stops 1 ms short of a; the next 1000 ms reaches 1299, past all three.
    Clock::advance(299ms);
    EXPECT_TRUE(fired.isEmpty());
    Clock::advance(1000ms);
    EXPECT_EQ(fired, (QStringList{"a@300", "c@400", "b@500"}));
    EXPECT_EQ(start.msecsTo(Clock::now()), 1299);
}

// Setting the wall clock, or stepping it back, moves neither monotonic time nor the calls
// that are due on it.
TEST_F(ManualClock, TheWallClockMovesApartFromMonotonicTime) {
    const Clock::Instant start = Clock::monotonic();
    const QDateTime wall = Clock::now();
    int calls = 0;
    Clock::schedule(500ms, nullptr, [&] { ++calls; });
    // The wall clock goes back an hour, then 10 minutes more through the negative advance, 4200 s
    // in all. Monotonic time stays put, and the 500 ms call comes no nearer.
    Clock::setWallClock(wall.addSecs(-3600));
    Clock::advance(-10min);
    EXPECT_EQ(Clock::now(), wall.addSecs(-4200));
    EXPECT_EQ(Clock::monotonic(), start);
    Clock::advance(499ms);
    EXPECT_EQ(calls, 0);
    Clock::advance(1ms);
    EXPECT_EQ(calls, 1);
    // Only the forward advances, 499 + 1 ms, count on the monotonic clock, and the wall clock
    // moves by the same 500 ms.
    EXPECT_EQ(Clock::monotonic() - start, 500ms);
    EXPECT_EQ(Clock::now(), wall.addSecs(-4200).addMSecs(500));
}

TEST_F(ManualClock, DebounceKeepsOnlyTheLatestCall) {
    QObject owner;
    // The second start replaces the first: at 800 ms the first would have fired at 500, yet
    // nothing ran. The second call fires at 900.
    Debounce debounce(&owner);
    int calls = 0;
    debounce.start(500ms, [&] { calls = 1; });
    Clock::advance(400ms);
    debounce.start(500ms, [&] { calls = 2; });
    Clock::advance(400ms);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(debounce.isActive());
    Clock::advance(100ms);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(debounce.isActive());
}

// A call tied to a context is dropped when that context is destroyed, and a cancelled id never
// fires. Neither is left counted as pending.
TEST_F(ManualClock, CallsOfADestroyedContextOrCancelledAreDropped) {
    int calls = 0;
    {
        QObject context;
        Clock::schedule(10ms, &context, [&] { ++calls; });
    }
    const auto id = Clock::schedule(10ms, nullptr, [&] { ++calls; });
    Clock::cancel(id);
    Clock::advance(1s);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Clock::pendingCount(), 0);
}

TEST_F(ManualClock, CoroutineSleepResumesWhenTimeIsMoved) {
    bool woke = false;
    auto sleeper = [&]() -> QCoro::Task<void> {
        co_await Clock::sleep(2s);
        woke = true;
    };
    auto task = sleeper();
    Clock::advance(1999ms);
    EXPECT_FALSE(woke);
    Clock::advance(1ms);
    EXPECT_TRUE(woke);
}

TEST_F(ManualClock, WakingTheSleepersRunsThemToTheirEndAndLeavesOtherCalls) {
    // A coroutine that nobody awaits, sleeping twice: woken, it falls asleep again and is woken
    // again, so that nothing is left suspended.
    int steps = 0;
    bool ended = false;
    auto sleeper = [&]() -> QCoro::Task<void> {
        co_await Clock::sleep(1h);
        ++steps;
        co_await Clock::sleep(1h);
        ++steps;
        ended = true;
    };
    Tasks::detach(sleeper(), "sleeper");
    bool called = false;
    const Clock::Id call = Clock::schedule(1h, nullptr, [&] { called = true; });

    // wakeSleepers resumes sleeping coroutines, including one that falls asleep again, until none
    // is left. Ordinary scheduled calls stay pending.
    Clock::wakeSleepers();
    EXPECT_TRUE(ended);
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(called) << "a delayed call is no sleeper";
    EXPECT_TRUE(Clock::isPending(call));
    EXPECT_EQ(Clock::pendingCount(), 1);
}

// Under the real clock, the sleep must last at least 20 ms by the wall clock.
TEST(RealClock, SleepWaitsOnQtTimers) {
    const QDateTime before = QDateTime::currentDateTimeUtc();
    test::run([]() -> QCoro::Task<void> { co_await Clock::sleep(20ms); }());
    EXPECT_GE(before.msecsTo(QDateTime::currentDateTimeUtc()), 20);
}

} // namespace
