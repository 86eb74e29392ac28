// Child processes with real programs: exit codes, scripts without an interpreter line, the
// descriptors a child keeps, starting stopped, stopping, continuing and killing, the state
// errors, destruction with and without waiting, children reaped after their objects are gone,
// and a thousand children started and reaped without a zombie or a descriptor left behind.

#include "error_codes.h"
#include "scratch_files.h"
#include "sysutils/files.h"
#include "sysutils/process.h"
#include "sysutils/timing.h"
#include "zelkor_exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ZelkorBased;
using marquill_test::ScratchFolder;
using std::chrono::milliseconds;

namespace {

// The state letter of a process in /proc (R, S, T for stopped, Z for a zombie); 0 when gone.
char ProcessState(int pid)
{
    // The file is read in one read(2): a process that goes while its stat file is read through
    // a stream would fail the read with ESRCH, which the stream throws.
    const int descriptor = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY);
    if (descriptor < 0)
        return 0;
    char buffer[1024];
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    close(descriptor);
    const std::string text(buffer, got > 0 ? static_cast<size_t>(got) : 0);
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

// Polls until the process's state is `state`, for up to ten seconds.
bool ReachesState(int pid, char state)
{
    for (int i = 0; i < 1000; ++i) {
        if (ProcessState(pid) == state)
            return true;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
}

size_t OpenDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// True when this process has no child at all, running or zombie.
bool NoChildLeft()
{
    int status = 0;
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

unsigned int ExitCodeOf(CZelkorBasedProcess& process)
{
    unsigned int code = 0;
    EXPECT_TRUE(process.GetExitCode(code));
    return code;
}

TEST(CZelkorBasedProcess, EveryOperationBeforeARunThrowsNotRun)
{
    const struct {
        const char* name;
        std::function<void(CZelkorBasedProcess&)> call;
    } cases[] = {
        {"Wait", [](CZelkorBasedProcess& p) { p.Wait(0); }},
        {"GetExitCode",
         [](CZelkorBasedProcess& p) {
             unsigned int code = 0;
             p.GetExitCode(code);
         }},
        {"Suspend", [](CZelkorBasedProcess& p) { p.Suspend(); }},
        {"Resume", [](CZelkorBasedProcess& p) { p.Resume(); }},
        {"Terminate", [](CZelkorBasedProcess& p) { p.Terminate(7); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZelkorBasedProcess process("true");
        EXPECT_EQ(process.GetProcesspId(), 0);
        try {
            c.call(process);
            ADD_FAILURE() << "no exception";
        } catch (CBaseException& e) {
            EXPECT_EQ(e.GetCode(), ErrorCode::ProcessState);
            EXPECT_STREQ(e.GetMsg(), "The process has not run");
            int line = 0;
            EXPECT_STREQ(e.GetExceptionSource(&line),
                         "dependency/ZelkorBased/sysutils/process.cpp");
        }
    }
}

TEST(CZelkorBasedProcess, ReportsTheChildsExitCode)
{
    const struct {
        std::string commandLine;
        unsigned int exitCode;
    } cases[] = {
        {"true", 0},
        {"false", 1},
        {R"(sh -c "exit 3")", 3},
        {R"(sh -c "exit 300")", 300 & 0xFF},   // the low 8 bits of the exit value
        {R"(sh -c "exit $#" zero "" two)", 2}, // an empty argument is passed on
        {"no-such-program-of-marquill", 254},  // the program cannot be started
        {"/no/such/folder/true", 254},
        {"", 254}, // no arguments
        {"   ", 254},
        {R"(sh -c "kill -9 $$")", 0xFFFFFFFFu}, // ended by a signal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        CZelkorBasedProcess process(c.commandLine);
        ASSERT_TRUE(process.Run(false));
        EXPECT_GT(process.GetProcesspId(), 0);
        EXPECT_TRUE(process.Wait(kWaitForever));
        EXPECT_EQ(ExitCodeOf(process), c.exitCode);
    }
}

TEST(CZelkorBasedProcess, RunsAScriptWithoutAnInterpreterLineThroughTheShell)
{
    // As execvp does with a file the system refuses to execute: /bin/sh runs it, given the path
    // that was found and the remaining arguments.
    ScratchFolder folder;
    const std::string script = folder / "plain-script";
    marquill_test::WriteFile(script, "exit $(($1 + $#))\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    const std::string pathBefore = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ASSERT_EQ(setenv("PATH", (folder.path() + ":" + pathBefore).c_str(), 1), 0);
    const struct {
        std::string commandLine;
        unsigned int exitCode;
    } cases[] = {
        {script + " 40", 41}, {"plain-script 40 x", 42}, // found on the PATH
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        CZelkorBasedProcess process(c.commandLine);
        ASSERT_TRUE(process.Run(false));
        EXPECT_TRUE(process.Wait(kWaitForever));
        EXPECT_EQ(ExitCodeOf(process), c.exitCode);
    }
    setenv("PATH", pathBefore.c_str(), 1);
}

TEST(CZelkorBasedProcess, AChildKeepsTheDescriptorsOpenedWithoutCloseOnExec)
{
    // As a child of execvp does: what must not reach a child is opened with close-on-exec.
    ScratchFolder folder;
    const struct {
        const char* name;
        std::function<int()> open;
        bool inChild;
    } cases[] = {
        {"open", [&] { return ::open((folder / "a").c_str(), O_RDWR | O_CREAT, 0600); }, true},
        {"open with O_CLOEXEC",
         [&] { return ::open((folder / "b").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }, false},
        {"file_create", [&] { return file_create(folder / "c"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = c.open();
        ASSERT_GE(fd, 0);
        // The shell's test is built in, so /proc/self is the child itself.
        CZelkorBasedProcess process("sh -c \"test -e /proc/self/fd/" + std::to_string(fd) + "\"");
        ASSERT_TRUE(process.Run(false));
        EXPECT_TRUE(process.Wait(kWaitForever));
        EXPECT_EQ(ExitCodeOf(process), c.inChild ? 0u : 1u);
        ::close(fd);
    }
}

TEST(CZelkorBasedProcess, RunsAgainOnlyAfterTheChildHasEnded)
{
    CZelkorBasedProcess process("sleep 0.2");
    ASSERT_TRUE(process.Run(false));
    unsigned int code = 99;
    EXPECT_FALSE(process.GetExitCode(code));
    EXPECT_EQ(code, 99u);
    try {
        process.RunBackgroundly(false);
        ADD_FAILURE() << "no exception";
    } catch (CBaseException& e) {
        EXPECT_EQ(e.GetCode(), ErrorCode::ProcessState);
        EXPECT_STREQ(e.GetMsg(), "The process has run already");
    }
    EXPECT_TRUE(process.Wait(kWaitForever));
    const int first = process.GetProcesspId();
    ASSERT_TRUE(process.Run(false));
    EXPECT_NE(process.GetProcesspId(), first);
    EXPECT_TRUE(process.Wait(kWaitForever));
    EXPECT_EQ(ExitCodeOf(process), 0u);
}

TEST(CZelkorBasedProcess, StartedStoppedWaitsForResumeBeforeItsProgramRuns)
{
    CZelkorBasedProcess process(R"(sh -c "exit 5")");
    ASSERT_TRUE(process.Run(true));
    const int pid = process.GetProcesspId();
    EXPECT_TRUE(ReachesState(pid, 'T'));
    EXPECT_FALSE(process.Wait(100));
    EXPECT_EQ(process.Resume(), 0);
    EXPECT_TRUE(process.Wait(kWaitForever));
    EXPECT_EQ(ExitCodeOf(process), 5u);
}

TEST(CZelkorBasedProcess, SuspendAndResumeStopAndContinueARunningChild)
{
    CZelkorBasedProcess process("sleep 30");
    ASSERT_TRUE(process.Run(false));
    const int pid = process.GetProcesspId();
    EXPECT_EQ(process.Suspend(), 0);
    EXPECT_TRUE(ReachesState(pid, 'T'));
    EXPECT_EQ(process.Resume(), 0);
    EXPECT_TRUE(ReachesState(pid, 'S'));
    EXPECT_FALSE(process.Wait(0));
    EXPECT_TRUE(process.Terminate(9));
}

TEST(CZelkorBasedProcess, TerminateKillsTheChildAndRecordsTheGivenCode)
{
    for (bool startStopped : {false, true}) {
        SCOPED_TRACE(startStopped ? "started stopped" : "running");
        CZelkorBasedProcess process("sleep 30");
        ASSERT_TRUE(process.Run(startStopped));
        const int pid = process.GetProcesspId();
        EXPECT_TRUE(process.Terminate(7));
        EXPECT_TRUE(process.Wait(0)); // Terminate has waited for the reaping
        EXPECT_EQ(ExitCodeOf(process), 7u);
        EXPECT_EQ(ProcessState(pid), 0) << "the child is not gone";
    }
}

TEST(CZelkorBasedProcess, SignalsNothingOnceTheChildHasBeenReaped)
{
    // Its id may belong to an unrelated process by now.
    CZelkorBasedProcess process("true");
    ASSERT_TRUE(process.Run(false));
    ASSERT_TRUE(process.Wait(kWaitForever));
    errno = 0;
    EXPECT_EQ(process.Suspend(), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(process.Resume(), -1);
    EXPECT_FALSE(process.Terminate(7));
    EXPECT_EQ(ExitCodeOf(process), 0u); // the child's own status, not the code Terminate got
}

TEST(CZelkorBasedProcess, ALateTerminateKeepsTheStatusOfAChildThatEndedByItself)
{
    // Once the child has exited, Terminate neither kills it nor records its code, whether the
    // child has been reaped already or is still a zombie when the signal would go.
    const struct {
        const char* name;
        std::function<void(CZelkorBasedProcess&)> settle;
    } cases[] = {
        {"reaped", [](CZelkorBasedProcess& p) { ASSERT_TRUE(p.Wait(kWaitForever)); }},
        {"exited, maybe not reaped yet",
         [](CZelkorBasedProcess& p) {
             const int pid = p.GetProcesspId();
             // Up to 30 s: a loaded machine may take long to run the child at all.
             for (int i = 0; i < 300000 && ProcessState(pid) != 'Z' && ProcessState(pid) != 0; ++i)
                 std::this_thread::sleep_for(std::chrono::microseconds(100));
         }},
    };
    for (const auto& c : cases) {
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            CZelkorBasedProcess process(R"(sh -c "exit 2")");
            ASSERT_TRUE(process.Run(false));
            c.settle(process);
            EXPECT_FALSE(process.Terminate(7));
            EXPECT_TRUE(process.Wait(kWaitForever));
            EXPECT_EQ(ExitCodeOf(process), 2u);
        }
    }
}

TEST(CZelkorBasedProcess, RunBackgroundlyIgnoresHangUp)
{
    const struct {
        bool background;
        bool survives;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background ? "RunBackgroundly" : "Run");
        CZelkorBasedProcess process("sleep 30");
        ASSERT_TRUE(c.background ? process.RunBackgroundly(false) : process.Run(false));
        // The disposition is set before the program starts; a started sleep has its own name.
        const int pid = process.GetProcesspId();
        for (int i = 0; i < 1000; ++i) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            comm >> name;
            if (name == "sleep")
                break;
            std::this_thread::sleep_for(milliseconds(10));
        }
        ASSERT_EQ(kill(pid, SIGHUP), 0);
        if (c.survives) {
            EXPECT_FALSE(process.Wait(200));
            EXPECT_TRUE(process.Terminate(0));
        } else {
            EXPECT_TRUE(process.Wait(kWaitForever));
            EXPECT_EQ(ExitCodeOf(process), 0xFFFFFFFFu);
        }
    }
}

TEST(CZelkorBasedProcess, DestructionWaitsForTheChildByDefault)
{
    int pid = 0;
    {
        CZelkorBasedProcess process("sleep 0.2");
        ASSERT_TRUE(process.Run(false));
        pid = process.GetProcesspId();
    }
    int status = 0;
    errno = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1) << "the child was not reaped";
    EXPECT_EQ(errno, ECHILD);
}

TEST(CZelkorBasedProcess, DestructionWithoutWaitingLeavesTheChildRunning)
{
    int pid = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        CZelkorBasedProcess process("sleep 30");
        ASSERT_TRUE(process.Run(false));
        pid = process.GetProcesspId();
        process.SetWaitWhenDestruct(false);
    }
    // Returned before the child could have ended by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    EXPECT_EQ(kill(pid, 0), 0) << "the child is gone";
    kill(pid, SIGKILL);
    EXPECT_TRUE(ReachesState(pid, 0)) << "killed, the child is not reaped"; // no zombie stays
}

TEST(CZelkorBasedProcess, ChildrenWhoseObjectsAreGoneAreReapedByTheirOwnIdsOnly)
{
    // A child of the host's own that has ended and waits to be reaped by the host: reaping
    // any child instead of ours would take it.
    pid_t hostChild = 0;
    char* const hostArgv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                              const_cast<char*>("exit 4"), nullptr};
    ASSERT_EQ(posix_spawnp(&hostChild, "sh", nullptr, nullptr, hostArgv, environ), 0);
    ASSERT_TRUE(ReachesState(hostChild, 'Z'));

    std::vector<int> orphans;
    for (const char* commandLine : {"true", "sleep 0.1", "sleep 0.3", R"(sh -c "exit 9")"}) {
        CZelkorBasedProcess process(commandLine);
        ASSERT_TRUE(process.Run(false));
        orphans.push_back(process.GetProcesspId());
        process.SetWaitWhenDestruct(false);
    }
    for (int pid : orphans) {
        SCOPED_TRACE(pid);
        EXPECT_TRUE(ReachesState(pid, 0)) << "left a zombie";
    }
    int status = 0;
    ASSERT_EQ(waitpid(hostChild, &status, WNOHANG), hostChild) << "the host's child was taken";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4);
}

TEST(CZelkorBasedProcess, AThousandChildrenLeaveNoZombieAndNoDescriptor)
{
    ASSERT_TRUE(NoChildLeft());
    const size_t descriptorsBefore = OpenDescriptors();
    constexpr int kOwners = 8;
    constexpr int kBatches = 5;
    constexpr int kBatch = 25; // 8 x 5 x 25 = 1000 children
    std::atomic<int> started{0};
    std::atomic<int> cleanExits{0};
    std::vector<std::thread> owners;
    for (int o = 0; o < kOwners; ++o)
        owners.emplace_back([&] {
            for (int b = 0; b < kBatches; ++b) {
                std::vector<std::unique_ptr<CZelkorBasedProcess>> batch;
                for (int i = 0; i < kBatch; ++i) {
                    batch.push_back(std::make_unique<CZelkorBasedProcess>("true"));
                    if (batch.back()->Run(false))
                        ++started;
                }
                for (auto& process : batch) {
                    unsigned int code = 1;
                    if (process->Wait(kWaitForever) && process->GetExitCode(code) && code == 0)
                        ++cleanExits;
                }
            }
        });
    for (auto& owner : owners)
        owner.join();
    EXPECT_EQ(started.load(), 1000);
    EXPECT_EQ(cleanExits.load(), 1000);
    EXPECT_TRUE(NoChildLeft());
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
}

} // namespace
