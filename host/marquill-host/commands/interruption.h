// Ctrl-C while a command writes: the command finishes the frame or picture it is on, stops, and
// ends with the conventional status of a program ended by SIGINT, so that the program reading
// its output sees whole frames and a clean end.
#pragma once

namespace marquill_host {

// 128 + SIGINT.
inline constexpr int kExitInterrupted = 130;

// Catches SIGINT (and SIGTERM) from its making to its end; a second signal still ends the
// program at once. One at a time.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // True once a signal has come.
    bool Interrupted() const;
};

} // namespace marquill_host
