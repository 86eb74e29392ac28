// The titles a stream shows, whatever file they came from: each cue's span and the markup of
// each of its lines, top line first. Cue files give one markup per cue; SubRip and WebVTT cues
// give one markup per text line, made from the markup template.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/title_options.h"
#include "subtitles/ass_reader.h"
#include "subtitles/cue_file.h"
#include "subtitles/cue_style_sheet.h"
#include "subtitles/subtitle_cue.h"
#include "subtitles/subtitle_text.h"
#include "titles/markup_template.h"
#include "titles/placement.h"
#include "titles/title_look.h"

namespace marquill_host {

struct TitleCue {
    uint32_t start = 0; // shown from start up to, but not including, end (milliseconds)
    uint32_t end = 0;
    std::vector<StyledLine> lines; // a subtitle cue's text, the top line first
    std::string markup;            // a cue file's markup, drawn as written (`lines` empty)
    size_t line = 0;               // the file line the cue is reported by, from 1
    CuePlacement placement;        // where its block goes
    bool placed = false;           // the file asked for the placement ({\an}); --position
                                   // does not move it
    size_t firstLine = 0;          // the lines of its block left out at the top (a region
                                   // pushes a cue's oldest lines out)
    // The look of its own (an ASS style's outline, shadow or box), in the frame's pixels; none:
    // the command line's look.
    std::optional<TitleLook> look = std::nullopt;
};

class CueStore;

// The problems found in a subtitle file, as they are found: the first kShown by line (in the
// order found on one line) are kept to be shown one by one, the rest only counted.
class ProblemsByLine {
public:
    static constexpr size_t kShown = 100;

    void Add(SubtitleProblem&& problem);

    // The problems kept, by line.
    std::vector<SubtitleProblem> Shown() const;

    // Prints the problems kept on standard error, each with `name` (the file's) and its line,
    // and how many more there were.
    void Print(const std::string& name) const;

private:
    struct Found {
        size_t line;
        size_t order;
        std::string what;
    };

    static bool Before(const Found& a, const Found& b);

    std::vector<Found> first_; // a heap, the last of them by line on top
    size_t count_ = 0;
};

// The titles of a subtitle file's cues, one cue at a time in file order: each cue's text read
// into styled lines (StyleCueText) and its {\an} or WebVTT placement. A cue left without text
// once its tags are taken out is skipped and reported; a cue whose text is cut is reported; a
// cue that starts before an earlier one has ended is kept (both are shown, stacked) and
// reported. The problems of each cue go to `report` as it is taken. Ruby text left out and
// vertical text drawn horizontally are each reported once, at the first cue that has them.
class SubtitleTitles {
public:
    SubtitleTitles(TagDialect dialect, std::function<void(SubtitleProblem&&)> report);

    // The file's WebVTT regions, which the cues' region settings index; given before the first
    // cue that is in one.
    void SetRegions(std::vector<CueRegion> regions);

    // The file's WebVTT STYLE rules, which style the text of the cues taken after.
    void SetStyles(const CueStyleSheet& styles);

    // The title of `cue`, or nothing for a cue that has no text once its tags are taken out.
    std::optional<TitleCue> Take(const SubtitleCue& cue);

private:
    TagDialect dialect_;
    std::function<void(SubtitleProblem&&)> report_;
    std::vector<CueRegion> regions_;
    CueStyleSheet styles_;
    bool rubyReported_ = false;
    bool verticalReported_ = false;
    // Of the cues kept so far, the end and the line of the one that ends last: a new cue that
    // starts before that end overlaps an earlier one.
    std::optional<std::pair<uint32_t, size_t>> lastToEnd_;
};

// The placement of the numeric keypad's `key` (1 bottom left ... 9 top right).
CuePlacement KeypadPlacement(int key);

// The placement WebVTT's `settings` ask for, as WebVTT lays out a cue box: `align` aligns the
// lines; `position` and `size` (or the position `align` implies, 0 % for start, 100 % for end)
// give the cue a room of its own, no wider than fits the frame from its position; `line` gives
// it a height of its own. Settings that place nothing leave the cue to --position.
// A cue in one of `regions` is laid in its region: its lines aligned in the region's width.
std::optional<CuePlacement> WebVttPlacement(const CueSettings& settings,
                                            const std::vector<CueRegion>& regions = {});

// The title of an ASS event on a frame `frameHeight` rows high: its lines, its alignment as the
// keypad's place (a place of the file's own), its \pos as a point of its own, its side margins
// as the room its lines wrap and align in, its vertical margin, and its look (the outline and
// shadow of BorderStyle 1, or the box of BorderStyle 3 in the outline's colour, padded by the
// outline's width, without outline or shadow), each at most 64 pixels as on the command line.
TitleCue AssTitle(AssCue&& cue, uint32_t frameHeight);

// Reads the titles of the file `options` names ("-": standard input), in the format its first
// bytes show (SniffSubtitleFormat: an ASS script or a WebVTT file whichever subtitle option
// names it, other text as the option says, SubRip for --ass) and its character set (--charset,
// see DecodeSubtitleText), and prints each problem the reader found and the decoder's warning on
// standard error with the file's name and line. A cue that names no place of its own is placed
// as --position asks. Throws UsageError for a bad cue-file line, HostError when the file cannot
// be read, holds no text (a video, a picture: the error says which, in one sentence) or is a
// subtitle file that holds cues but none that can be shown; a file without any cue gives none.
// The file is read once, line by line, each cue packed as it is read: a UTF-8 file is mapped
// and what has been read of it given back, so that memory follows the cues, not the file; a
// file in another character set is held decoded while it is read.
CueStore LoadTitles(const TitleOptions& options);

} // namespace marquill_host
