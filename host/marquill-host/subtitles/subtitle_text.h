// The text of a subtitle cue as lines to draw: the file's tags taken out, and the styles that
// hold for a whole line kept as that line's style.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marquill_host {

// The tags and escapes a cue's text may hold. SubRip: <b>, <i>, <u>, <font color=...>, and
// override blocks such as {\an8}, which are dropped. WebVTT: <b>, <i>, <u> and its other
// tags (<c.x>, <v Name>, <lang>, <ruby>, <rt>, timestamps), and the character references
// &amp; &lt; &gt; &quot; &apos; &nbsp; &lrm; &rlm; and &#N; / &#xH;.
enum class TagDialect { kSubRip, kWebVtt };

// The style of one drawn line. `color` is "#RRGGBB" (or "#AARRGGBB" as written), or empty for
// the template's own colour.
struct LineStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::string color;
};

struct StyledLine {
    std::string text;  // plain UTF-8 text, no markup
    LineStyle style;
};

// The lines of one cue with their tags taken out. A style counts for a line when every visible
// character of the line carries it (a tag may open on one line and close on a later one, or
// never close); a style that covers only part of a line is dropped, its text kept. Blanks at
// the ends of a line are trimmed, and lines left empty are dropped. A '<' that does not start
// a tag closed on the same line is text.
std::vector<StyledLine> StyleCueLines(const std::vector<std::string>& lines, TagDialect dialect);

// A SubRip colour value as "#RRGGBB": "#RGB", "#RRGGBB", "#AARRGGBB" (with or without '#'), or
// one of the sixteen HTML colour names in any case. Empty for anything else.
std::string ReadColorValue(std::string_view value);

} // namespace marquill_host
