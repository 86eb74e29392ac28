// --like VIDEO: the size, frame rate and duration of a video, as ffprobe reports them, so that a
// user need not type what the video already says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_line.h"
#include "output/frame_timing.h"

namespace marquill_host {

struct VideoFacts {
    std::optional<uint32_t> width;
    std::optional<uint32_t> height;
    std::optional<FrameRate> rate;
    std::optional<uint32_t> durationMilliseconds;
};

// The facts in ffprobe's "key=value" lines for width, height, r_frame_rate (or avg_frame_rate
// when that is 0/0) and duration; what is missing or does not read stays empty.
VideoFacts ReadProbeOutput(std::string_view text);

// `path` as ffmpeg's tools must be given it to read it as a file whatever it holds: through the
// file: protocol, so that a name beginning with "-" is no option and one with a colon no other
// protocol ("file:-x.mkv" is the file -x.mkv).
std::string MediaUrlOf(const std::string& path);

// Runs ffprobe on the first video stream of `path` (given as MediaUrlOf writes it). Throws
// HostError when ffprobe is not installed, fails, or reports no size.
VideoFacts ProbeVideo(const std::string& path);

// Fills what `titles`, `rate` and `durationMilliseconds` lack from the video --like names (the
// rate stays unset when the video gives none); does nothing without --like. Throws HostError as
// ProbeVideo does.
void FillFromVideo(TitleOptions& titles, std::optional<FrameRate>& rate,
                   std::optional<uint32_t>& durationMilliseconds);

} // namespace marquill_host
