#include "sysutils/process.h"

#include "error_codes.h"
#include "error_messages.h"
#include "sysutils/command_line.h"
#include "sysutils/timing.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZelkorBased {

namespace {

inline constexpr int kStartPending = -1;
inline constexpr int kNoChild = -2;          // the run ended before a child could be made
inline constexpr int kNotStartedStatus = 254; // no arguments, or the program did not start
inline constexpr int kNoMemoryStatus = 255;

// Everything the child needs, made before the fork: after a fork in a process with other
// threads the child may only make async-signal-safe calls until it executes the program, so it
// must not parse, allocate or search PATH.
struct PreparedCommand {
    std::vector<std::string> args;
    std::vector<char*> argv; // args, then null
    std::string program;     // the path to execute; empty when none was found
};

bool isExecutableFile(const std::string& path)
{
    struct stat info {};
    return access(path.c_str(), X_OK) == 0 && stat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

// The program as execvp finds it: a name with a slash as it stands, any other name in the
// folders of PATH (the system's default folders when it is unset; an empty entry is the current
// folder). Empty when no folder holds it.
std::string findProgram(const std::string& name)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return name;
    const char* variable = std::getenv("PATH");
    const std::string folders = variable != nullptr ? variable : "/bin:/usr/bin";
    size_t start = 0;
    for (;;) {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (isExecutableFile(candidate))
            return candidate;
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
}

// False when memory ran short.
bool prepare(const std::string& commandLine, PreparedCommand& command)
{
    try {
        parse_cmd_line(commandLine, command.args);
        if (command.args.empty())
            return true;
        command.argv.reserve(command.args.size() + 1);
        for (std::string& arg : command.args)
            command.argv.push_back(arg.data());
        command.argv.push_back(nullptr);
        command.program = findProgram(command.args.front());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The child's side of the fork: async-signal-safe calls only.
[[noreturn]] void becomeProgram(const PreparedCommand& command, bool ignoreHangUp,
                                bool startStopped)
{
    if (command.args.empty())
        _exit(kNotStartedStatus);
    if (ignoreHangUp)
        signal(SIGHUP, SIG_IGN);
    if (startStopped)
        raise(SIGSTOP); // waits here for SIGCONT
    if (!command.program.empty())
        execv(command.program.c_str(), command.argv.data());
    _exit(kNotStartedStatus);
}

} // namespace

CZelkorBasedProcess::CZelkorBasedProcess(const std::string& commandLine)
    : commandLine_(commandLine)
{
}

CZelkorBasedProcess::~CZelkorBasedProcess()
{
    // Cancelling the launcher leaves the child running and no longer reaped by this object.
    if (launcher_.load() != 0 && !waitWhenDestruct_)
        pthread_cancel(launcherToJoin_);
    joinLauncher();
}

bool CZelkorBasedProcess::Run(bool startStopped)
{
    return RunInternal(startStopped, false);
}

bool CZelkorBasedProcess::RunBackgroundly(bool startStopped)
{
    return RunInternal(startStopped, true);
}

bool CZelkorBasedProcess::RunInternal(bool startStopped, bool ignoreHangUp)
{
    if (launcher_.load() != 0)
        ThrowZelkor(ErrorCode::ProcessState, errmProcessRunAlready);
    joinLauncher(); // the previous launcher has reaped its child and is ending

    startStopped_.store(startStopped);
    ignoreHangUp_.store(ignoreHangUp);
    {
        std::lock_guard lock(reapLock_);
        reaped_ = false;
    }
    processId_.store(kStartPending);
    pthread_t thread{};
    if (pthread_create(&thread, nullptr, &CZelkorBasedProcess::ProcessLuanchThread, this) != 0) {
        processId_.store(0); // not left pending: -1 would make kill signal every process
        return false;
    }
    launcherToJoin_ = thread;
    launcherJoinable_ = true;
    while (processId_.load() == kStartPending)
        ZelkorBased_Sleep(kPollStepMs);
    return processId_.load() != 0;
}

void* CZelkorBasedProcess::ProcessLuanchThread(void* self)
{
    static_cast<CZelkorBasedProcess*>(self)->LaunchProcess();
    return nullptr;
}

void CZelkorBasedProcess::LaunchProcess()
{
    // The handle goes up before the process id leaves "pending", so the owner, released by
    // the id, always finds it set until the child has been reaped.
    launcher_.store(pthread_self());
    int child = 0;
    {
        PreparedCommand command;
        if (!prepare(commandLine_, command)) {
            exitCode_.store(kNoMemoryStatus);
            processId_.store(kNoChild);
            launcher_.store(0);
            return;
        }
        child = fork();
        if (child == 0)
            becomeProgram(command, ignoreHangUp_.load(), startStopped_.load());
        if (child < 0) {
            processId_.store(0);
            launcher_.store(0);
            return;
        }
        processId_.store(child);
    }
    reapChild(child);
    // The exit code is stored: whoever sees the handle at 0 sees the final code.
    launcher_.store(0);
}

void CZelkorBasedProcess::reapChild(int child)
{
    for (;;) {
        // Looks without reaping, so the id stays the child's while signals may still be sent.
        siginfo_t info{};
        const int looked = waitid(P_PID, static_cast<id_t>(child), &info,
                                  WEXITED | WNOHANG | WNOWAIT);
        if (looked == 0 && info.si_pid == 0) {
            ZelkorBased_Sleep(kPollStepMs);
            pthread_testcancel();
            continue;
        }
        break;
    }
    // The reaping is not cut short by a cancellation, so no zombie stays behind.
    int oldState = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &oldState);
    int status = 0;
    pid_t reaped = 0;
    {
        std::lock_guard lock(reapLock_);
        reaped = waitpid(child, &status, WNOHANG);
        reaped_ = true;
    }
    // A child ended by a signal, or one that could not be reaped, records -1.
    exitCode_.store(reaped == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    pthread_setcancelstate(oldState, nullptr);
}

bool CZelkorBasedProcess::Wait(unsigned int timeout)
{
    requireRun();
    return PollUntil([this] { return launcher_.load() == 0; }, timeout);
}

bool CZelkorBasedProcess::GetExitCode(unsigned int& exitCode)
{
    requireRun();
    if (launcher_.load() != 0)
        return false;
    exitCode = static_cast<unsigned int>(exitCode_.load());
    return true;
}

int CZelkorBasedProcess::Suspend()
{
    requireRun();
    return signalChild(SIGSTOP);
}

int CZelkorBasedProcess::Resume()
{
    requireRun();
    return signalChild(SIGCONT);
}

bool CZelkorBasedProcess::Terminate(unsigned int exitCode)
{
    requireRun();
    exitCode_.store(static_cast<int>(exitCode));
    if (signalChild(SIGKILL) != 0)
        return false;
    joinLauncher();
    exitCode_.store(static_cast<int>(exitCode)); // the launcher recorded -1 for the kill
    return true;
}

void CZelkorBasedProcess::SetWaitWhenDestruct(bool wait)
{
    waitWhenDestruct_ = wait;
}

int CZelkorBasedProcess::GetProcesspId()
{
    return processId_.load();
}

int CZelkorBasedProcess::signalChild(int signalNumber)
{
    std::lock_guard lock(reapLock_);
    const int child = processId_.load();
    if (reaped_ || child <= 0) {
        errno = ESRCH;
        return -1;
    }
    return kill(child, signalNumber);
}

void CZelkorBasedProcess::requireRun(SourceLocation where)
{
    if (processId_.load() == 0)
        ThrowZelkor(ErrorCode::ProcessState, errmProcessNotRun, where);
}

void CZelkorBasedProcess::joinLauncher()
{
    if (!launcherJoinable_)
        return;
    pthread_join(launcherToJoin_, nullptr);
    launcherJoinable_ = false;
}

} // namespace ZelkorBased
