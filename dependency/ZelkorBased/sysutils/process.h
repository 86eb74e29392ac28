// Child processes of the utility library: one command line run as a child, optionally stopped
// before its program starts or deaf to the terminal's hang-up. A launcher thread per run starts
// the child and reaps it, so the owner never blocks in the system's wait; the owner polls.
//
// Time-outs are milliseconds; kWaitForever (timing.h) waits without limit. The state errors
// throw CBaseException 10021019.
#pragma once

#include "zelkor_exception.h"

#include <atomic>
#include <mutex>
#include <string>

#include <pthread.h>

namespace ZelkorBased {

class CZelkorBasedProcess {
public:
    // Keeps the command line (split by parse_cmd_line, command_line.h, when it runs); nothing
    // runs yet.
    explicit CZelkorBasedProcess(const std::string& commandLine);
    // With a child still running: waits until it has ended (the default), or, after
    // SetWaitWhenDestruct(false), returns at once and leaves it running; it is then reaped,
    // by its id alone, within 100 ms of its end.
    virtual ~CZelkorBasedProcess();
    CZelkorBasedProcess(const CZelkorBasedProcess&) = delete;
    CZelkorBasedProcess& operator=(const CZelkorBasedProcess&) = delete;

    // Starts the command line as a child; `startStopped` holds it stopped before its program
    // starts, until Resume. The program is found and started as execvp does (a file the system
    // will not execute, such as a script without "#!", runs through /bin/sh), and the child
    // keeps every descriptor opened without close-on-exec. True when the child was started,
    // false when no thread or child could be made. Throws "The process has run already" while
    // the previous child runs; an ended one may be run again. What cannot be known before the
    // child runs is reported through GetExitCode: 254 for a command line without arguments or
    // a program that cannot be started, 255 when memory ran short before the start (no child
    // is made then).
    bool Run(bool startStopped);
    // As Run, with SIGHUP ignored by the child.
    bool RunBackgroundly(bool startStopped);

    // True once the child has ended and been reaped; polls every 10 ms. Throws "The process
    // has not run" before a run, as do the operations below.
    bool Wait(unsigned int timeout);
    // False while the child runs; then stores its exit status (0 to 255), 0xFFFFFFFF when it
    // was ended by a signal or could not be reaped, or the code given to Terminate.
    bool GetExitCode(unsigned int& exitCode);
    // Sends SIGSTOP (Suspend) or SIGCONT (Resume) to the child; 0 on success. -1 with errno
    // ESRCH once the child has been reaped: its id may belong to another process by then.
    int Suspend();
    int Resume();
    // Kills the child, waits for it to be reaped and records `exitCode` as its exit code. False,
    // with the child's own exit status kept, when the child had ended before the signal (once
    // it has been reaped nothing is sent), or could not be signalled.
    bool Terminate(unsigned int exitCode);

    void SetWaitWhenDestruct(bool wait);
    // 0 before a run and after a failed one, -1 while a start is pending, -2 after a run whose
    // preparation ran out of memory (no child), else the child's id.
    int GetProcesspId();

private:
    bool RunInternal(bool startStopped, bool ignoreHangUp);
    static void* ProcessLuanchThread(void* self);
    void LaunchProcess();
    void ReapChild(int child);
    int SignalChild(int signalNumber);
    void RequireRun(SourceLocation where = SourceLocation::current());
    void JoinLauncher();

    bool waitWhenDestruct_ = true;
    std::atomic<int> processId_{0};
    // The running launcher thread, 0 when none runs. The launcher stores it when it starts and
    // clears it once the child is reaped; launcherToJoin_ keeps the id for joining.
    std::atomic<pthread_t> launcher_{0};
    std::atomic<bool> startStopped_{false};
    std::atomic<bool> ignoreHangUp_{false};
    std::atomic<int> exitCode_{0};
    std::atomic<bool> killed_{false}; // the last child was ended by SIGKILL
    std::string commandLine_;

    pthread_t launcherToJoin_{}; // owner only
    bool launcherJoinable_ = false;
    // Orders signals to the child against its reaping: a signal is sent only while the child
    // exists or is a zombie, never to an id the system may have handed on.
    std::mutex reapLock_;
    bool reaped_ = true;
};

} // namespace ZelkorBased
