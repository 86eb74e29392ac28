/*
 * Keeps one line of progress on standard error, apart from the frames that go to standard output.
 * Update decides whether a redraw is due, FormatProgress words it and Draw puts it over the line
 * before. shownLength_ ties them together: Draw pads by it and the destructor wipes by it.
 */
#include "commands/progress.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>

namespace marquill_host {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

// "M:SS", or "H:MM:SS" from an hour on.
std::string FormatDuration(uint64_t seconds)
{
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, seconds / 60, seconds % 60);
    return text;
}

} // namespace

std::string FormatProgress(uint64_t written, uint64_t total, double elapsedSeconds)
{
    // Division rounds down, so 999 of 1000 reads 99 % and 100 % waits for the last frame. A total
    // of 0 must not reach the division.
    const uint64_t percent = total == 0 ? 100 : written * 100 / total;
    char text[160];
    int length =
        std::snprintf(text, sizeof text, "frame %" PRIu64 " of %" PRIu64 " (%" PRIu64 " %%)",
                      written, total, percent);
    if (written > 0 && elapsedSeconds > 0.0) {
        const double rate = static_cast<double>(written) / elapsedSeconds;
        // The rate is the average since the start: 100 of 400 frames in 10 s is 10 fps, which
        // leaves 30 s. Once written reaches total, the unsigned subtraction is skipped, as it
        // could wrap.
        const uint64_t left =
            written >= total
                ? 0
                : static_cast<uint64_t>(static_cast<double>(total - written) / rate + 0.5);
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length),
                      ", %.1f fps, %s left", rate, FormatDuration(left).c_str());
    } else {
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length),
                      ", -- fps, -- left");
    }
    return text;
}

ProgressLine::ProgressLine(uint64_t total, bool enabled)
    : total_(total), enabled_(enabled), start_(Clock::now()), lastDrawn_(start_)
{
}

ProgressLine::~ProgressLine()
{
    if (enabled_ && shownLength_ > 0)
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(shownLength_), "");
}

void ProgressLine::Update(uint64_t written)
{
    if (!enabled_)
        return;
    const Clock::time_point now = Clock::now();
    // The last frame is drawn even inside the interval, so the line reaches its total.
    if (now - lastDrawn_ < kRedrawInterval && written < total_)
        return;
    lastDrawn_ = now;
    Draw(FormatProgress(written, total_, std::chrono::duration<double>(now - start_).count()));
}

void ProgressLine::Draw(const std::string& text)
{
    const std::string line = "marquill-host: " + text;
    // Spaces wipe what a longer line before left behind.
    const int pad = shownLength_ > line.size() ? static_cast<int>(shownLength_ - line.size()) : 0;
    std::fprintf(stderr, "\r%s%*s", line.c_str(), pad, "");
    std::fflush(stderr);
    shownLength_ = line.size();
}

bool ProgressLine::WantedFor(bool quiet)
{
    return !quiet && isatty(STDERR_FILENO) == 1;
}

} // namespace marquill_host
