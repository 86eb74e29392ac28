/*
 * Wraps pthread mutexes and condition variables so that failed set-up becomes a thrown error,
 * while a lock or wait that runs out of time just returns false. The event keeps its state in a
 * flag that is read and written under its own mutex; the condition variable only wakes threads to
 * look at the flag again. The critical section functions pass a heap-allocated mutex around as an
 * untyped handle, which must be created first, used between matching enter and leave calls, and
 * deleted last.
 */
#include "sysutils/locks.h"

#include "error_codes.h"
#include "error_messages.h"
#include "system_error.h"
#include "zelkor_exception.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace ZelkorBased {

namespace {

// The pthread functions return their error number instead of setting errno.
[[noreturn]] void ThrowPthreadFailure(const char* prefix, int errorNumber,
                                      SourceLocation where = SourceLocation::current())
{
    ThrowZelkor(ErrorCode::General, prefix + SystemErrorTail(errorNumber), where);
}

// Only null is caught here. Any other pointer is cast unchecked, so it must be one that
// init_critical returned and delete_critical has not yet freed.
CXMutex* CriticalSection(void* handle, SourceLocation where = SourceLocation::current())
{
    if (handle == nullptr)
        ThrowZelkor(ErrorCode::BadPointer, errmBadPointer, where);
    return static_cast<CXMutex*>(handle);
}

// Now plus `milliseconds` on the monotonic clock, with the nanoseconds kept below one second
// (a deadline with more is refused at once, and a waiting loop would spin).
timespec DeadlineAfter(unsigned int milliseconds)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000u);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000u) * 1000000L;
    // One carry is enough, since both parts are below a second: 1500 ms added at 700000000 ns
    // gives 1200000000 ns, which becomes one more second and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

} // namespace

// ---- CXMutex ---------------------------------------------------------------------------------

CXMutex::CXMutex()
{
    std::memset(&mutex_, 0, sizeof mutex_);
    int result = pthread_mutexattr_init(&attributes_);
    if (result != 0)
        ThrowPthreadFailure(errmMutexAttrInitFailed, result);
    result = pthread_mutexattr_settype(&attributes_, PTHREAD_MUTEX_RECURSIVE);
    if (result != 0) {
        // The destructor does not run when a constructor throws, so each failure path destroys
        // what was already initialised.
        pthread_mutexattr_destroy(&attributes_);
        ThrowPthreadFailure(errmMutexAttrSetTypeFailed, result);
    }
    result = pthread_mutex_init(&mutex_, &attributes_);
    if (result != 0) {
        pthread_mutexattr_destroy(&attributes_);
        ThrowPthreadFailure(errmMutexInitFailed, result);
    }
}

CXMutex::~CXMutex()
{
    pthread_mutexattr_destroy(&attributes_);
    pthread_mutex_destroy(&mutex_);
}

bool CXMutex::Lock(unsigned int timeout)
{
    if (timeout == kWaitForever)
        return pthread_mutex_lock(&mutex_) == 0;
    // Attempts at 0, 10, 20, ... ms while the time-out is not below the time slept: a time-out
    // of 25 tries at 0, 10 and 20 and gives up after 30 ms. 64 bits, so the count cannot wrap.
    uint64_t elapsed = 0;
    do {
        if (pthread_mutex_trylock(&mutex_) == 0)
            return true;
        ZelkorBased_Sleep(kPollStepMs);
        elapsed += kPollStepMs;
    } while (timeout >= elapsed);
    return false;
}

bool CXMutex::Unlock()
{
    return pthread_mutex_unlock(&mutex_) == 0;
}

// ---- CXEvent ---------------------------------------------------------------------------------

CXEvent::CXEvent(bool autoReset, bool initialState) : autoReset_(autoReset), signaled_(initialState)
{
    int result = pthread_mutex_init(&mutex_, nullptr);
    if (result != 0)
        ThrowPthreadFailure(errmMutexInitFailed, result);
    result = pthread_cond_init(&condition_, nullptr);
    if (result != 0) {
        pthread_mutex_destroy(&mutex_);
        ThrowPthreadFailure(errmCondInitFailed, result);
    }
}

CXEvent::~CXEvent()
{
    pthread_mutex_destroy(&mutex_);
    pthread_cond_destroy(&condition_);
}

bool CXEvent::Wait(unsigned int timeout)
{
    pthread_mutex_lock(&mutex_);
    const bool limited = timeout != kWaitForever;
    const timespec deadline = limited ? DeadlineAfter(timeout) : timespec{};
    // A wake-up proves nothing by itself: it may be spurious, or another waiter may have consumed
    // an auto-reset signal first, so the flag is tested again. The deadline is absolute, so
    // repeated waits do not extend the time-out. An event already signaled skips the loop and
    // succeeds even with a time-out of 0.
    while (!signaled_) {
        if (!limited) {
            pthread_cond_wait(&condition_, &mutex_);
        } else if (pthread_cond_clockwait(&condition_, &mutex_, CLOCK_MONOTONIC, &deadline) ==
                   ETIMEDOUT) {
            pthread_mutex_unlock(&mutex_);
            return false;
        }
    }
    if (autoReset_)
        signaled_ = false;
    pthread_mutex_unlock(&mutex_);
    return true;
}

void CXEvent::Set()
{
    pthread_mutex_lock(&mutex_);
    // The flag stays set when nobody is waiting, so a later Wait returns at once; two calls before
    // that Wait count as one.
    signaled_ = true;
    pthread_cond_broadcast(&condition_);
    pthread_mutex_unlock(&mutex_);
}

void CXEvent::Reset()
{
    pthread_mutex_lock(&mutex_);
    // A thread that Set woke but that has not yet retaken the mutex finds the flag cleared and
    // goes on waiting.
    signaled_ = false;
    pthread_mutex_unlock(&mutex_);
}

// ---- Critical sections -----------------------------------------------------------------------

void* init_critical()
{
    return new CXMutex;
}

void enter_critical(void* handle)
{
    CXMutex* mutex = CriticalSection(handle);
    if (pthread_mutex_lock(&mutex->mutex_) != 0)
        ThrowZelkor(ErrorCode::General, errmUnexpectedError);
}

void leave_critical(void* handle)
{
    pthread_mutex_unlock(&CriticalSection(handle)->mutex_);
}

void delete_critical(void* handle)
{
    // No thread may hold or be waiting for the mutex at this point, and the handle is dangling
    // afterwards.
    delete CriticalSection(handle);
}

} // namespace ZelkorBased
