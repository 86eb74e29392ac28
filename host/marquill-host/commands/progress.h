// Progress of a long stream on a terminal: frames written, of how many, frames per second and
// the time left, on one line of standard error that is redrawn a few times a second and cleared
// at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace marquill_host {

// "frame N of TOTAL (P %), F fps, M:SS left" for `written` of `total` frames after
// `elapsedSeconds`; the rate and the time left read "--" until a frame has taken measurable time.
std::string FormatProgress(uint64_t written, uint64_t total, double elapsedSeconds);

class ProgressLine {
public:
    // Shows progress of `total` frames on standard error when `enabled`; otherwise does nothing.
    ProgressLine(uint64_t total, bool enabled);
    // Clears the line.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Records that `written` frames are out; redraws the line when a quarter second has passed.
    void Update(uint64_t written);

    // True when progress goes to standard error: it is a terminal and `quiet` is off.
    static bool WantedFor(bool quiet);

private:
    using Clock = std::chrono::steady_clock;

    void Draw(const std::string& text);

    uint64_t total_;
    bool enabled_;
    Clock::time_point start_;
    Clock::time_point lastDrawn_;
    size_t shownLength_ = 0;
};

} // namespace marquill_host
