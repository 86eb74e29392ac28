#include "sysutils/thread.h"

#include "entry_guard.h"
#include "error_messages.h"
#include "sysutils/timing.h"
#include "zglobal.h"

#include <string>

#include <cxxabi.h>

namespace ZelkorBased {

namespace {

inline constexpr unsigned int kFailedExitCode = 0xFFFFFFFFu;

} // namespace

CZelkorBasedThread::CZelkorBasedThread() : threadException_(0, "", 0, "")
{
    if (pthread_create(&thread_, nullptr, &CZelkorBasedThread::ThreadProc, this) != 0)
        ThrowZelkor(ErrorCode::General, errmUnexpectedError);
}

CZelkorBasedThread::~CZelkorBasedThread()
{
    Start expected = Start::Waiting;
    start_.compare_exchange_strong(expected, Start::Abandoned);
    pthread_join(thread_, nullptr);
}

// Both functions below catch the forced unwind of a cancellation (entry_guard.h).
ZELKOR_CATCHES_FORCED_UNWIND void* CZelkorBasedThread::ThreadProc(void* self)
{
    auto* thread = static_cast<CZelkorBasedThread*>(self);
    try {
        thread->RunBody();
    } catch (abi::__forced_unwind&) {
        // Cancelled (pthread_cancel of the handle): the body counts as failed and finished,
        // and the unwinding must go on, or the process aborts.
        thread->exitCode_.store(kFailedExitCode);
        thread->running_.store(false);
        throw;
    }
    pthread_exit(nullptr);
}

ZELKOR_CATCHES_FORCED_UNWIND void CZelkorBasedThread::RunBody()
{
    while (suspended_.load() && start_.load() == Start::Waiting)
        ZelkorBased_Sleep(kPollStepMs);
    Start expected = Start::Waiting;
    if (!start_.compare_exchange_strong(expected, Start::Started)) {
        running_.store(false); // abandoned by the destructor: the body never runs
        return;
    }

    unsigned int exitCode = kFailedExitCode;
    try {
        exitCode = Execute();
    } catch (abi::__forced_unwind&) {
        throw; // a cancellation is not a failure of the body to record
    } catch (...) {
        // Recorded in the last error as the entry guard records any failure.
        Guarded([] { throw; });
    }

    // The thread's last error, whether or not the body failed, becomes the thread exception.
    IZelkorException* lastError = GetZelkorException();
    if (lastError != &threadException_) {
        int line = 0;
        const std::string file = lastError->GetExceptionSource(&line);
        const std::string message = lastError->GetExceptionMsg();
        threadException_.SetException(lastError->GetExceptionCode(), message.c_str(), line,
                                      file.c_str());
    }
    ReleaseZelkorException();

    // The exit code before the running flag: whoever sees the flag down sees the code and the
    // thread exception.
    exitCode_.store(exitCode);
    running_.store(false);
}

void CZelkorBasedThread::Resume()
{
    suspended_.store(false);
}

void CZelkorBasedThread::Suspend()
{
    suspended_.store(true);
}

bool CZelkorBasedThread::IsSuspended() const
{
    return suspended_.load();
}

bool CZelkorBasedThread::Wait(unsigned int timeout)
{
    return PollUntil([this] { return !running_.load(); }, timeout);
}

bool CZelkorBasedThread::GetExitCode(unsigned int& exitCode)
{
    if (running_.load())
        return false;
    exitCode = exitCode_.load();
    return true;
}

const CBaseException& CZelkorBasedThread::GetThreadException() const
{
    return threadException_;
}

pthread_t CZelkorBasedThread::GetThreadHandle()
{
    return thread_;
}

} // namespace ZelkorBased
