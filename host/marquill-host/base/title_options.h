// What the command line asks of the titles drawn from a file (stream, strips): the file and its
// format, the frame, where the titles go and how they look. Every folder of the program may read
// these records; the command line fills them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/colour.h"

namespace marquill_host {

// Along one axis: left or top, the centre, right or bottom.
enum class Align { kStart, kCenter, kEnd };

// What the command line asks of the look; each option left out keeps the default.
struct LookOptions {
    std::optional<double> outline;
    std::optional<Colour> outlineColour;
    std::optional<int32_t> shadow; // the offset, right and down alike
    std::optional<Colour> shadowColour;
    std::optional<Colour> box;
};

// The file a stream's titles come from.
enum class InputKind {
    kCueFile, // --cues: one cue a line, "START END MARKUP" in milliseconds
    kSubRip,  // --srt
    kWebVtt,  // --vtt
    kAss,     // --ass: ASS/SSA
};

// What the commands that draw a file's titles (stream, strips) share: the file, how its text
// becomes markup, the frame and where the titles go on it.
struct TitleOptions {
    InputKind input = InputKind::kCueFile;
    std::string inputFile;
    std::string markupTemplate; // for SubRip, WebVTT and ASS text; the default template when not
                                // given
    uint32_t width = 0;         // 0 until --like gives it
    uint32_t height = 0;
    std::string like; // --like VIDEO: what the size, rate and duration not given come from
    Align position = Align::kEnd;   // --position: bottom (kEnd), top (kStart), center
    std::optional<uint32_t> margin; // none: 5 % of the height
    LookOptions look;
    std::string charset; // --charset: the subtitle file's character set; empty: UTF-8
    std::string plugin;
    std::string fontsDir; // --fonts-dir: a folder of fonts besides the installed ones
};

} // namespace marquill_host
