// The worker thread: the start gate, the exit code and the thread exception for each way a body
// can end, and destruction in every state.

#include "error_codes.h"
#include "sysutils/thread.h"
#include "zelkor_exception.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

using namespace ZelkorBased;
using std::chrono::milliseconds;

namespace {

// A worker whose body is a callable given at construction.
class Worker : public CZelkorBasedThread {
public:
    explicit Worker(std::function<unsigned int()> body) : body_(std::move(body)) {}
    // A started body uses body_: it must finish before the members go.
    ~Worker() override
    {
        if (!IsSuspended())
            Wait(kWaitForever);
    }

    unsigned int Execute() override
    {
        started = true;
        return body_();
    }

    std::atomic<bool> started{false};

private:
    std::function<unsigned int()> body_;
};

TEST(CZelkorBasedThread, NeverResumedStaysHeldBackAndIsDestroyedWithoutRunning)
{
    std::atomic<bool> ran{false};
    {
        // A destructor that does not wait for a body, as a plain derived class would have.
        struct Idle : CZelkorBasedThread {
            explicit Idle(std::atomic<bool>& ran) : ran_(ran) {}
            unsigned int Execute() override
            {
                ran_ = true;
                return 0;
            }
            std::atomic<bool>& ran_;
        } idle(ran);

        EXPECT_TRUE(idle.IsSuspended());
        unsigned int exitCode = 12345;
        EXPECT_FALSE(idle.GetExitCode(exitCode));
        EXPECT_EQ(exitCode, 12345u);
        EXPECT_FALSE(idle.Wait(0));
        EXPECT_FALSE(idle.Wait(50));
    } // must return: the held-back thread ends without its body and is joined
    EXPECT_FALSE(ran.load());
}

TEST(CZelkorBasedThread, BodyStartsOnlyAfterResume)
{
    Worker worker([] { return 7u; });
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_FALSE(worker.started.load());
    worker.Suspend();
    worker.Resume();
    EXPECT_FALSE(worker.IsSuspended());
    EXPECT_TRUE(worker.Wait(kWaitForever));
    EXPECT_TRUE(worker.started.load());
    unsigned int exitCode = 0;
    EXPECT_TRUE(worker.GetExitCode(exitCode));
    EXPECT_EQ(exitCode, 7u);
    EXPECT_EQ(worker.GetThreadException().GetCode(), 0);
    EXPECT_NE(worker.GetThreadHandle(), pthread_t{});
}

TEST(CZelkorBasedThread, TimedWaitReturnsFalseWhileTheBodyRuns)
{
    std::atomic<bool> release{false};
    Worker worker([&] {
        while (!release.load())
            std::this_thread::sleep_for(milliseconds(1));
        return 1u;
    });
    worker.Resume();
    EXPECT_FALSE(worker.Wait(0));
    EXPECT_FALSE(worker.Wait(30));
    unsigned int exitCode = 0;
    EXPECT_FALSE(worker.GetExitCode(exitCode));
    release = true;
    EXPECT_TRUE(worker.Wait(10000));
    EXPECT_TRUE(worker.GetExitCode(exitCode));
    EXPECT_EQ(exitCode, 1u);
}

TEST(CZelkorBasedThread, RecordsHowTheBodyEndedInTheExitCodeAndTheThreadException)
{
    const int throwLine = __LINE__ + 10;
    const struct {
        const char* name;
        std::function<unsigned int()> body;
        unsigned int exitCode;
        int code;
        std::string message;
        std::string file; // empty: not checked
    } cases[] = {
        {"base exception",
         []() -> unsigned int { ThrowZelkor(ErrorCode::BadPointer, "Bad pointer"); }, 0xFFFFFFFFu,
         ErrorCode::BadPointer, "Bad pointer", "tests/unit/thread_test.cpp"},
        {"standard exception", []() -> unsigned int { throw std::runtime_error("disk on fire"); },
         0xFFFFFFFFu, ErrorCode::StdException, "disk on fire", ""},
        {"other object", []() -> unsigned int { throw 42; }, 0xFFFFFFFFu, ErrorCode::General,
         "Unknown exception", ""},
        {"error recorded, then a normal return",
         [] {
             GetZelkorException()->SetException(5, "noted", 9, "body.cpp");
             return 3u;
         },
         3u, 5, "noted", "body.cpp"},
        {"clean return", [] { return 0u; }, 0u, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Worker worker(c.body);
        worker.Resume();
        ASSERT_TRUE(worker.Wait(kWaitForever));
        unsigned int exitCode = 0;
        ASSERT_TRUE(worker.GetExitCode(exitCode));
        EXPECT_EQ(exitCode, c.exitCode);
        CBaseException recorded = worker.GetThreadException();
        EXPECT_EQ(recorded.GetCode(), c.code);
        EXPECT_EQ(std::string(recorded.GetMsg()), c.message);
        if (!c.file.empty()) {
            int line = 0;
            EXPECT_EQ(std::string(recorded.GetExceptionSource(&line)), c.file);
            EXPECT_EQ(line, c.code == ErrorCode::BadPointer ? throwLine : 9);
        }
    }
    // The owner's own last error is the owner's: the workers' failures stay in their threads.
    EXPECT_EQ(GetZelkorException()->GetExceptionCode(), 0);
}

TEST(CZelkorBasedThread, ACancelledBodyEndsAsFailedWithoutEndingTheProcess)
{
    // The cancellation unwinds the thread through the code that catches the body's failures.
    std::atomic<bool> inBody{false};
    Worker worker([&]() -> unsigned int {
        inBody = true;
        for (;;) { // the only cancellation point is the explicit one
            pthread_testcancel();
            std::this_thread::yield();
        }
    });
    worker.Resume();
    while (!inBody.load())
        std::this_thread::sleep_for(milliseconds(1));
    ASSERT_EQ(pthread_cancel(worker.GetThreadHandle()), 0);
    EXPECT_TRUE(worker.Wait(kWaitForever));
    unsigned int exitCode = 0;
    EXPECT_TRUE(worker.GetExitCode(exitCode));
    EXPECT_EQ(exitCode, 0xFFFFFFFFu);
}

TEST(CZelkorBasedThread, ManyThreadsStartRunAndAreReclaimed)
{
    // Finished and never-resumed threads alike are joined by their destructors; a leak of
    // threads would exhaust the process long before the end.
    std::atomic<int> ran{0};
    for (int i = 0; i < 500; ++i) {
        Worker finished([&] {
            ++ran;
            return 0u;
        });
        finished.Resume();
        Worker idle([] { return 0u; });
    }
    EXPECT_EQ(ran.load(), 500);
}

} // namespace
