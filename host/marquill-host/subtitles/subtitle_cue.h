// What the subtitle readers (SubRip, WebVTT) give back: the cues of a file with their text lines
// as written, and the problems found on the way, each with the line it was found on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace marquill_host {

// A WebVTT region, as a REGION block of the header gives it: a box of `width` (a fraction of the
// frame's width) and `lines` lines, whose point at `regionX`, `regionY` (fractions of the box)
// sits at `viewportX`, `viewportY` (fractions of the frame). Its cues are stacked from its bottom.
struct CueRegion {
    std::string id;
    double width = 1.0;
    uint32_t lines = 3;
    double regionX = 0;
    double regionY = 1;
    double viewportX = 0;
    double viewportY = 1;
    bool scrollUp = false; // scroll:up; a burnt frame cannot animate it, so it changes nothing
    bool operator==(const CueRegion&) const = default;
};

// WebVTT's cue settings that place a cue, as its parser reads them (values it cannot read are
// left out, as the parser ignores them). Percentages are of the video's width or height.
struct CueSettings {
    enum class Side { kStart, kCenter, kEnd };
    std::optional<double> linePercent; // line:N%
    std::optional<int64_t> lineNumber; // line:N, counted from the top (from 0) or, negative,
                                       // from the bottom (-1 the last line)
    Side lineAlign = Side::kStart;     // line:...,start|center|end
    std::optional<double> position;    // position:N%
    std::optional<Side> positionAlign; // position:...,line-left|center|line-right
    std::optional<double> size;        // size:N%
    Side align = Side::kCenter;        // align:start|left (kStart), center, end|right (kEnd)
    bool any = false;                  // a setting that places the cue was read
    // region:ID, the index of the region of that identifier in the file's regions; left out, as
    // WebVTT's parser does, for a cue with a line, position, size (other than 100 %) or vertical
    // setting.
    std::optional<size_t> region;
    bool vertical = false; // vertical:rl or vertical:lr (drawn horizontally all the same)
    bool operator==(const CueSettings&) const = default;
};

// One cue: its text lines are shown from `start` up to, but not including, `end`
// (milliseconds). The lines still hold the file's own tags and, for WebVTT, its character
// references; `line` is the file line of the cue's times, from 1.
struct SubtitleCue {
    uint32_t start = 0;
    uint32_t end = 0;
    std::vector<std::string> lines;
    size_t line = 0;
    CueSettings settings; // WebVTT's
};

// Something a reader found wrong at `line` of the file (from 1). `what` says what it was and
// what the reader did about it ("...; cue skipped").
struct SubtitleProblem {
    size_t line = 0;
    std::string what;
};

class CueStyleSheet;

// Where a reader puts each cue and each problem as soon as it has read it, in file order, so
// that a long file need not be held whole. `regions`, when set, is given a WebVTT file's regions
// once they are final: before its first cue (REGION blocks come only before it) or at its end;
// `styles`, when set, its STYLE rules at the same moment, when it has any.
struct SubtitleSink {
    std::function<void(SubtitleCue&&)> cue;
    std::function<void(SubtitleProblem&&)> problem;
    std::function<void(const std::vector<CueRegion>&)> regions = {};
    std::function<void(const CueStyleSheet&)> styles = {};
};

} // namespace marquill_host
