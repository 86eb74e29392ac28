// Feeds arbitrary bytes to the SubRip or the WebVTT reader (the first byte chooses) as the host
// program reads a subtitle file: decoded first when it is not plain UTF-8, each cue turned into
// a title (styled by a WebVTT file's STYLE rules) and packed into the cue store. The oracle: every
// title the reader gave comes back from the store as it went in (span, styled lines, markup, line,
// placement), and so do its line and placement asked alone.

#include "subtitles/cue_style_sheet.h"
#include "subtitles/subrip_reader.h"
#include "subtitles/text_decoding.h"
#include "subtitles/text_lines.h"
#include "subtitles/webvtt_reader.h"
#include "titles/cue_store.h"
#include "titles/title_cues.h"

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

bool SameCue(const TitleCue& a, const TitleCue& b)
{
    return a.start == b.start && a.end == b.end && a.lines == b.lines && a.markup == b.markup &&
           a.line == b.line && a.placement == b.placement && a.placed == b.placed &&
           a.firstLine == b.firstLine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0;
    const bool subRip = (data[0] & 1) != 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::optional<DecodedText> decoded;
    if (!IsPlainUtf8(text, {})) {
        decoded = DecodeSubtitleText(text, "");
        text = decoded->text;
    }
    LineCursor lines(text);
    SubtitleTitles taker(subRip ? TagDialect::kSubRip : TagDialect::kWebVtt,
                         [](SubtitleProblem&&) {});
    std::vector<TitleCue> given;
    CueStore store;
    const SubtitleSink sink{[&](SubtitleCue&& cue) {
                                if (std::optional<TitleCue> title = taker.Take(cue)) {
                                    store.Add(*title);
                                    given.push_back(std::move(*title));
                                }
                            },
                            [](SubtitleProblem&&) {},
                            [&](const std::vector<CueRegion>& regions) {
                                Check(regions.size() <= kMaxRegions);
                                taker.SetRegions(regions);
                            },
                            [&](const CueStyleSheet& styles) { taker.SetStyles(styles); }};
    if (subRip)
        ReadSubRip(lines, sink);
    else
        ReadWebVtt(lines, sink);
    Check(store.size() == given.size());
    for (size_t i = 0; i < given.size(); ++i) {
        Check(SameCue(store[i], given[i]));
        Check(store.start(i) == given[i].start && store.end(i) == given[i].end);
        Check(store.Line(i) == given[i].line && store.Placement(i) == given[i].placement);
    }
    return 0;
}
