// Locks and events of the utility library, on POSIX threads: a recursive mutex with a polling
// time-out, a signalable event, and critical sections handed out as opaque handles.
//
// Time-outs are milliseconds; kWaitForever (timing.h) waits without limit. Failures throw
// CBaseException: code 10021008 with the failing call's name and the system-error tail of the
// number the call returned, unless noted otherwise.
#pragma once

#include "sysutils/timing.h"

#include <pthread.h>

namespace ZelkorBased {

// A recursive mutex: the owning thread may lock it again and must unlock it as many times.
class CXMutex {
public:
    // Throws 10021008 "pthread_mutexattr_init: ", "pthread_mutexattr_settype: " or
    // "pthread_mutex_init: " followed by the system-error tail.
    CXMutex();
    virtual ~CXMutex();
    CXMutex(const CXMutex&) = delete;
    CXMutex& operator=(const CXMutex&) = delete;

    // Locks without limit for kWaitForever. Any other time-out polls: one attempt, then one
    // every 10 ms while the time-out is not below the time slept, so 0 gives up after one
    // attempt and one 10 ms sleep. True when locked.
    bool Lock(unsigned int timeout);
    // True when the platform unlock succeeded.
    bool Unlock();

private:
    friend void enter_critical(void* handle);
    friend void leave_critical(void* handle);

    pthread_mutex_t mutex_;
    pthread_mutexattr_t attributes_; // alive as long as the mutex
};

// An event that is signaled or not. Set wakes every waiter; with auto reset the first waiter
// to return clears the state again, so the others keep waiting.
class CXEvent {
public:
    // `autoReset` true: a successful Wait clears the signaled state. `initialState`: signaled
    // from the start. Throws 10021008 "pthread_mutex_init: " or "pthread_cond_init: " followed
    // by the system-error tail.
    CXEvent(bool autoReset, bool initialState);
    ~CXEvent();
    CXEvent(const CXEvent&) = delete;
    CXEvent& operator=(const CXEvent&) = delete;

    // True once the event is signaled, false when `timeout` ms pass first (the deadline is
    // taken once, on the monotonic clock).
    bool Wait(unsigned int timeout);
    void Set();
    void Reset();

private:
    bool autoReset_;
    bool signaled_; // guarded by mutex_, as is autoReset_
    pthread_mutex_t mutex_;
    pthread_cond_t condition_;
};

// A critical section: a new CXMutex handed out as an opaque handle, recursive as the mutex.
// The caller ends it with delete_critical. Throws as CXMutex.
void* init_critical();
// Locks without limit. Throws 10021003 "Bad pointer" for a null handle and 10021008
// "Unexpected error" when the lock fails.
void enter_critical(void* handle);
// Unlocks; the result of the unlock is ignored. Throws 10021003 "Bad pointer" for a null handle.
void leave_critical(void* handle);
// Ends the critical section. Throws 10021003 "Bad pointer" for a null handle.
void delete_critical(void* handle);

} // namespace ZelkorBased
