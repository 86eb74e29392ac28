// Runs a piece of work on a thread of its own with a small stack, as a host's worker thread may
// have: work that recurses too deep there dies with SIGSEGV instead of passing unseen on the
// main thread's 8 MiB. RunOnSmallStack starts a thread for one piece; a SmallStackThread is one
// such thread that runs piece after piece, for callers of many small pieces (a fuzz target).
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace marquill_test {

// A stack of 256 KiB: what some hosts give their worker threads.
inline constexpr size_t kSmallStackBytes = 256 * 1024;

// Runs `work` on a new thread with a stack of `stackBytes` and waits for it; false when the
// thread could not be started.
inline bool RunOnSmallStack(const std::function<void()>& work, size_t stackBytes = kSmallStackBytes)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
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

// One thread with a stack of `stackBytes` that runs the work handed to it, one piece at a time,
// until the object is destroyed (which waits for the thread to end).
class SmallStackThread {
public:
    explicit SmallStackThread(size_t stackBytes = kSmallStackBytes)
    {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return;
        started_ = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                   pthread_create(&thread_, &attributes, &SmallStackThread::Serve, this) == 0;
        pthread_attr_destroy(&attributes);
    }

    ~SmallStackThread()
    {
        if (!started_)
            return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        pthread_join(thread_, nullptr);
    }

    SmallStackThread(const SmallStackThread&) = delete;
    SmallStackThread& operator=(const SmallStackThread&) = delete;

    // Runs `work` on the thread and waits until it has finished; false when the thread could
    // not be started. One caller at a time.
    bool Run(const std::function<void()>& work)
    {
        if (!started_)
            return false;
        std::unique_lock<std::mutex> lock(mutex_);
        work_ = &work;
        changed_.notify_all();
        changed_.wait(lock, [this] { return work_ == nullptr; });
        return true;
    }

private:
    static void* Serve(void* self)
    {
        static_cast<SmallStackThread*>(self)->ServeWork();
        return nullptr;
    }

    void ServeWork()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return work_ != nullptr || stopping_; });
            if (work_ == nullptr)
                return;
            // The caller waits for the work to finish; it runs without the lock held.
            lock.unlock();
            (*work_)();
            lock.lock();
            work_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* work_ = nullptr; // the piece handed over, until it has run
    bool stopping_ = false;
    bool started_ = false;
    pthread_t thread_{};
};

} // namespace marquill_test
