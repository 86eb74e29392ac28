#include "subtitles/subrip_reader.h"

#include <string>

#include "subtitles/cue_timing.h"
#include "subtitles/text_lines.h"

namespace marquill_host {
namespace {

// A cue number: digits only, blanks around them allowed.
bool IsCueNumber(std::string_view line)
{
    const size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return false;
    const size_t end = line.find_last_not_of(" \t") + 1;
    return line.substr(begin, end - begin).find_first_not_of("0123456789") ==
           std::string_view::npos;
}

class SubRipReader {
public:
    SubRipReader(LineCursor& lines, const SubtitleSink& sink) : lines_(lines), sink_(sink) {}

    void Read()
    {
        size_t at = 0;
        while (lines_.Has(at)) {
            lines_.Release(at);
            if (IsBlankLine(lines_[at]))
                ++at;
            else
                at = ReadBlock(at);
        }
    }

private:
    // Reads the block that starts at the non-blank line `at`; returns where the next one may
    // start.
    size_t ReadBlock(size_t at)
    {
        size_t timing = at;
        if (IsCueNumber(lines_[at])) {
            timing = at + 1;
            if (!lines_.Has(timing) || IsBlankLine(lines_[timing])) {
                Report(at, "a cue number without times; skipped");
                return timing;
            }
        } else if (IsTimingLine(lines_[at])) {
            Report(at, "the cue has no number line; kept");
        } else {
            Report(at, "expected a cue number; skipped up to the next blank line");
            return BlockEnd(at);
        }
        std::string why;
        const auto span = ParseCueTiming(lines_[timing], kSubRipClock, why);
        if (!span) {
            Report(timing, why + "; cue skipped");
            return BlockEnd(timing);
        }
        SubtitleCue cue{span->start, span->end, {}, timing + 1, {}};
        size_t text = timing + 1;
        for (; lines_.Has(text) && !IsBlankLine(lines_[text]); ++text) {
            lines_.Release(text);
            if (StartsCue(text)) {
                Report(text, "no blank line before this cue; read as a new cue");
                break;
            }
            cue.lines.emplace_back(lines_[text]);
        }
        sink_.cue(std::move(cue));
        return text;
    }

    // True when line `at` of a cue's text begins the next cue: a good timing line, or a number
    // followed by one. Any other line, "-->" in it or not, is text.
    bool StartsCue(size_t at)
    {
        return IsGoodTimingLine(lines_[at], kSubRipClock) ||
               (IsCueNumber(lines_[at]) && lines_.Has(at + 1) &&
                IsGoodTimingLine(lines_[at + 1], kSubRipClock));
    }

    // The first blank line at or after `at`, or the end.
    size_t BlockEnd(size_t at)
    {
        for (; lines_.Has(at) && !IsBlankLine(lines_[at]); ++at)
            lines_.Release(at);
        return at;
    }

    void Report(size_t at, std::string what) { sink_.problem({at + 1, std::move(what)}); }

    LineCursor& lines_;
    const SubtitleSink& sink_;
};

} // namespace

void ReadSubRip(LineCursor& lines, const SubtitleSink& sink)
{
    SubRipReader(lines, sink).Read();
}

} // namespace marquill_host
