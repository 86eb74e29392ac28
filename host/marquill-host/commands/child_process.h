// A program that does a command's work as a child (ffmpeg for burn): started from an argument
// vector, never through a shell, sharing this program's standard streams and terminal, and
// waited for; Ctrl-C reaches it as it reaches a pipeline, and a signal sent to this program
// alone is passed on to it.
#pragma once

#include <string>
#include <vector>

#include "commands/interruption.h"

namespace marquill_host {

struct ChildEnd {
    int startError = 0; // 0, or errno of the start (ENOENT: no such program on PATH)
    int status = -1;    // its exit status, or 128 + the signal that ended it
};

// Runs `arguments` (the program, found on PATH, then its arguments) in this program's process
// group with SIGINT and SIGTERM at their default actions, and waits for it to end. Once `watch`
// has caught a signal, the child is sent SIGINT (once), as a terminal's Ctrl-C sends it to the
// whole group, and is still waited for.
ChildEnd RunChild(const std::vector<std::string>& arguments, const InterruptWatch& watch);

} // namespace marquill_host
