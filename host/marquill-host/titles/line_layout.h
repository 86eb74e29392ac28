// One line of a cue as pictures from the module: each run of its own style drawn alone and the
// runs set side by side on one baseline, and a line too wide for its room wrapped at spaces into
// balanced lines, measured with the module's own pictures.
//
// The module's picture of a text is its advance + 16 pixels wide and its line height + 16 high,
// the text starting at its left edge, unless ink would be cut; then it grows on that side by
// what the ink needs and the text moves with it. The host cannot ask the module for a run's
// advance or baseline, so it measures them from a second picture: the run with an "H" of its
// style (without underline, which would hide the H's foot) before it. The H takes in whatever the
// run's ink reaches left of its start, so that picture does not grow on the left, and it is the H's
// advance (the width of a picture of "H" alone, less 16) plus the run's advance plus 16 wide; the
// run's picture is wider than that by exactly what it grew on the left. The two pictures share the
// run's fonts and its ink above and below, so they are equally high and share a baseline, which the
// H's flat foot marks.
//
// A struck run is drawn plain and its strike ruled by the host (run_strike.h), through the middle
// of its lower-case letters. A line of text in both directions is ordered as the Unicode bidi
// algorithm orders its whole text: cut where the style or the resolved level changes, the pieces
// set in visual order, each drawn by the module in its own direction.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/image.h"
#include "subtitles/subtitle_text.h"
#include "titles/markup_painter.h"
#include "titles/markup_template.h"
#include "titles/run_strike.h"

namespace marquill_host {

// Where the text of a run lies in its picture.
struct RunMetrics {
    bool found = false;  // false: the pictures did not agree; the rest is the picture's rule
    double start = 0;    // the pen's start, in pixels from the picture's left edge
    double advance = 0;  // from the pen's start to its end
    double baseline = 0; // the baseline's row from the top (the bottom edge of the H's foot)
};

// The metrics of a run from its picture `run`, the picture `prefixed` of an "H" in the run's
// style followed by the run, and the H's advance. When the two pictures differ in height, the
// rule of an ungrown picture: the text at 0, its advance the width less 16, the baseline 10
// rows above the bottom.
RunMetrics MeasureRun(const Image& run, const Image& prefixed, double prefixAdvance);

// One drawn line and where its text lies in it.
struct LinePicture {
    Image image;
    int64_t textLeft = 0; // the pen's start, from the picture's left edge
    uint32_t advance = 0; // the text's width
};

class LineLayout {
public:
    // Draws runs through `painter`, filled into `markup`. Both must outlive the layout.
    LineLayout(MarkupPainter& painter, const MarkupTemplate& markup);

    // The pictures of `line`: one when its text fits `width` pixels, else the lines it wraps
    // into at its spaces (BalancedBreaks), top first. A word wider than `width` is cut between
    // its extended grapheme clusters (GraphemeStarts) into pieces that fit.
    // Throws OperationError when the module refuses a run.
    std::vector<LinePicture> Draw(const StyledLine& line, uint32_t width);

private:
    // The picture of `runs` (in logical order) as one line of a paragraph that goes right to
    // left when `rightToLeft`.
    LinePicture DrawRuns(const std::vector<StyledRun>& runs, bool rightToLeft);
    // The advance of an "H" in `style`, kept for reuse.
    double PrefixAdvance(const TextStyle& style);
    // The advance of `run` drawn alone: its picture's width less 16, kept for reuse.
    double Advance(const StyledRun& run);
    // The picture of `run` from the module, without the strike line the host draws itself.
    Image Paint(const StyledRun& run);
    // The strike of runs in `style`, measured from pictures of an "x" in it, kept for reuse.
    const StrikeMetrics& Strike(const TextStyle& style);

    MarkupPainter& painter_;
    const MarkupTemplate& markup_;
    std::map<std::pair<std::string, std::string>, double> advances_; // by markup style and text
    std::map<std::string, StrikeMetrics> strikes_;                   // by markup style
};

} // namespace marquill_host
