#include "sysutils/thread.h"

#include "entry_guard.h"
#include "error_messages.h"
#include "sysutils/timing.h"
#include "zglobal.h"

#include <string>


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

void* CZelkorBasedThread::ThreadProc(void* self)
{
    static_cast<CZelkorBasedThread*>(self)->runBody();
    pthread_exit(nullptr);
}

void CZelkorBasedThread::runBody()
{
    while (suspended_.load() && start_.load() == Start::Waiting)
        ZelkorBased_Sleep(kPollStepMs);
    Start expected = Start::Waiting;
    if (!start_.compare_exchange_strong(expected, Start::Started)) {
        running_.store(false); // abandoned by the destructor: the body never runs
        return;
    }

    unsigned int exitCode = kFailedExitCode;
    Guarded([&] { exitCode = Execute(); });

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
