// What the C heap holds live, read through mallinfo2, and the most it held while a piece of work
// ran. The sanitizers' allocators do not show in mallinfo2, so tests skip these measures there.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace marquill_test {

inline constexpr bool kSanitizedHeap =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

// The bytes the C heap holds live for the process, every thread's arena included.
inline uint64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The highest HeapInUse() from construction to Highest(), sampled every 100 microseconds by a
// thread of its own. A block that lives no longer than a sample's gap can be missed; a picture's
// does not, since it is written whole (zero-filled, drawn, copied) while it lives.
class HeapPeak {
public:
    HeapPeak() : highest_(HeapInUse()), sampler_([this] { Sample(); }) {}
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;
    ~HeapPeak() { Stop(); }

    // Stops sampling and returns the highest reading, the one taken now included.
    uint64_t Highest()
    {
        Stop();
        return std::max(highest_.load(), HeapInUse());
    }

private:
    void Sample()
    {
        while (!stop_.load()) {
            const uint64_t now = HeapInUse();
            if (now > highest_.load())
                highest_.store(now);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    void Stop()
    {
        stop_.store(true);
        if (sampler_.joinable())
            sampler_.join();
    }

    std::atomic<uint64_t> highest_;
    std::atomic<bool> stop_{false};
    std::thread sampler_;
};

} // namespace marquill_test
