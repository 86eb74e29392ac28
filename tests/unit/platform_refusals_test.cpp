// What the lock, event, thread and process classes report when the platform refuses them. This
// test program stands in front of the pthread functions they call: a call armed to fail returns
// the error number it was given (as the pthread functions do, without touching errno); every
// other call goes on to the real function. It also replaces the global operator new, which can
// be made to refuse every request while a flag is up.

#include "error_codes.h"
#include "sysutils/locks.h"
#include "sysutils/process.h"
#include "sysutils/thread.h"
#include "zelkor_exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include <dlfcn.h>
#include <pthread.h>

namespace {

// The one call armed in the calling thread: its name and the number it returns.
thread_local const char* tArmedCall = nullptr;
thread_local int tArmedError = 0;

bool TakeArmed(const char* name, int& error)
{
    if (tArmedCall == nullptr || std::strcmp(tArmedCall, name) != 0)
        return false;
    tArmedCall = nullptr;
    error = tArmedError;
    return true;
}

template <typename Function>
Function* Real(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int pthread_mutexattr_init(pthread_mutexattr_t* attributes) noexcept
{
    int error = 0;
    if (TakeArmed("pthread_mutexattr_init", error))
        return error;
    static auto* next = Real<int(pthread_mutexattr_t*)>("pthread_mutexattr_init");
    return next(attributes);
}

int pthread_mutexattr_settype(pthread_mutexattr_t* attributes, int type) noexcept
{
    int error = 0;
    if (TakeArmed("pthread_mutexattr_settype", error))
        return error;
    static auto* next = Real<int(pthread_mutexattr_t*, int)>("pthread_mutexattr_settype");
    return next(attributes, type);
}

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes) noexcept
{
    int error = 0;
    if (TakeArmed("pthread_mutex_init", error))
        return error;
    static auto* next =
        Real<int(pthread_mutex_t*, const pthread_mutexattr_t*)>("pthread_mutex_init");
    return next(mutex, attributes);
}

int pthread_cond_init(pthread_cond_t* condition, const pthread_condattr_t* attributes) noexcept
{
    int error = 0;
    if (TakeArmed("pthread_cond_init", error))
        return error;
    static auto* next = Real<int(pthread_cond_t*, const pthread_condattr_t*)>("pthread_cond_init");
    return next(condition, attributes);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
{
    int error = 0;
    if (TakeArmed("pthread_mutex_lock", error))
        return error;
    static auto* next = Real<int(pthread_mutex_t*)>("pthread_mutex_lock");
    return next(mutex);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) noexcept
{
    int error = 0;
    if (TakeArmed("pthread_create", error))
        return error;
    static auto* next =
        Real<int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    return next(thread, attributes, start, argument);
}

} // extern "C"

namespace {
std::atomic<bool> gRefuseAllocations{false};
}

void* operator new(std::size_t size)
{
    if (gRefuseAllocations.load())
        throw std::bad_alloc();
    if (void* block = std::malloc(size > 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

// Not inlined: the compiler would take the free inside for a mismatch with `new`.
__attribute__((noinline)) void operator delete(void* block) noexcept
{
    std::free(block);
}

__attribute__((noinline)) void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

using namespace ZelkorBased;
namespace ErrorCode = ZelkorBased::ErrorCode;

struct Idle : CZelkorBasedThread {
    unsigned int Execute() override { return 0; }
};

std::string TailOf(int error)
{
    return std::string(": errno: ") + std::to_string(error) + " " + std::strerror(error);
}

TEST(PlatformRefusals, BecomeExceptionsWithTheNumberTheCallReturned)
{
    const struct {
        const char* name;
        const char* call; // the pthread function made to fail
        int error;
        std::function<void()> make;
        int code;
        std::string message;
    } cases[] = {
        {"mutex attributes", "pthread_mutexattr_init", ENOMEM, [] { CXMutex m; },
         ErrorCode::General, "pthread_mutexattr_init: " + TailOf(ENOMEM)},
        {"recursive type", "pthread_mutexattr_settype", EINVAL, [] { CXMutex m; },
         ErrorCode::General, "pthread_mutexattr_settype: " + TailOf(EINVAL)},
        {"mutex", "pthread_mutex_init", EAGAIN, [] { CXMutex m; }, ErrorCode::General,
         "pthread_mutex_init: " + TailOf(EAGAIN)},
        {"critical section", "pthread_mutex_init", ENOMEM, [] { delete_critical(init_critical()); },
         ErrorCode::General, "pthread_mutex_init: " + TailOf(ENOMEM)},
        {"event mutex", "pthread_mutex_init", EAGAIN, [] { CXEvent e(true, false); },
         ErrorCode::General, "pthread_mutex_init: " + TailOf(EAGAIN)},
        {"event condition", "pthread_cond_init", ENOMEM, [] { CXEvent e(true, false); },
         ErrorCode::General, "pthread_cond_init: " + TailOf(ENOMEM)},
        {"thread", "pthread_create", EAGAIN, [] { Idle thread; }, ErrorCode::General,
         "Unexpected error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        tArmedCall = c.call;
        tArmedError = c.error;
        try {
            c.make();
            ADD_FAILURE() << "no exception";
        } catch (CBaseException& e) {
            EXPECT_EQ(e.GetCode(), c.code);
            EXPECT_EQ(std::string(e.GetMsg()), c.message);
        }
        EXPECT_EQ(tArmedCall, nullptr) << "the armed call was not made";
        tArmedCall = nullptr;
    }
}

TEST(PlatformRefusals, AFailedEnterCriticalThrowsUnexpectedErrorAndHoldsNothing)
{
    void* section = init_critical();
    tArmedCall = "pthread_mutex_lock";
    tArmedError = EAGAIN;
    try {
        enter_critical(section);
        ADD_FAILURE() << "no exception";
    } catch (CBaseException& e) {
        EXPECT_EQ(e.GetCode(), ErrorCode::General);
        EXPECT_STREQ(e.GetMsg(), "Unexpected error");
    }
    tArmedCall = nullptr;
    // The section is free: another thread can take it.
    pthread_t other{};
    ASSERT_EQ(pthread_create(
                  &other, nullptr,
                  [](void* handle) -> void* {
                      enter_critical(handle);
                      leave_critical(handle);
                      return nullptr;
                  },
                  section),
              0);
    pthread_join(other, nullptr);
    delete_critical(section);
}

TEST(PlatformRefusals, AChildThatCannotBePreparedReportsExitCode255WithoutAFork)
{
    CZelkorBasedProcess process("true");
    // Only the launcher allocates while Run waits for it: for the arguments of the child.
    gRefuseAllocations = true;
    const bool started = process.Run(false);
    gRefuseAllocations = false;
    EXPECT_TRUE(started);
    EXPECT_EQ(process.GetProcesspId(), -2); // no child
    EXPECT_TRUE(process.Wait(kWaitForever));
    unsigned int exitCode = 0;
    EXPECT_TRUE(process.GetExitCode(exitCode));
    EXPECT_EQ(exitCode, 255u);
    EXPECT_EQ(process.Suspend(), -1); // nothing to signal
    EXPECT_FALSE(process.Terminate(1));

    // The object runs again once memory is there.
    ASSERT_TRUE(process.Run(false));
    EXPECT_GT(process.GetProcesspId(), 0);
    EXPECT_TRUE(process.Wait(kWaitForever));
    EXPECT_TRUE(process.GetExitCode(exitCode));
    EXPECT_EQ(exitCode, 0u);
}

} // namespace
