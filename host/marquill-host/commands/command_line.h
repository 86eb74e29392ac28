// The command line of marquill-host: one command and its options. Options may come in any order
// after the command, as "--name VALUE" or "--name=VALUE".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "titles/placement.h"

namespace marquill_host {

// The largest canvas side that `stream` accepts.
inline constexpr uint32_t kMaxCanvasSide = 16384;
// The largest frame rate that `stream` accepts.
inline constexpr uint32_t kMaxFramesPerSecond = 1000;

struct HelpRequest {};

struct InfoOptions {
    std::string plugin;  // empty: look for the module beside the program
};

struct RenderOptions {
    std::string markup;
    std::string output;  // the PNG file
    uint32_t seekMilliseconds = 0;
    std::string plugin;
};

// The file a stream's titles come from.
enum class InputKind {
    kCueFile,  // --cues: one cue a line, "START END MARKUP" in milliseconds
    kSubRip,   // --srt
    kWebVtt,   // --vtt
};

struct StreamOptions {
    InputKind input = InputKind::kCueFile;
    std::string inputFile;
    std::string markupTemplate;  // for SubRip and WebVTT text; the default template when not given
    uint32_t framesPerSecond = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::optional<uint32_t> durationMilliseconds;  // none: until the last cue ends
    Position position = Position::kBottom;
    std::optional<uint32_t> margin;  // none: 5 % of the height
    bool quiet = false;              // no progress on a terminal
    std::string plugin;
};

using Command = std::variant<HelpRequest, InfoOptions, RenderOptions, StreamOptions>;

// Reads argv[1...]. "-h" or "--help" anywhere asks for help. Throws UsageError for an unknown
// command or option, a missing argument or a value that is not a valid number.
Command ParseCommandLine(int argc, const char* const* argv);

// The help text, ending in a line break.
const char* UsageText();

} // namespace marquill_host
