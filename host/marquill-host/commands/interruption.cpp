#include "commands/interruption.h"

#include <signal.h>

#include <csignal>

namespace marquill_host {
namespace {

volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t repeatEndsProgram = 1;
int watching = 0; // the watches alive; the outermost installs the handler
struct sigaction previousInterrupt;
struct sigaction previousTerminate;

// Notes the signal and, unless every signal is to be noted, gives the next one its default
// action, which ends the program.
void Note(int signal)
{
    interrupted = 1;
    if (repeatEndsProgram == 0)
        return;
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
}

} // namespace

InterruptWatch::InterruptWatch(Repeat repeat)
{
    if (watching++ > 0)
        return;
    repeatEndsProgram = repeat == Repeat::kEndsProgram ? 1 : 0;
    struct sigaction watch = {};
    watch.sa_handler = Note;
    sigemptyset(&watch.sa_mask);
    // No SA_RESTART: a blocked write returns, having written what it could, and the writer
    // finishes the frame it is on.
    watch.sa_flags = 0;
    sigaction(SIGINT, &watch, &previousInterrupt);
    sigaction(SIGTERM, &watch, &previousTerminate);
}

InterruptWatch::~InterruptWatch()
{
    if (--watching > 0)
        return;
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
}

bool InterruptWatch::Interrupted() const
{
    return interrupted != 0;
}

bool WasInterrupted()
{
    return interrupted != 0;
}

} // namespace marquill_host
