// The command line of marquill-host: one command and its options. Options may come in any order
// after the command, as "--name VALUE" or "--name=VALUE"; burn hands what follows its output
// file to ffmpeg as it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/frame_rate.h"
#include "base/title_options.h"

namespace marquill_host {

// The largest canvas side that `stream` accepts.
inline constexpr uint32_t kMaxCanvasSide = 16384;
// The largest frame rate that `stream` accepts.
inline constexpr uint32_t kMaxFramesPerSecond = 1000;

struct HelpRequest {
    std::string command; // whose help; empty for the overview
};

struct VersionRequest {};

struct InfoOptions {
    std::string plugin; // empty: look for the module beside the program
};

struct RenderOptions {
    std::string markup;
    std::string output; // the PNG file
    uint32_t seekMilliseconds = 0;
    std::string plugin;
    std::string fontsDir; // --fonts-dir: a folder of fonts besides the installed ones
};

struct StreamOptions {
    TitleOptions titles;
    std::optional<FrameRate> rate;                // none until --like gives it
    std::optional<uint32_t> durationMilliseconds; // none: until the last cue ends
    bool quiet = false;                           // no progress on a terminal
};

// strips: the titles as a list of pictures for ffmpeg's concat reader, in a folder.
struct StripsOptions {
    TitleOptions titles;
    std::string folder; // -o: where the list and its pictures go
    std::optional<uint32_t> durationMilliseconds;
    std::optional<FrameRate> rate; // none: the lists keep the cue times to the millisecond
    bool quiet = false;            // no notes on standard error beyond errors and warnings
    bool summary = true;           // what was written said on standard output
};

// burn: the titles laid over a video by ffmpeg in one command, through strips of a temporary
// folder.
struct BurnOptions {
    TitleOptions titles;              // the subtitle file; the size from --size or the video
    std::string video;                // INPUT
    std::string output;               // OUTPUT
    std::vector<std::string> encoder; // what follows OUTPUT, for ffmpeg
    std::optional<uint32_t> durationMilliseconds; // none: the video's
    bool overwrite = false;                       // --overwrite, -y
    bool quiet = false;                           // ffmpeg shows only its errors
};

using Command = std::variant<HelpRequest, VersionRequest, InfoOptions, RenderOptions, StreamOptions,
                             StripsOptions, BurnOptions>;

// The kind of a subtitle file named without --srt, --vtt or --cues, by its extension in any
// case: ".vtt" WebVTT, ".cues" a cue file, anything else SubRip.
InputKind InputKindOf(const std::string& file);

// Reads argv[1...]. "-h" or "--help" anywhere asks for help (the command's, after a command),
// "--version" for the version. Throws UsageError for an unknown command or option, a missing
// argument or a value that is not a valid number.
Command ParseCommandLine(int argc, const char* const* argv);

// The help text of `command`, or the overview for an empty or unknown one; ends in a line
// break.
std::string UsageText(const std::string& command);

} // namespace marquill_host
