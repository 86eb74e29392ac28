// A reader of ASS/SSA scripts reduced to what a burnt-in title can show: the script's play
// resolution, its styles (V4+ and the older V4 of SSA) and its Dialogue events, whose override
// tags give runs of their own style, a place of their own and the look of their outline, shadow
// or box. What it cannot draw (animation, karaoke, clips, rotation, drawings) is reported once
// and left out, the text still shown. It walks the file once, each event's text once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/colour.h"
#include "subtitles/subtitle_cue.h"
#include "subtitles/subtitle_text.h"
#include "subtitles/text_lines.h"

namespace marquill_host {

// How an event's text stands out, measured as fractions of the frame's height (the script's
// sizes divided by its PlayResY), so that the look scales with the frame.
struct AssLook {
    double outline = 0;   // the outline's width (BorderStyle 1) or the box's padding (3)
    Colour outlineColour; // the outline (BorderStyle 1) or the box (BorderStyle 3)
    double shadow = 0;    // the shadow's offset, right and down alike
    Colour shadowColour;  // BackColour
    bool box = false;     // BorderStyle 3: an opaque box behind each line
    bool operator==(const AssLook&) const = default;
};

// One Dialogue event, shown from `start` up to, but not including, `end` (milliseconds).
struct AssCue {
    uint32_t start = 0;
    uint32_t end = 0;
    size_t line = 0;               // the file line of the event, from 1
    std::vector<StyledLine> lines; // its text, the top line first; colours "#AARRGGBB"
    int alignment = 2;             // the numeric keypad's 1 (bottom left) ... 9 (top right)
    // \pos(x,y): the point the alignment's point of the block goes to, as fractions of the
    // frame's width and height.
    std::optional<std::pair<double, double>> position;
    // The margins (the event's where it gives them, else its style's): left and right as
    // fractions of the frame's width, the vertical one of its height.
    double marginLeft = 0;
    double marginRight = 0;
    double marginVertical = 0;
    AssLook look;
    bool cut = false; // the text passed kMaxCueTextBytes; the rest is left out
};

// Where the reader puts each event and each problem as soon as it has read it, in file order.
struct AssSink {
    std::function<void(AssCue&&)> cue;
    std::function<void(SubtitleProblem&&)> problem;
};

// Reads the ASS/SSA script of `lines`. [Script Info] gives PlayResX and PlayResY (when one is
// missing it follows from the other at 4:3, 1280 x 1024 being the exception, and when both
// are, 384 x 288, as libass-compatible renderers assume) and WrapStyle (2: "\n" is a line
// break; otherwise a space). [V4+ Styles] and [V4 Styles] give the styles, [Events] the
// Dialogue lines, each by the fields its Format line names (or the section's usual order where
// there is none); Comment lines and other sections are skipped. Reported with their line: a
// Dialogue or Style line that does not read (skipped), an unknown style (the event is drawn in
// "Default", or in the built-in style when there is none), each override tag that is not drawn
// (once, at the first line that has it), a drawing (\p1 ... \p0, left out whole), a text cut
// after kMaxCueTextBytes.
void ReadAss(LineCursor& lines, const AssSink& sink);

// An ASS colour: "&HAABBGGRR" or "&HBBGGRR&" (hexadecimal, blue first, alpha a transparency,
// 00 opaque), or a decimal number as SSA writes it; the alpha of the colour returned is the
// opacity (255 - ASS's). Nothing when `text` holds no number.
std::optional<Colour> ReadAssColour(std::string_view text);

// The time "H:MM:SS.cc" (hours of any digits, hundredths) in milliseconds; nothing when it does
// not read.
std::optional<uint32_t> ReadAssTime(std::string_view text);

} // namespace marquill_host
