#include "sysutils/timing.h"

#include <ctime>

#include <unistd.h>

namespace ZelkorBased {

namespace {

uint64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

} // namespace

uint64_t ZelkorBased_GetTicks()
{
    // Taken once, by whichever thread calls first; the others wait for it. Every reading is
    // made after it, so the difference never goes below 0.
    static const uint64_t startTime = MonotonicNanoseconds();
    const uint64_t reading = MonotonicNanoseconds();
    // Nanoseconds to milliseconds in two steps: (reading - start) / 1000 / 1000.
    return (reading - startTime) / 1000u / 1000u;
}

void ZelkorBased_Sleep(unsigned int milliseconds)
{
    const unsigned int microseconds = milliseconds * 1000u; // wraps above 4294967 ms
    usleep(microseconds);
}

int get_cpu_count()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count >= 1 ? static_cast<int>(count) : 1;
}

uint64_t get_system_time()
{
    return 0;
}

} // namespace ZelkorBased
