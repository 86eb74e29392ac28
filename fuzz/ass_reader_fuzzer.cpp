// Feeds arbitrary bytes to the ASS/SSA reader as the host program reads a script (decoded first
// when it is not plain UTF-8), each event turned into a title and packed into the cue store.
// The oracles: the format told from the bytes is the one told from their first kSniffBytes
// alone (the sniff looks no further); every event has lines of runs with text, neighbouring
// runs of different styles, at most kMaxCueTextBytes of text (and the character that passes
// it), a keypad place, a span that ends after it starts and finite, non-negative sizes; its
// title's outline, shadow and padding are at most 64 pixels; and the title comes back from the
// store as it went in, look and place included.

#include "subtitles/ass_reader.h"
#include "subtitles/subtitle_format.h"
#include "subtitles/text_decoding.h"
#include "subtitles/text_lines.h"
#include "titles/cue_store.h"
#include "titles/title_cues.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace marquill_host;

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool Finite(double value, bool nonNegative = true)
{
    return std::isfinite(value) && (!nonNegative || value >= 0);
}

void CheckCue(const AssCue& cue)
{
    Check(cue.start < cue.end);
    Check(cue.alignment >= 1 && cue.alignment <= 9);
    Check(!cue.lines.empty());
    size_t bytes = 0;
    for (const StyledLine& line : cue.lines) {
        Check(!line.runs.empty());
        for (size_t i = 0; i < line.runs.size(); ++i) {
            Check(!line.runs[i].text.empty());
            Check(i == 0 || line.runs[i].style != line.runs[i - 1].style);
            Check(line.runs[i].style.size && Finite(*line.runs[i].style.size));
            bytes += line.runs[i].text.size();
        }
    }
    Check(bytes <= kMaxCueTextBytes + 4);
    Check(Finite(cue.look.outline) && Finite(cue.look.shadow));
    Check(Finite(cue.marginLeft, false) && Finite(cue.marginRight, false) &&
          Finite(cue.marginVertical, false));
    if (cue.position)
        Check(Finite(cue.position->first, false) && Finite(cue.position->second, false));
}

bool SameCue(const TitleCue& a, const TitleCue& b)
{
    return a.start == b.start && a.end == b.end && a.lines == b.lines && a.line == b.line &&
           a.placement == b.placement && a.placed == b.placed && a.look == b.look;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const SniffedFormat whole = SniffSubtitleFormat(text);
    const SniffedFormat head = SniffSubtitleFormat(text.substr(0, kSniffBytes));
    Check(whole.format == head.format && whole.what == head.what);
    std::optional<DecodedText> decoded;
    if (!IsPlainUtf8(text, {})) {
        decoded = DecodeSubtitleText(text, "");
        text = decoded->text;
    }
    LineCursor lines(text);
    std::vector<TitleCue> given;
    CueStore store;
    ReadAss(lines, {[&](AssCue&& cue) {
                        CheckCue(cue);
                        TitleCue title = AssTitle(std::move(cue), 1080);
                        // The look stays within the command line's bounds.
                        Check(title.look && title.look->outline <= 64 &&
                              title.look->shadowX <= 64 && title.look->boxPadding <= 64);
                        store.Add(title);
                        given.push_back(std::move(title));
                    },
                    [](SubtitleProblem&&) {}});
    Check(store.size() == given.size());
    for (size_t i = 0; i < given.size(); ++i) {
        Check(SameCue(store[i], given[i]));
        Check(store.Placement(i) == given[i].placement);
    }
    return 0;
}
