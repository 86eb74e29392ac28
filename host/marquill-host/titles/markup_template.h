// The markup template that subtitle text is drawn with: a font element holding "{text}", where
// each line's text goes, escaped, and whose colour and font style a line's own style adjusts.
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

// `text` with '&', '<', '>', '"' and '\'' written as character entities, so that markup reads it
// back as the same text.
std::string EscapeMarkup(std::string_view text);

class MarkupTemplate {
public:
    // Reads `text`: it must hold "{text}" at least once and, before the first, a <font ...>
    // start tag whose attributes are name="value" or name='value'. Returns nothing, with the
    // reason in `why`, otherwise.
    static std::optional<MarkupTemplate> Read(std::string_view text, std::string& why);

    // The markup of one run: every "{text}" replaced by the escaped text. A colour in its style
    // replaces the font tag's color attribute (or adds one), a face its face, a size its size
    // (the style's rows of a 288-row frame scaled to the frame's height, see SetFrameHeight);
    // bold, italic, underline and strikeline join the words of its fontstyle attribute (or
    // make one).
    std::string Fill(const StyledRun& run) const;

    // The height of the frame that a run's own size is scaled to: its em is size x rows / 336,
    // the em of a font whose line is `size` rows of a 288-row frame (as DefaultTextSize).
    void SetFrameHeight(uint32_t rows) { frameHeight_ = rows; }

    // Adds the attribute name="value" to the font tag when the tag has no such attribute.
    void AddIfMissing(const std::string& name, const std::string& value);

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
