// The worker thread of the utility library: an abstract class whose thread is made suspended at
// construction and runs the derived class's Execute once Resume is called. Whatever Execute
// throws stays in the thread: it ends as the thread exception and the exit code 0xFFFFFFFF.
#pragma once

#include "sysutils/timing.h"
#include "zelkor_exception.h"

#include <atomic>

#include <pthread.h>

namespace ZelkorBased {

class CZelkorBasedThread {
public:
    // Makes the thread, held back until Resume. Throws 10021008 "Unexpected error" when the
    // thread cannot be made.
    CZelkorBasedThread();
    // Waits for a running body to finish. A thread that was never let run ends without running
    // Execute. Either way the thread is joined, so nothing of it is left behind. The derived
    // part is gone by then: a body that uses it must be waited for in the derived destructor.
    virtual ~CZelkorBasedThread();
    CZelkorBasedThread(const CZelkorBasedThread&) = delete;
    CZelkorBasedThread& operator=(const CZelkorBasedThread&) = delete;

    // The body of the thread; its result is the exit code.
    virtual unsigned int Execute() = 0;

    // Lets the body start (the thread looks every 10 ms). Has no effect on a started body.
    void Resume();
    // Holds back the start of a body that has not started yet; no effect afterwards.
    void Suspend();
    bool IsSuspended() const;

    // True once the body has finished; polls every 10 ms, kWaitForever without limit.
    bool Wait(unsigned int timeout);
    // False while the body runs; then stores the exit code: what Execute returned, or
    // 0xFFFFFFFF when it threw.
    bool GetExitCode(unsigned int& exitCode);
    // The thread's last error as it stood when the body finished (code 0 when it recorded
    // none); meaningful once the body has finished.
    const CBaseException& GetThreadException() const;
    // The platform thread. A thread cancelled through it (pthread_cancel) counts as finished
    // with the exit code 0xFFFFFFFF.
    pthread_t GetThreadHandle();

private:
    static void* ThreadProc(void* self);
    void RunBody();

    // Start gate of the thread: it runs the body only after taking it from Waiting to Started;
    // the destructor of a thread never let run takes it to Abandoned instead.
    enum class Start { Waiting, Started, Abandoned };

    CBaseException threadException_;
    std::atomic<bool> suspended_{true};
    std::atomic<bool> running_{true};
    std::atomic<unsigned int> exitCode_{0};
    pthread_t thread_{};
    std::atomic<Start> start_{Start::Waiting};
};

} // namespace ZelkorBased
