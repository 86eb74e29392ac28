// Runs a piece of work on a thread of its own with a small stack, as a host's worker thread may
// have: work that recurses too deep there dies with SIGSEGV instead of passing unseen on the
// main thread's 8 MiB.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace marquill_test {

// A stack of 256 KiB: what some hosts give their worker threads.
inline constexpr size_t kSmallStackBytes = 256 * 1024;

// Runs `work` on a new thread with a stack of `stackBytes` and waits for it; false when the
// thread could not be started.
inline bool RunOnSmallStack(const std::function<void()>& work,
                            size_t stackBytes = kSmallStackBytes)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t thread;
    const bool started =
        pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
        pthread_create(
            &thread, &attributes,
            [](void* job) -> void* {
                (*static_cast<const std::function<void()>*>(job))();
                return nullptr;
            },
            const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_join(thread, nullptr);
    return started;
}

} // namespace marquill_test
