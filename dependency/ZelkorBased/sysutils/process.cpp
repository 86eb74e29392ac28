#include "sysutils/process.h"

#include "error_codes.h"
#include "error_messages.h"
#include "sysutils/command_line.h"
#include "sysutils/timing.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZelkorBased {

namespace {

inline constexpr int kStartPending = -1;
inline constexpr int kNoChild = -2;           // the run ended before a child could be made
inline constexpr int kNotStartedStatus = 254; // no arguments, or the program did not start
inline constexpr int kNoMemoryStatus = 255;
// The shell that runs a file the system refuses to execute, as execvp does.
inline constexpr char kShell[] = "/bin/sh";

// Everything the child needs, made before the fork: after a fork in a process with other
// threads the child may only make async-signal-safe calls until it executes the program, so it
// must not parse, allocate or search PATH.
struct PreparedCommand {
    std::vector<std::string> args;
    std::vector<char*> argv; // args, then null
    std::string program;     // the path to execute; empty when none was found
    // The shell, the program's path, the arguments after the first, then null: how execvp
    // runs a program the system refuses with ENOEXEC (a script without "#!").
    std::vector<char*> shellArgv;
};

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return access(path.c_str(), X_OK) == 0 && stat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

// The program as execvp finds it: a name with a slash as it stands, any other name in the
// folders of PATH (the system's default folders when it is unset; an empty entry is the current
// folder). Empty when no folder holds it.
std::string FindProgram(const std::string& name)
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
        if (IsExecutableFile(candidate))
            return candidate;
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
}

// False when memory ran short.
bool Prepare(const std::string& commandLine, PreparedCommand& command)
{
    try {
        parse_cmd_line(commandLine, command.args);
        if (command.args.empty())
            return true;
        command.argv.reserve(command.args.size() + 1);
        for (std::string& arg : command.args)
            command.argv.push_back(arg.data());
        command.argv.push_back(nullptr);
        command.program = FindProgram(command.args.front());
        if (command.program.empty())
            return true;
        command.shellArgv.reserve(command.args.size() + 2);
        command.shellArgv.push_back(const_cast<char*>(kShell));
        command.shellArgv.push_back(command.program.data());
        command.shellArgv.insert(command.shellArgv.end(), command.argv.begin() + 1,
                                 command.argv.end());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The child's side of the fork: async-signal-safe calls only.
[[noreturn]] void BecomeProgram(const PreparedCommand& command, bool ignoreHangUp,
                                bool startStopped)
{
    if (command.args.empty())
        _exit(kNotStartedStatus);
    if (ignoreHangUp)
        signal(SIGHUP, SIG_IGN);
    if (startStopped)
        raise(SIGSTOP); // waits here for SIGCONT
    if (!command.program.empty()) {
        execv(command.program.c_str(), command.argv.data());
        if (errno == ENOEXEC)
            execv(kShell, command.shellArgv.data());
    }
    _exit(kNotStartedStatus);
}

// How often the reaper looks at the children of destroyed objects; each may stay a zombie
// this long after its end.
inline constexpr unsigned int kOrphanPollMs = 100;

// Reaps the children whose objects were destroyed without waiting, on one thread that runs
// while there are any. Each is waited for by its own id: waiting for any child (waitpid(-1),
// SIGCHLD ignored or handled) would take the host's other children from it.
class OrphanReaper {
public:
    // Never destroyed: its thread may still run while the process exits.
    static OrphanReaper& Instance()
    {
        static OrphanReaper* const reaper = new OrphanReaper;
        return *reaper;
    }

    // Reaps `child` once it has ended. Does not block or throw; when memory or the thread
    // cannot be had, the child stays a zombie, as it would without the reaper.
    void Adopt(pid_t child) noexcept
    {
        std::lock_guard lock(lock_);
        try {
            children_.push_back(child);
        } catch (const std::bad_alloc&) {
            return;
        }
        if (!reaping_)
            reaping_ = StartThread();
    }

private:
    OrphanReaper()
    {
        // A fork copies the list and the lock but not the thread: the new process starts with
        // none of them, and the lock is not held across the fork.
        pthread_atfork([] { Instance().lock_.lock(); }, [] { Instance().lock_.unlock(); },
                       [] {
                           OrphanReaper& reaper = Instance();
                           reaper.children_.clear();
                           reaper.reaping_ = false;
                           reaper.lock_.unlock();
                       });
    }

    // Called with the lock held. A thread that fails to start is tried again at the next adopt.
    bool StartThread()
    {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return false;
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread{};
        const bool started = pthread_create(&thread, &attributes, &OrphanReaper::Run, this) == 0;
        pthread_attr_destroy(&attributes);
        return started;
    }

    static void* Run(void* self)
    {
        auto& reaper = *static_cast<OrphanReaper*>(self);
        for (;;) {
            ZelkorBased_Sleep(kOrphanPollMs);
            std::lock_guard lock(reaper.lock_);
            std::erase_if(reaper.children_, &ReapIfEnded);
            if (reaper.children_.empty()) {
                reaper.reaping_ = false;
                return nullptr;
            }
        }
    }

    // True once `child` is no longer ours to wait for: reaped now, or already by someone else.
    static bool ReapIfEnded(pid_t child)
    {
        int status = 0;
        const pid_t reaped = waitpid(child, &status, WNOHANG);
        return reaped == child || (reaped < 0 && errno != EINTR);
    }

    std::mutex lock_;
    std::vector<pid_t> children_;
    bool reaping_ = false; // the thread runs
};

} // namespace

CZelkorBasedProcess::CZelkorBasedProcess(const std::string& commandLine) : commandLine_(commandLine)
{
}

CZelkorBasedProcess::~CZelkorBasedProcess()
{
    // Cancelling the launcher leaves the child running and no longer reaped by this object;
    // the orphan reaper reaps it when it ends. The launcher reaps with cancellation off, so
    // after the join the child is either reaped or still ours to hand on.
    if (launcher_.load() != 0 && !waitWhenDestruct_) {
        pthread_cancel(launcherToJoin_);
        JoinLauncher();
        const int child = processId_.load();
        if (!reaped_ && child > 0)
            OrphanReaper::Instance().Adopt(child);
    }
    JoinLauncher();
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
    JoinLauncher(); // the previous launcher has reaped its child and is ending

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
        if (!Prepare(commandLine_, command)) {
            exitCode_.store(kNoMemoryStatus);
            processId_.store(kNoChild);
            launcher_.store(0);
            return;
        }
        child = fork();
        if (child == 0)
            BecomeProgram(command, ignoreHangUp_.load(), startStopped_.load());
        if (child < 0) {
            processId_.store(0);
            launcher_.store(0);
            return;
        }
        processId_.store(child);
    }
    ReapChild(child);
    // The exit code is stored: whoever sees the handle at 0 sees the final code.
    launcher_.store(0);
}

void CZelkorBasedProcess::ReapChild(int child)
{
    for (;;) {
        // Looks without reaping, so the id stays the child's while signals may still be sent.
        siginfo_t info{};
        const int looked =
            waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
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
    killed_.store(reaped == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    exitCode_.store(reaped == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    pthread_setcancelstate(oldState, nullptr);
}

bool CZelkorBasedProcess::Wait(unsigned int timeout)
{
    RequireRun();
    return PollUntil([this] { return launcher_.load() == 0; }, timeout);
}

bool CZelkorBasedProcess::GetExitCode(unsigned int& exitCode)
{
    RequireRun();
    if (launcher_.load() != 0)
        return false;
    exitCode = static_cast<unsigned int>(exitCode_.load());
    return true;
}

int CZelkorBasedProcess::Suspend()
{
    RequireRun();
    return SignalChild(SIGSTOP);
}

int CZelkorBasedProcess::Resume()
{
    RequireRun();
    return SignalChild(SIGCONT);
}

bool CZelkorBasedProcess::Terminate(unsigned int exitCode)
{
    RequireRun();
    if (SignalChild(SIGKILL) != 0)
        return false;
    JoinLauncher();
    // A child that exited by itself just before the signal (a zombie takes a signal too)
    // keeps its own status.
    if (!killed_.load())
        return false;
    exitCode_.store(static_cast<int>(exitCode)); // in place of the -1 the launcher recorded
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

int CZelkorBasedProcess::SignalChild(int signalNumber)
{
    std::lock_guard lock(reapLock_);
    const int child = processId_.load();
    if (reaped_ || child <= 0) {
        errno = ESRCH;
        return -1;
    }
    return kill(child, signalNumber);
}

void CZelkorBasedProcess::RequireRun(SourceLocation where)
{
    if (processId_.load() == 0)
        ThrowZelkor(ErrorCode::ProcessState, errmProcessNotRun, where);
}

void CZelkorBasedProcess::JoinLauncher()
{
    if (!launcherJoinable_)
        return;
    pthread_join(launcherToJoin_, nullptr);
    launcherJoinable_ = false;
}

} // namespace ZelkorBased
