// The ffmpeg command line that burn runs: the video and each band of strips as inputs, the bands
// laid over the video one after another, the video's other streams copied, the encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_line.h"

namespace marquill_host {

// A band of strips as ffmpeg takes it: its concat list and where its pictures' top-left corner
// goes on the frame.
struct OverlayBand {
    std::string list;
    int64_t left = 0;
    int64_t top = 0;
};

// The filter graph that lays `bands` over input 0's video, band i being input i + 1, and names
// the result [titled]; with no band, [titled] is the video itself.
std::string FilterGraph(const std::vector<OverlayBand>& bands);

// The command line of the ffmpeg that burn runs, the program's name first: INPUT (as MediaUrlOf
// gives it) and each band's list as inputs, the filter graph on one thread, its result and the
// input's sound, subtitle (and, into Matroska, attachment) streams mapped, those copied, then the
// encoder options (or the default ones for OUTPUT's extension) and OUTPUT as MediaUrlOf gives it.
// -y when `options.overwrite`, else -n; -loglevel error -nostats when `options.quiet`.
std::vector<std::string> BurnArguments(const BurnOptions& options,
                                       const std::vector<OverlayBand>& bands);

} // namespace marquill_host
