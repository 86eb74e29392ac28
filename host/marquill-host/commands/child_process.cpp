#include "commands/child_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

extern char** environ;

namespace marquill_host {
namespace {

// SIGINT and SIGTERM, the signals the watch catches.
sigset_t Interruptions()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// Starts `arguments` with the signal mask `mask` and SIGINT and SIGTERM at their defaults.
int Spawn(const std::vector<std::string>& arguments, const sigset_t& mask, pid_t& child)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const sigset_t defaults = Interruptions();
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int error = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return error;
}

// Waits until `child` has ended or a signal has come, with the interruptions unblocked only
// while waiting (`unblocked` is the mask without them), so that one coming just before the wait
// still ends it. Through a descriptor of the child where the kernel has them, else in steps of
// 50 ms.
void WaitForEndOrSignal(int childDescriptor, const sigset_t& unblocked)
{
    pollfd watched = {childDescriptor, POLLIN, 0};
    const timespec step = {0, 50'000'000};
    if (childDescriptor >= 0)
        ppoll(&watched, 1, nullptr, &unblocked);
    else
        ppoll(nullptr, 0, &step, &unblocked);
}

// A descriptor of a child process (pidfd), closed when it goes; -1 where the kernel has none.
class ChildDescriptor {
public:
    explicit ChildDescriptor(pid_t child)
        // glibc 2.36 declares pidfd_open without C linkage for C++; the system call is the same.
        : descriptor_(static_cast<int>(syscall(SYS_pidfd_open, child, 0)))
    {
    }
    ~ChildDescriptor()
    {
        if (descriptor_ >= 0)
            close(descriptor_);
    }
    ChildDescriptor(const ChildDescriptor&) = delete;
    ChildDescriptor& operator=(const ChildDescriptor&) = delete;

    int get() const { return descriptor_; }

private:
    int descriptor_;
};

} // namespace

ChildEnd RunChild(const std::vector<std::string>& arguments, const InterruptWatch& watch)
{
    ChildEnd end;
    const sigset_t interruptions = Interruptions();
    sigset_t unblocked;
    // Blocked from before the start, so that no signal slips between a look at the watch and
    // the wait; the child starts with the mask as it was.
    sigprocmask(SIG_BLOCK, &interruptions, &unblocked);
    pid_t child = 0;
    end.startError = Spawn(arguments, unblocked, child);
    if (end.startError == 0) {
        const ChildDescriptor descriptor(child);
        bool passedOn = false;
        int status = 0;
        while (true) {
            const pid_t ended = waitpid(child, &status, WNOHANG);
            if (ended == child || (ended < 0 && errno != EINTR))
                break;
            if (watch.Interrupted() && !passedOn) {
                kill(child, SIGINT);
                passedOn = true;
            }
            WaitForEndOrSignal(descriptor.get(), unblocked);
        }
        end.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                     : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                           : 128;
    }
    sigprocmask(SIG_SETMASK, &unblocked, nullptr);
    return end;
}

} // namespace marquill_host
