// The text of a subtitle cue as lines to draw: the file's tags taken out and turned into runs of
// text in one style each (bold, italic, underline, struck, a colour, a face and size), white
// space collapsed, and SubRip's {\an} placement read. The reader walks each line once, so its
// time is linear in the text whatever tags it holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marquill_host {

class CueStyleSheet;

// The tags and escapes a cue's text may hold. SubRip: <b>, <i>, <u>, <s>, <font color=...
// face=... size=...>, and override blocks such as {\an8}, of which the placement is read and
// the rest dropped. WebVTT: <b>, <i>, <u> and its other tags (<c.x>, <v Name>, <lang>, <ruby>,
// timestamps), whose text is kept and whose classes and voice the file's STYLE rules may style,
// <rt>, whose ruby text is left out (the base text is drawn alone), and the HTML character
// references (&amp;, &eacute;, &#233;, &#xE9;).
enum class TagDialect { kSubRip, kWebVtt };

// The style of a run. `color` is "#RRGGBB" (or "#AARRGGBB" as written), or empty for the
// template's own colour; `face` a font family, or empty for the template's. `size` is SubRip's
// font size as ffmpeg's subtitles filter (libass) draws it: in rows of a 288-row frame, for a
// font whose line is that high, so the em drawn on a frame `H` rows high is size x H / 336
// pixels (the default 16 gives H / 21, the template's own size); none for the template's size.
struct TextStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::string color;
    std::string face;
    std::optional<double> size;
    bool operator==(const TextStyle&) const = default;
};

struct StyledRun {
    std::string text; // plain UTF-8 text, no markup
    TextStyle style;
    bool operator==(const StyledRun&) const = default;
};

// One line of a cue: runs side by side, each with a style of its own; neighbouring runs differ.
struct StyledLine {
    std::vector<StyledRun> runs;
    // The line's text, its runs' texts joined.
    std::string Text() const;
    bool operator==(const StyledLine&) const = default;
};

// The most text of one cue that is drawn, in bytes: a subtitle holds a few dozen words, and the
// host sends the module no more than a frame can show.
inline constexpr size_t kMaxCueTextBytes = 2048;

struct CueText {
    std::vector<StyledLine> lines; // lines left empty are dropped
    // SubRip's {\an1} ... {\an9} (or the older {\a1} ... {\a11}) as the numeric keypad's
    // 1 ... 9: 1 bottom left, 5 centre, 9 top right. The first one in the cue counts.
    std::optional<int> alignment;
    bool cut = false;         // the text passed kMaxCueTextBytes; the rest is left out
    bool rubyLeftOut = false; // WebVTT ruby text (<rt>) was left out
};

// The lines of one cue with their tags taken out. A tag may open on one line and close on a
// later one, or never close. Runs of blanks (spaces, tabs, form feeds) become one space, and
// blanks at the ends of a line are trimmed. In SubRip a '<' that does not start a tag closed on
// the same line, and a '{' that starts no override block, is text. In WebVTT, as its cue-text
// tokenizer reads it, every '<' starts a tag that runs to the next '>' or the end of the cue,
// over line breaks; a tag without a name ("<>", "< b>"), a timestamp ("<3") or one of a name
// it does not know is dropped, so "a < b" gives "a" ("&lt;" is the way to write a '<').
// In WebVTT, `styles` (a file's STYLE rules, when not null) styles the text: its ::cue rules
// all of it, the others the elements they select, inside which <b>, <i> and <u> still add
// their own style.
CueText StyleCueText(const std::vector<std::string>& lines, TagDialect dialect,
                     const CueStyleSheet* styles = nullptr);

// A SubRip colour value as "#RRGGBB": "#RGB", "#RRGGBB", "#AARRGGBB" (with or without '#'), or
// one of the sixteen HTML colour names in any case. Empty for anything else.
std::string ReadColorValue(std::string_view value);

// The UTF-8 bytes of code point `code`; U+FFFD for 0, a surrogate or a value above U+10FFFF.
std::string EncodeUtf8(uint32_t code);

} // namespace marquill_host
