/*
 * Fills in a size, rate and duration the user left out by asking ffprobe about a video.
 * FillFromVideo calls ProbeVideo, which runs the program through RunCapturing, turns a failed
 * start or exit into an exception, and only then hands the captured text to ReadProbeOutput.
 * Values the caller already has win over the video's.
 */
#include "commands/video_probe.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/errors.h"
#include "base/numbers.h"

extern char** environ;

namespace marquill_host {
namespace {

// The output of `arguments` run as a program found on PATH, and its exit status; errno of the
// start when it could not start.
struct Finished {
    int started = 0; // 0, or errno
    // Stays -1 when the program never started, so `started` has to be checked first.
    int status = -1;
    std::string out;
};

// Takes the arguments by value because argv needs writable strings; its pointers hold while the
// vector is left unchanged.
Finished RunCapturing(std::vector<std::string> arguments)
{
    Finished finished;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        finished.started = errno;
        return finished;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output goes into the pipe; the child's error messages still reach the host's
    // standard error.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    finished.started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The host's own write end has to close before the loop below: read returns 0 only once no
    // write end is open, so keeping it would block forever.
    close(pipeEnds[1]);
    if (finished.started == 0) {
        char buffer[4096];
        // Reads to the end before waiting, since a child stuck on a full pipe would never exit.
        for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            finished.out.append(buffer, static_cast<size_t>(got));
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by a signal has no exit code; 128 stands in, so the caller sees a failure.
        finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    close(pipeEnds[0]);
    return finished;
}

} // namespace

VideoFacts ReadProbeOutput(std::string_view text)
{
    VideoFacts facts;
    // Held apart until all lines are read, so the order of the two rate lines does not matter.
    std::optional<FrameRate> average;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Skips the newline too, if there is one. In "width=640\nheight=360" the first pass
        // removes 9 + 1 characters; the last line has no newline, so min(11, 10) removes just its
        // 10.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "width")
            facts.width = ParseUnsigned(value, kMaxCanvasSide);
        else if (key == "height")
            facts.height = ParseUnsigned(value, kMaxCanvasSide);
        else if (key == "r_frame_rate")
            facts.rate = ParseFrameRate(value, kMaxFramesPerSecond);
        else if (key == "avg_frame_rate")
            average = ParseFrameRate(value, kMaxFramesPerSecond);
        else if (key == "duration")
            facts.durationMilliseconds = ParseSecondsAsMilliseconds(value);
    }
    if (!facts.rate)
        facts.rate = average;
    // A 0 on either side empties both: width=0 with height=360 leaves no size, and ProbeVideo then
    // throws.
    if (facts.width == 0u || facts.height == 0u)
        facts.width = facts.height = std::nullopt;
    return facts;
}

std::string MediaUrlOf(const std::string& path)
{
    return "file:" + path;
}

VideoFacts ProbeVideo(const std::string& path)
{
    const std::string operation = "reading the size and rate of " + path;
    const Finished probe =
        RunCapturing({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                      "stream=width,height,r_frame_rate,avg_frame_rate:format=duration", "-of",
                      "default=noprint_wrappers=1", MediaUrlOf(path)});
    if (probe.started == ENOENT)
        throw HostError(operation, "ffprobe is not installed (it comes with "
                                   "ffmpeg: apt-get install ffmpeg)");
    if (probe.started != 0)
        ThrowSystemError(operation, probe.started, "ffprobe did not start");
    if (probe.status != 0)
        throw HostError(operation, "ffprobe failed (exit " + std::to_string(probe.status) + ")");
    const VideoFacts facts = ReadProbeOutput(probe.out);
    if (!facts.width)
        throw HostError(operation, "ffprobe reports no video stream with a size");
    return facts;
}

void FillFromVideo(TitleOptions& titles, std::optional<FrameRate>& rate,
                   std::optional<uint32_t>& durationMilliseconds)
{
    if (titles.like.empty())
        return;
    const VideoFacts facts = ProbeVideo(titles.like);
    // The width alone decides: 0 means no size was given, and the height is then replaced along
    // with it.
    if (titles.width == 0) {
        titles.width = *facts.width;
        titles.height = *facts.height;
    }
    if (!rate)
        rate = facts.rate;
    if (!durationMilliseconds)
        durationMilliseconds = facts.durationMilliseconds;
}

} // namespace marquill_host
