// The tick counter, the sleep and the processor count.

#include "sysutils/timing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace ZelkorBased;

namespace {

// Declared first: it must be the first call of the process (each test runs in a process of its
// own under ctest, and gtest runs a file's tests in order).
TEST(Ticks, FirstCallReturnsZeroAndLaterCallsNeverDecrease)
{
    EXPECT_EQ(ZelkorBased_GetTicks(), 0u);
    uint64_t previous = 0;
    for (int i = 0; i < 100000; ++i) {
        const uint64_t now = ZelkorBased_GetTicks();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(Ticks, CountMillisecondsAcrossASleep)
{
    const uint64_t before = ZelkorBased_GetTicks();
    ZelkorBased_Sleep(50);
    EXPECT_GE(ZelkorBased_GetTicks() - before, 49u); // ticks truncate, so one may be lost
}

TEST(Ticks, ConcurrentCallersSeeOneClock)
{
    std::vector<std::thread> threads;
    std::vector<uint64_t> last(8, 0);
    for (size_t t = 0; t < last.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                const uint64_t now = ZelkorBased_GetTicks();
                if (now < last[t])
                    return; // last[t] stays above, the check below fails
                last[t] = now;
            }
        });
    for (auto& thread : threads)
        thread.join();
    const uint64_t after = ZelkorBased_GetTicks();
    for (uint64_t value : last)
        EXPECT_LE(value, after);
}

TEST(Sleep, SleepsAtLeastTheMillisecondsAsked)
{
    for (unsigned int ms : {0u, 1u, 20u}) {
        SCOPED_TRACE(ms);
        const auto start = std::chrono::steady_clock::now();
        ZelkorBased_Sleep(ms);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms));
    }
}

TEST(CpuCount, IsTheNumberOfProcessorsOnline)
{
    const int count = get_cpu_count();
    EXPECT_GE(count, 1);
    EXPECT_EQ(count, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST(SystemTime, IsZero)
{
    EXPECT_EQ(get_system_time(), 0u);
}

} // namespace
