// The command line of marquill-host: one command and its options. Options may come in any order
// after the command, as "--name VALUE" or "--name=VALUE".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "output/frame_timing.h"
#include "titles/placement.h"
#include "titles/title_look.h"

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
};

// The file a stream's titles come from.
enum class InputKind {
    kCueFile, // --cues: one cue a line, "START END MARKUP" in milliseconds
    kSubRip,  // --srt
    kWebVtt,  // --vtt
};

// What the commands that draw a file's titles (stream, strips) share: the file, how its text
// becomes markup, the frame and where the titles go on it.
struct TitleOptions {
    InputKind input = InputKind::kCueFile;
    std::string inputFile;
    std::string markupTemplate; // for SubRip and WebVTT text; the default template when not given
    uint32_t width = 0;         // 0 until --like gives it
    uint32_t height = 0;
    std::string like; // --like VIDEO: what the size, rate and duration not given come from
    Align position = Align::kEnd;   // --position: bottom (kEnd), top (kStart), center
    std::optional<uint32_t> margin; // none: 5 % of the height
    LookOptions look;
    std::string charset; // --charset: the subtitle file's character set; empty: UTF-8
    std::string plugin;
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
};

using Command = std::variant<HelpRequest, VersionRequest, InfoOptions, RenderOptions, StreamOptions,
                             StripsOptions>;

// Reads argv[1...]. "-h" or "--help" anywhere asks for help (the command's, after a command),
// "--version" for the version. Throws UsageError for an unknown command or option, a missing
// argument or a value that is not a valid number.
Command ParseCommandLine(int argc, const char* const* argv);

// The help text of `command`, or the overview for an empty or unknown one; ends in a line
// break.
std::string UsageText(const std::string& command);

} // namespace marquill_host
