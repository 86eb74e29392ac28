// Ctrl-C while a command writes: the command finishes the frame or picture it is on, stops, and
// ends with the conventional status of a program ended by SIGINT, so that the program reading
// its output sees whole frames and a clean end.
#pragma once

namespace marquill_host {

// 128 + SIGINT.
inline constexpr int kExitInterrupted = 130;

// Catches SIGINT (and SIGTERM) from its making to its end. Watches nest: one made while another
// lives takes the outer one's handling and sees the signals since the outer one began. One
// thread at a time.
class InterruptWatch {
public:
    // What a signal after the first does: end the program at once (the default action), or be
    // noted like the first, for a command that waits for a child the signal also ends.
    enum class Repeat { kEndsProgram, kNoted };

    explicit InterruptWatch(Repeat repeat = Repeat::kEndsProgram);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // True once a signal has come.
    bool Interrupted() const;
};

// True when any watch of this run has caught a signal: whatever a command then returns (a
// reader that went away with the same Ctrl-C, an error it caused), the program ends with
// kExitInterrupted.
bool WasInterrupted();

} // namespace marquill_host
