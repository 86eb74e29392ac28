// Timing of the utility library: a millisecond tick counter, a millisecond sleep, the processor
// count, and the time-out convention shared by every wait of the library.
#pragma once

#include <cstdint>

namespace ZelkorBased {

// The time-out that means waiting without limit; every other value is a number of milliseconds.
inline constexpr unsigned int kWaitForever = 0xFFFFFFFFu;

// The step of every polling wait of the library: locks with a time-out, the start gate of a
// worker thread, waits for threads and child processes.
inline constexpr unsigned int kPollStepMs = 10;

// Polls `finished` every 10 ms for up to `timeout` ms (kWaitForever: without limit) and returns
// whether it has become true. It looks once before sleeping, and a time-out of 0 does not sleep.
// Time-outs have a 10 ms granularity and may overrun by one step.
template <typename Finished>
bool PollUntil(Finished finished, unsigned int timeout);

// Milliseconds since the first call in the process, which returns 0; read from the monotonic
// clock, so it never decreases. Safe to call from several threads at once, also the first time.
uint64_t ZelkorBased_GetTicks();

// Sleeps `milliseconds` ms. The microsecond count is formed in 32 bits, so values above
// 4294967 ms wrap around and sleep for less.
void ZelkorBased_Sleep(unsigned int milliseconds);

// The number of processors online; 1 when the system cannot tell.
int get_cpu_count();

// Reads no clock and returns 0; kept for callers that expect the function.
uint64_t get_system_time();

template <typename Finished>
bool PollUntil(Finished finished, unsigned int timeout)
{
    if (timeout == kWaitForever) {
        while (!finished())
            ZelkorBased_Sleep(kPollStepMs);
        return true;
    }
    if (finished())
        return true;
    if (timeout == 0)
        return false;
    uint64_t elapsed = 0; // 64 bits: the count cannot wrap below a time-out near the limit
    for (;;) {
        ZelkorBased_Sleep(kPollStepMs);
        if (finished())
            return true;
        elapsed += kPollStepMs;
        if (elapsed >= timeout)
            return finished();
    }
}

} // namespace ZelkorBased
