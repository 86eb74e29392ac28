// The recursive mutex, the event and the critical sections: two-thread behaviour, time-outs,
// errors, and a million hand-offs.

#include "error_codes.h"
#include "sysutils/locks.h"
#include "zelkor_exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace ZelkorBased;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

// Spins (with short sleeps) until `flag` is set.
void AwaitFlag(const std::atomic<bool>& flag)
{
    // There is no time-out, so a thread that never sets the flag hangs the test.
    while (!flag.load())
        std::this_thread::sleep_for(milliseconds(1));
}

// ---- CXMutex ---------------------------------------------------------------------------------

TEST(CXMutex, OwnerRelocksAtOnceAndOtherThreadsWaitForEveryUnlock)
{
    CXMutex mutex;
    ASSERT_TRUE(mutex.Lock(kWaitForever));
    ASSERT_TRUE(mutex.Lock(0)); // recursive: no wait, no failure

    std::atomic<bool> triedOnce{false};
    std::atomic<bool> acquired{false};
    // Starts as true so that the false expected below must come from Lock. This and firstTryTook
    // are plain variables, which is sound because the main thread reads them only after join.
    bool firstTry = true;
    Clock::duration firstTryTook{};
    std::thread other([&] {
        const auto start = Clock::now();
        firstTry = mutex.Lock(0);
        firstTryTook = Clock::now() - start;
        // Set only after the zero time-out attempt is over, so that attempt is sure to have met a
        // mutex still locked twice.
        triedOnce = true;
        mutex.Lock(kWaitForever);
        acquired = true;
        mutex.Unlock();
    });
    AwaitFlag(triedOnce);
    // Gives the other thread time to take the mutex wrongly. A slow machine can hide such an error
    // here but cannot cause a false failure.
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_FALSE(acquired.load());
    ASSERT_TRUE(mutex.Unlock());
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_FALSE(acquired.load()) << "one unlock of two released the mutex";
    ASSERT_TRUE(mutex.Unlock());
    other.join();

    EXPECT_FALSE(firstTry);
    EXPECT_GE(firstTryTook, milliseconds(10)); // one attempt, then one 10 ms step
    EXPECT_TRUE(acquired.load());
}

TEST(CXMutex, TimedLockPollsInTenMillisecondStepsUntilTheTimeOutIsPassed)
{
    // Attempts at 0, 10, 20 ... ms while the time-out is not below the time slept, so the
    // failure comes after the time-out rounded up to the next step.
    const struct {
        unsigned int timeout;
        // With a time-out of 25, attempts fall at 0, 10 and 20 ms and the call gives up once 30 ms
        // are slept. With 40, the attempt at 40 ms still counts, so the failure comes after 50.
        milliseconds atLeast;
    } cases[] = {{0, milliseconds(10)}, {25, milliseconds(30)}, {40, milliseconds(50)}};

    CXMutex mutex;
    ASSERT_TRUE(mutex.Lock(kWaitForever));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeout);
        bool locked = true;
        Clock::duration took{};
        // The attempt needs a thread of its own, since the owner would relock at once. Joining on
        // the spot keeps the references to the loop's locals valid and makes the results readable.
        std::thread([&] {
            const auto start = Clock::now();
            locked = mutex.Lock(c.timeout);
            took = Clock::now() - start;
        }).join();
        EXPECT_FALSE(locked);
        EXPECT_GE(took, c.atLeast);
    }
    mutex.Unlock();
}

TEST(CXMutex, TimedLockSucceedsWhenTheOwnerLetsGoInTime)
{
    CXMutex mutex;
    ASSERT_TRUE(mutex.Lock(kWaitForever));
    bool locked = false;
    std::thread other([&] {
        // The limit is far above the 40 ms the owner holds on, so a slow machine does not turn
        // this into a time-out.
        locked = mutex.Lock(5000);
        if (locked)
            mutex.Unlock();
    });
    // Lets the other thread begin polling while the mutex is held. If it starts later, its lock
    // still succeeds, only without having waited.
    std::this_thread::sleep_for(milliseconds(40));
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(locked);
}

TEST(CXMutex, UnlockOfAMutexNotHeldFails)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer reports the misuse this test makes on purpose";
#endif
    CXMutex mutex;
    EXPECT_FALSE(mutex.Unlock());
}

TEST(CXMutex, KeepsAMillionRecursiveHandOffsExclusive)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 250000;
    CXMutex mutex;
    long counter = 0; // plain on purpose: only the mutex orders the increments
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                mutex.Lock(kWaitForever);
                mutex.Lock(kWaitForever);
                ++counter;
                mutex.Unlock();
                // Runs after one unlock of two, when the mutex must still be held. If the first
                // unlock released it, these increments would race with other threads and the total
                // could fall short.
                ++counter;
                mutex.Unlock();
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Two increments in each of 4 * 250000 rounds make 2000000.
    EXPECT_EQ(counter, 2L * kThreads * kRounds);
}

// ---- Critical sections -----------------------------------------------------------------------

TEST(CriticalSection, NullHandlesAreRefusedWithBadPointer)
{
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"enter_critical", [] { enter_critical(nullptr); }},
        {"leave_critical", [] { leave_critical(nullptr); }},
        {"delete_critical", [] { delete_critical(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reached only if the call returned normally, since a throw jumps straight to the
            // handler.
            ADD_FAILURE() << "no exception";
        } catch (CBaseException& e) {
            EXPECT_EQ(e.GetCode(), ErrorCode::BadPointer);
            EXPECT_STREQ(e.GetMsg(), "Bad pointer");
            // Starts at zero so that the check for a positive line proves GetExceptionSource
            // filled it in.
            int line = 0;
            EXPECT_STREQ(e.GetExceptionSource(&line), "dependency/ZelkorBased/sysutils/locks.cpp");
            EXPECT_GT(line, 0);
        }
    }
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    void* section = init_critical();
    ASSERT_NE(section, nullptr);
    enter_critical(section);
    enter_critical(section);

    std::atomic<bool> entered{false};
    std::thread other([&] {
        enter_critical(section);
        entered = true;
        leave_critical(section);
    });
    // Undoes one of the two enters, so the other thread must stay outside until the second leave.
    leave_critical(section);
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_FALSE(entered.load());
    leave_critical(section);
    other.join();
    EXPECT_TRUE(entered.load());
    // Comes after join because the other thread uses the section until it ends.
    delete_critical(section);
}

// ---- CXEvent ---------------------------------------------------------------------------------

TEST(CXEvent, WaitsFollowTheInitialStateAndTheResetMode)
{
    // Each row: the event's two arguments, then the results of three Wait(0) in a row.
    const struct {
        bool autoReset, initial;
        bool first, second, third;
    } cases[] = {
        {false, false, false, false, false},
        {true, false, false, false, false},
        {false, true, true, true, true},  // manual reset stays signaled
        {true, true, true, false, false}, // auto reset: the first wait takes the signal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "autoReset " << c.autoReset << " initial " << c.initial);
        // A fresh event for each row keeps a signal left by one row from reaching the next.
        CXEvent event(c.autoReset, c.initial);
        EXPECT_EQ(event.Wait(0), c.first);
        EXPECT_EQ(event.Wait(0), c.second);
        EXPECT_EQ(event.Wait(0), c.third);
    }
}

TEST(CXEvent, SetAndResetSwitchTheState)
{
    CXEvent manual(false, false);
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    // Would hang if the wait before it had used up the signal, so returning at all shows that a
    // manual-reset event keeps it.
    EXPECT_TRUE(manual.Wait(kWaitForever));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));

    CXEvent automatic(true, false);
    automatic.Set();
    automatic.Set(); // a second Set before a wait adds nothing
    EXPECT_TRUE(automatic.Wait(kWaitForever));
    EXPECT_FALSE(automatic.Wait(0));
}

TEST(CXEvent, TimedWaitReturnsFalseOnceTheTimeOutHasPassed)
{
    // 990 ms: the deadline's milliseconds nearly always carry into the next second, which a
    // deadline without normalised nanoseconds would turn into a wait that never ends.
    for (unsigned int timeout : {100u, 990u}) {
        SCOPED_TRACE(timeout);
        CXEvent event(true, false);
        // Taken before the call so that the measured time covers the whole wait. As an example of
        // the carry, a wait of 990 ms begun 500 ms into a second ends 1490 ms in, that is 490 ms
        // into the next one.
        const auto start = Clock::now();
        EXPECT_FALSE(event.Wait(timeout));
        EXPECT_GE(Clock::now() - start, milliseconds(timeout));
    }
}

TEST(CXEvent, SetFromAnotherThreadEndsATimedWait)
{
    CXEvent event(false, false);
    std::thread setter([&] {
        std::this_thread::sleep_for(milliseconds(20));
        event.Set();
    });
    // Set should end this after about 20 ms; the ten-second limit makes a lost Set a failed check
    // instead of a hang.
    EXPECT_TRUE(event.Wait(10000));
    setter.join();
}

TEST(CXEvent, AutoResetWakesOneOfTwoWaiters)
{
    CXEvent event(true, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            // The limit lets the waiter that gets no signal finish, so that join returns. It must
            // stay well above the 50 ms sleep before Set, or both waiters could time out first.
            if (event.Wait(400))
                ++woken;
        });
    std::this_thread::sleep_for(milliseconds(50));
    event.Set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 1);
    // The woken waiter must have used up the signal, leaving nothing for a later wait.
    EXPECT_FALSE(event.Wait(0));
}

TEST(CXEvent, ManualResetWakesEveryWaiter)
{
    CXEvent event(false, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            // No time limit is needed: the event stays signaled, so even a thread that reaches its
            // wait after Set passes through.
            if (event.Wait(kWaitForever))
                ++woken;
        });
    std::this_thread::sleep_for(milliseconds(20));
    event.Set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 4);
}

TEST(CXEvent, CarriesAMillionHandOffsBetweenThreadPairs)
{
    // Each pair of threads passes a plain counter back and forth through two auto-reset
    // events: each side must see the value the other wrote before its Set, and no Set may be
    // lost. Eight pairs share the million hand-offs.
    constexpr int kPairs = 8;
    // 1000000 / 8 is 125000 for each pair, and each side makes half of them, 62500. The number has
    // to be even for the halves to add up to the final check.
    constexpr long kHandOffsPerPair = 1000000 / kPairs;
    // The first thread of a pair waits on ping and sets pong, the second does the reverse. Both
    // counters are plain, so only the events order the access to ball.
    struct Pair {
        CXEvent ping{true, false};
        CXEvent pong{true, false};
        long ball = 0;
        long badCatches = 0;
    };
    // Sized once and never grown, because the threads hold references to its elements.
    std::vector<Pair> pairs(kPairs);
    std::vector<std::thread> threads;
    for (Pair& pair : pairs) {
        threads.emplace_back([&pair] {
            for (long i = 0; i < kHandOffsPerPair / 2; ++i) {
                pair.ping.Wait(kWaitForever);
                // The other side moves first: it turns 0 into 1, this side turns 1 into 2, and so
                // on. This side therefore finds 1, 3, 5 and the other 0, 2, 4.
                if (pair.ball != 2 * i + 1)
                    ++pair.badCatches;
                ++pair.ball;
                pair.pong.Set();
            }
        });
        // This side plays before it waits. Both events start unsignaled, so if it waited first,
        // neither thread would ever move.
        threads.emplace_back([&pair] {
            for (long i = 0; i < kHandOffsPerPair / 2; ++i) {
                if (pair.ball != 2 * i)
                    ++pair.badCatches;
                ++pair.ball;
                // Must follow the increment, as the partner may read ball as soon as the event is
                // set.
                pair.ping.Set();
                pair.pong.Wait(kWaitForever);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const Pair& pair : pairs) {
        EXPECT_EQ(pair.ball, kHandOffsPerPair);
        EXPECT_EQ(pair.badCatches, 0);
    }
}

} // namespace
