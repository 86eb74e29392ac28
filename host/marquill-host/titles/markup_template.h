// The markup template that subtitle text is drawn with: a font element holding "{text}", where
// each line's text goes, escaped, and whose colour, face, size and font style a run's own style
// adjusts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "subtitles/subtitle_text.h"

namespace marquill_host {

// The template used when none is given; its size follows the frame (DefaultTextSize).
inline constexpr const char* kDefaultTemplate =
    "<font face=\"DejaVu Sans\" color=\"#FFFFFF\">{text}</font>";

// The text size for a template without a size attribute, for frames `frameHeight` rows high:
// the height / 21 (51 pixels at 1080 rows, 34 at 720, 103 at 2160), the em of a font whose
// line is 16 rows of a 288-row frame, as subtitle tools size their default font.
uint32_t DefaultTextSize(uint32_t frameHeight);

// The text size in pixels of a run of `size` (TextStyle::size, in rows of a 288-row frame for a
// font whose line is that high) on frames `frameHeight` rows high: size x frameHeight / 336,
// rounded, at least 1 and at most the frame's height.
uint32_t RunTextSize(double size, uint32_t frameHeight);

// `text` with '&', '<', '>', '"' and '\'' written as character entities, so that markup reads it
// back as the same text.
std::string EscapeMarkup(std::string_view text);

class MarkupTemplate {
public:
    // Reads `text`: it must hold "{text}" at least once and, before the first, a <font ...>
    // start tag whose attributes are name="value" or name='value'. A colour name in its color
    // attribute (one of those ReadColorValue knows, in any case) becomes "#RRGGBB", the form the
    // module reads. Returns nothing, with the reason in `why`, otherwise.
    static std::optional<MarkupTemplate> Read(std::string_view text, std::string& why);

    // The markup of one run: every "{text}" replaced by the escaped text. A colour in its style
    // replaces the font tag's color attribute (or adds one), and so do a face (escaped) and a
    // size (RunTextSize of the frame's height, SetFrameHeight); bold, italic, underline and
    // strikeline join the words of its fontstyle attribute (or make one).
    std::string Fill(const StyledRun& run) const;

    // The height of the frames the runs are drawn on, which their sizes scale with; until it is
    // set, 288 rows (the rows run sizes are given in).
    void SetFrameHeight(uint32_t rows) { frameHeight_ = rows; }

    // Adds the attribute name="value" to the font tag when the tag has no such attribute.
    void AddIfMissing(const std::string& name, const std::string& value);

    // The value of the font tag's attribute `name` as written; empty when it has none.
    std::string AttributeValue(std::string_view name) const;

private:
    struct Attribute {
        std::string name;
        std::string value; // as written, between the quotes
        char quote;
    };

    std::string FontTag(const TextStyle& style) const;

    std::string beforeTag_; // up to the font tag
    std::vector<Attribute> attributes_;
    std::vector<std::string> parts_; // after the tag, split at each "{text}"
    uint32_t frameHeight_ = 288;
};

} // namespace marquill_host
