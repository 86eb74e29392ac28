#include "subtitles/webvtt_reader.h"

#include <string>
#include <vector>

#include "subtitles/cue_timing.h"
#include "subtitles/text_lines.h"

namespace marquill_host {
namespace {

// True when `line` is `word` alone or `word` followed by a blank and more.
bool StartsWithWord(std::string_view line, std::string_view word)
{
    return line.starts_with(word) &&
           (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t');
}

class WebVttReader {
public:
    explicit WebVttReader(std::string_view content) : lines_(SplitLines(content)) {}

    SubtitleFile Read()
    {
        if (lines_.empty() || !StartsWithWord(lines_[0], "WEBVTT")) {
            Report(0, "not a WebVTT file: the first line must be WEBVTT");
            return std::move(file_);
        }
        size_t at = SkipHeader();
        while (at < lines_.size()) {
            if (IsBlankLine(lines_[at]))
                ++at;
            else
                at = ReadBlock(at);
        }
        return std::move(file_);
    }

private:
    // The header runs from the WEBVTT line to the first blank line; a timing line in it starts
    // the first cue.
    size_t SkipHeader()
    {
        size_t at = 1;
        for (; at < lines_.size() && !IsBlankLine(lines_[at]); ++at) {
            if (IsTimingLine(lines_[at])) {
                Report(at, "no blank line after the WEBVTT header; read as a cue");
                break;
            }
        }
        return at;
    }

    // Reads the block that starts at the non-blank line `at`; returns where the next one may
    // start.
    size_t ReadBlock(size_t at)
    {
        const std::string& first = lines_[at];
        if (StartsWithWord(first, "NOTE") || StartsWithWord(first, "STYLE") ||
            StartsWithWord(first, "REGION"))
            return BlockEnd(at);
        size_t timing = at;
        if (!IsTimingLine(first)) {
            timing = at + 1;  // the cue's identifier comes first
            if (timing == lines_.size() || !IsTimingLine(lines_[timing])) {
                Report(at, "expected a cue (an identifier or START --> END); skipped up to the "
                           "next blank line");
                return BlockEnd(at);
            }
        }
        std::string why;
        const auto span = ParseCueTiming(lines_[timing], kWebVttClock, why);
        if (!span) {
            Report(timing, why + "; cue skipped");
            return BlockEnd(timing + 1);
        }
        SubtitleCue cue{span->start, span->end, {}, timing + 1};
        size_t text = timing + 1;
        for (; text < lines_.size() && !IsBlankLine(lines_[text]); ++text) {
            if (IsGoodTimingLine(lines_[text], kWebVttClock)) {
                Report(text, "no blank line before this cue; read as a new cue");
                break;
            }
            cue.lines.push_back(lines_[text]);
        }
        file_.cues.push_back(std::move(cue));
        return text;
    }

    size_t BlockEnd(size_t at) const { return marquill_host::BlockEnd(lines_, at); }
    void Report(size_t at, std::string what) { file_.Report(at, std::move(what)); }

    std::vector<std::string> lines_;
    SubtitleFile file_;
};

} // namespace

SubtitleFile ReadWebVtt(std::string_view content) { return WebVttReader(content).Read(); }

} // namespace marquill_host
