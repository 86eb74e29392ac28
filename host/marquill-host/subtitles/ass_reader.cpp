/*
 * Turns the lines of an ASS or SSA subtitle script into timed, styled cues and hands them, with
 * any problems found, to the caller's sink. ReadAss feeds the lines in order to one ScriptReader,
 * which remembers the current section, the field formats, the styles and the play resolution; a
 * style is found only if its line came before the event that uses it. Each usable Dialogue line
 * gets its own EventText, which walks the text once and applies override tags to a working copy of
 * the line's style. Positions, margins, outlines and shadows leave as fractions of the play
 * resolution.
 */
#include "subtitles/ass_reader.h"

#include "base/plain_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace marquill_host {
namespace {

// A style as the script writes it, in the script's own units (its PlayResX x PlayResY).
struct AssStyle {
    std::string face = "Arial";
    double size = 18;
    // Red, green, blue, alpha, with alpha 255 opaque; the script's own transparency runs the other
    // way and is turned round when read.
    Colour primary{255, 255, 255, 255};
    Colour outline{0, 0, 0, 255};
    Colour back{0, 0, 0, 255};
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int borderStyle = 1;
    double outlineWidth = 2;
    double shadow = 2;
    int alignment = 2; // the numeric keypad's
    int marginLeft = 20;
    int marginRight = 20;
    int marginVertical = 20;
};

// kNone holds only until the first header, and text there is reported; lines under kOther are
// ignored without a report.
enum class Section { kNone, kScriptInfo, kStyles, kEvents, kOther };

// What a script's lines and fields are trimmed of.
constexpr std::string_view kBlanks = " \t";

// The most a number of a script counts for, either way: a million of its pixels is past any
// frame, and within it every size and position stays far inside the ranges of the arithmetic
// that places and draws it.
constexpr double kLargestNumber = 1e6;

// The number at the start of `text` (after blanks), as strtod reads it, within
// kLargestNumber; nothing when there is none.
std::optional<double> LeadingNumber(std::string_view text)
{
    // strtod needs a terminating null, which a view into a longer line does not have.
    const std::string copy(TrimmedOf(text, kBlanks));
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // strtod also accepts "nan", which std::clamp would let through and which has no defined
    // conversion to int. "inf" needs no such check: it is clamped to the limit.
    if (end == copy.c_str() || std::isnan(value))
        return std::nullopt;
    return std::clamp(value, -kLargestNumber, kLargestNumber);
}

// The number's whole part, cut towards zero: "2.9" gives 2 and "-0.5" gives 0. The clamp in
// LeadingNumber keeps the value within int, so the cast is defined.
std::optional<int> LeadingInteger(std::string_view text)
{
    const std::optional<double> value = LeadingNumber(text);
    if (!value)
        return std::nullopt;
    return static_cast<int>(*value);
}

// SSA's alignment (1-3 bottom, 5-7 top, 9-11 middle, left to right) as the numeric keypad's.
int KeypadOfLegacy(int legacy)
{
    // For 6 the column is 5 % 4 = 1 and the row 5 / 4 = 1, so the result is 7 + 1 = 8, top centre.
    // For 10 they are 1 and 2, giving 4 + 1 = 5, the middle of the frame.
    const int column = (legacy - 1) % 4; // 0, 1, 2 (3 is no alignment)
    const int row = (legacy - 1) / 4;    // 0 bottom, 1 top, 2 middle
    // Must come before the table is indexed: it turns away 4 and 8, which fall in the gaps between
    // rows, and values whose row would lie outside kRowBase. All of them become bottom centre.
    if (legacy < 1 || legacy > 11 || column == 3)
        return 2;
    constexpr int kRowBase[] = {1, 7, 4};
    return kRowBase[row] + column;
}

// The fields of a Format line, lower case.
std::vector<std::string> FormatFields(std::string_view value)
{
    // The result has at least one entry, since an empty value gives one empty name. Dialogue
    // relies on this when it calls back() on the event format.
    std::vector<std::string> fields;
    while (true) {
        const size_t comma = value.find(',');
        fields.push_back(AsciiLowered(TrimmedOf(value.substr(0, comma), kBlanks)));
        if (comma == std::string_view::npos)
            return fields;
        value.remove_prefix(comma + 1);
    }
}

// `value` split at commas into `count` fields, the last one taking the rest of the line;
// nothing when it has fewer.
std::optional<std::vector<std::string_view>> SplitFields(std::string_view value, size_t count)
{
    // With a count of 3, "a,b,c,d" gives "a", "b" and "c,d", which is how commas inside an event's
    // text survive. The fields are views into `value`, untrimmed, and last only as long as the
    // line does.
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < count) {
        const size_t comma = value.find(',');
        if (comma == std::string_view::npos)
            return std::nullopt;
        fields.push_back(value.substr(0, comma));
        value.remove_prefix(comma + 1);
    }
    fields.push_back(value);
    return fields;
}

// Lower case, as FormatFields leaves it, so field lookups must use lower-case names. This is the
// format in force until the section has a Format line of its own.
const std::vector<std::string> kV4PlusStyleFormat = FormatFields(
    "Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
    "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
    "Alignment, MarginL, MarginR, MarginV, Encoding");
// The older layout has no Underline or StrikeOut, and names TertiaryColour where the newer one has
// OutlineColour.
const std::vector<std::string> kV4StyleFormat = FormatFields(
    "Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, BackColour, Bold, "
    "Italic, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, AlphaLevel, "
    "Encoding");
// Text has to stay last, because only the last field may contain commas.
const std::vector<std::string> kEventFormat =
    FormatFields("Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text");

// The override tags that change nothing a burnt title shows, passed over in silence: the
// karaoke colour and its alpha, which only \k would draw (and \k is reported).
bool IsSilent(std::string_view tag)
{
    return tag == "2c" || tag == "2a";
}

// The override tags this reader does not draw; a tag of none of the known names is reported
// as unknown.
const std::set<std::string_view> kNotDrawn = {
    "t",   "move", "fad", "fade", "k",    "kf",    "ko",    "K",     "clip", "iclip",
    "fr",  "frx",  "fry", "frz",  "fscx", "fscy",  "fsc",   "fsp",   "blur", "be",
    "org", "fax",  "fay", "fe",   "pbo",  "xbord", "ybord", "xshad", "yshad"};

// Every tag name, for the longest one that starts a tag's letters ("fscx120" is \fscx, "fnArial"
// \fn with "Arial").
const std::vector<std::string_view> kTagNames = [] {
    // Reads kNotDrawn while being initialised, so that set must stay defined above this one in the
    // same file.
    std::vector<std::string_view> names(kNotDrawn.begin(), kNotDrawn.end());
    for (const std::string_view name :
         {"b",  "i",  "u",  "s",  "c",  "1c", "2c",  "3c",   "4c",   "alpha", "1a", "2a",
          "3a", "4a", "fs", "fn", "an", "a",  "pos", "bord", "shad", "r",     "p",  "q"})
        names.push_back(name);
    // Longest first, so that the first prefix found is also the longest: "fscx120" meets "fscx"
    // before "fsc" and "fs". The order among names of equal length does not matter, as two
    // different ones cannot both start the same word.
    std::sort(names.begin(), names.end(),
              [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    return names;
}();

// Case counts: "K" and "k" are separate names. A word is unknown only if no name starts it, so
// "bogus" is read as \b with the argument "ogus". The view returned points at a string literal and
// does not depend on `word`.
std::string_view TagName(std::string_view word)
{
    for (const std::string_view name : kTagNames) {
        if (word.substr(0, name.size()) == name)
            return name;
    }
    return {};
}

// The state of the text as the overrides change it.
struct TextState {
    AssStyle style; // the look and font of the text from here on
    int wrapStyle = 0;
};

// Reads one event's text into lines of runs, walking it once.
class EventText {
public:
    // Keeps references to the line's style and to the style table, so both must outlive this
    // object. It serves one event: Read moves the lines out and nothing resets the rest of the
    // state.
    EventText(const AssStyle& style, const std::map<std::string, AssStyle>& styles, double resX,
              double resY, int wrapStyle,
              std::function<void(std::string_view, std::string_view)> notDrawn)
        : lineStyle_(style), styles_(styles), resX_(resX), resY_(resY),
          notDrawn_(std::move(notDrawn))
    {
        // Tags change this copy only; lineStyle_ stays as it was, for tags that go back to the
        // line's own value.
        state_.style = style;
        state_.wrapStyle = wrapStyle;
        // There is always a last line, so Add and Break can use lines_.back() without a check.
        lines_.emplace_back();
    }

    void Read(std::string_view text, AssCue& cue)
    {
        // Where the next '}' is, looked for again only once passed: a text of many '{' and no
        // '}' is walked once, not once for each.
        size_t close = 0;
        // Stops as soon as Add has refused a piece for length, so the rest of an overlong text is
        // not walked.
        for (size_t at = 0; at < text.size() && !cut_;) {
            const char c = text[at];
            if (c == '{') {
                // Once a search has found nothing, `close` stays npos and is not looked for again.
                // A '{' with no '}' after it then falls through and is added as visible text.
                if (close != std::string_view::npos && close <= at)
                    close = text.find('}', at + 1);
                if (close != std::string_view::npos) {
                    Overrides(text.substr(at + 1, close - at - 1));
                    at = close + 1;
                    continue;
                }
            }
            // An escape not handled here, or a backslash at the very end, is not swallowed: the
            // backslash is added as text and the next character is read normally.
            if (c == '\\' && at + 1 < text.size()) {
                const char next = text[at + 1];
                // \N breaks the line in every wrap style; \n does so only in wrap style 2, which
                // \q may have set earlier in this text, and is a plain space otherwise.
                if (next == 'N' || (next == 'n' && state_.wrapStyle == 2)) {
                    Break();
                    at += 2;
                    continue;
                }
                if (next == 'n') {
                    Add(" ");
                    at += 2;
                    continue;
                }
                // A no-break space does not count as a blank in Add or Break, so it is neither
                // merged with its neighbours nor trimmed from the ends of a line.
                if (next == 'h') {
                    Add("\u00A0");
                    at += 2;
                    continue;
                }
            }
            // One code point at a time, so that a cut falls between characters.
            size_t length = 1;
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are taken together
            // with the byte that leads them.
            while (at + length < text.size() &&
                   (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
                ++length;
            Add(text.substr(at, length));
            at += length;
        }
        // Finishes the last line in the same way as a written break, trimming its trailing blanks.
        // The empty line this appends is dropped by the loop below.
        Break();
        cue.lines.clear();
        for (StyledLine& line : lines_) {
            // Lines without visible text are left out, so "a\N\Nb" gives two lines, not three.
            if (!line.runs.empty())
                cue.lines.push_back(std::move(line));
        }
        cue.cut = cut_;
        cue.alignment = alignment_.value_or(lineStyle_.alignment);
        // The same units as the margins: \pos(192,144) in a 384 x 288 script becomes 0.5, 0.5.
        // Both resolutions are above zero, as the reader accepts or works out no other values.
        if (position_)
            cue.position = std::pair{position_->first / resX_, position_->second / resY_};
        // look_ is unset when the event had no visible text; the final state then stands in.
        const AssStyle& look = look_ ? *look_ : state_.style;
        // A Style line may give a negative width, which the \bord tag would have raised to zero
        // but the Style line's reader does not.
        cue.look.outline = std::max(0.0, look.outlineWidth) / resY_;
        cue.look.outlineColour = look.outline;
        cue.look.shadow = std::max(0.0, look.shadow) / resY_;
        cue.look.shadowColour = look.back;
        cue.look.box = look.borderStyle == 3;
    }

private:
    TextStyle Style() const
    {
        const AssStyle& style = state_.style;
        TextStyle text;
        text.bold = style.bold;
        text.italic = style.italic;
        text.underline = style.underline;
        text.strike = style.strike;
        // Two hex digits a byte, alpha first: opaque red is written "#FFFF0000", and the same red
        // with alpha 128 "#80FF0000".
        constexpr char kHex[] = "0123456789ABCDEF";
        text.color = "#";
        for (const uint8_t byte :
             {style.primary.alpha, style.primary.red, style.primary.green, style.primary.blue}) {
            text.color += kHex[byte >> 4];
            text.color += kHex[byte & 15];
        }
        text.face = style.face;
        // Rescales the size to a frame 288 units high: 48 in a script with a PlayResY of 1080
        // becomes 48 * 288 / 1080 = 12.8.
        text.size = style.size * 288.0 / resY_;
        return text;
    }

    // Adds a piece of visible text; blanks in a row are one, none at a line's start.
    void Add(std::string_view piece)
    {
        // While \p is on, the text holds drawing commands rather than words, so none of it may
        // reach the lines.
        if (drawing_)
            return;
        // The check comes before the piece is added, so text of exactly the limit is not marked as
        // cut; only a further piece sets cut_. The total can pass the limit by less than the last
        // piece's length.
        if (bytes_ >= kMaxCueTextBytes) {
            cut_ = true;
            return;
        }
        StyledLine& line = lines_.back();
        const bool blank = piece == " " || piece == "\t";
        // Looks at the last run whatever its style, so blanks on either side of a tag also merge.
        // back() is valid because a run is given text in the same call that creates it.
        if (blank && (line.runs.empty() || line.runs.back().text.back() == ' '))
            return;
        if (!look_)
            look_ = state_.style; // the cue's look is the one its text starts in
        // The run's style is made once for each change of the tags, not for each character.
        if (!style_) {
            style_ = Style();
            // A new run starts only if the style really differs, so tags that cancel out, as in
            // "{\b1}{\b0}", do not split the text.
            if (!line.runs.empty() && line.runs.back().style != *style_)
                line.runs.push_back({{}, *style_});
        }
        // Covers the first text of a line, including one after a break, where the style made
        // earlier is still current.
        if (line.runs.empty())
            line.runs.push_back({{}, *style_});
        line.runs.back().text += blank ? std::string_view(" ") : piece;
        bytes_ += piece.size();
    }

    // Trims spaces back across runs and removes runs left empty: in "Hello{\i1} " the italic run
    // holds only a space and disappears. An empty line is then opened for what follows.
    void Break()
    {
        StyledLine& line = lines_.back();
        while (!line.runs.empty()) {
            std::string& text = line.runs.back().text;
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            if (!text.empty())
                break;
            line.runs.pop_back();
        }
        lines_.emplace_back();
    }

    // The tags of one override block; what is not a tag (a comment) is passed over.
    void Overrides(std::string_view block)
    {
        size_t at = block.find('\\');
        while (at != std::string_view::npos) {
            ++at;
            size_t end = at;
            // A digit counts only as the first character, for names such as "1c". In "fs20" the
            // word is therefore "fs", and "20" is left for the argument.
            while (end < block.size() &&
                   (std::isalpha(static_cast<unsigned char>(block[end])) ||
                    (end == at && std::isdigit(static_cast<unsigned char>(block[end])))))
                ++end;
            const std::string_view word = block.substr(at, end - at);
            const std::string_view name = TagName(word);
            // The argument starts right after the name, not after the word: for "fnArial" the word
            // is the whole of it, the name is "fn" and the argument begins at "Arial".
            size_t argumentStart = at + (name.empty() ? word.size() : name.size());
            size_t next = block.find('\\', argumentStart);
            std::string_view argument;
            const size_t open = block.find_first_not_of(" \t", argumentStart);
            if (open != std::string_view::npos && block[open] == '(') {
                // Parentheses hold their own tags (\t) and commas: up to the matching ')'.
                int depth = 0;
                // In "\t(0,500,\fs40)" the argument is "0,500,\fs40" and the search for the next
                // tag resumes at the ')', so the inner \fs40 is not applied. Without a matching
                // ')' the argument takes the rest of the block and the loop ends.
                size_t close = open;
                for (; close < block.size(); ++close) {
                    depth += block[close] == '(' ? 1 : block[close] == ')' ? -1 : 0;
                    if (depth == 0)
                        break;
                }
                argument = block.substr(open + 1, std::min(close, block.size()) - open - 1);
                next = close < block.size() ? block.find('\\', close) : std::string_view::npos;
            } else {
                argument = TrimmedOf(block.substr(argumentStart, next == std::string_view::npos
                                                                     ? std::string_view::npos
                                                                     : next - argumentStart),
                                     kBlanks);
            }
            if (name.empty()) {
                // A backslash with no letters after it has an empty word and is passed over
                // without a report.
                if (!word.empty())
                    notDrawn_("unknown",
                              "an override tag of no known name (\\" + std::string(word) + ")");
            } else {
                Tag(name, argument);
            }
            at = next;
        }
    }

    void Tag(std::string_view name, std::string_view argument)
    {
        // The cached run style may no longer match, so the next visible piece makes it afresh.
        // Dropping it for a tag that changes nothing does no harm, as Add compares styles before
        // starting a run.
        style_.reset();
        AssStyle& style = state_.style;
        // Without a number the tag goes back to the line's style. 1, -1 and weights from 600 turn
        // the flag on and anything else turns it off, so \b700 is bold and \b400 is not.
        const auto flag = [&](bool& value, bool fromStyle) {
            const std::optional<int> number = LeadingInteger(argument);
            value = !number ? fromStyle : *number == 1 || *number >= 600 || *number == -1;
        };
        if (IsSilent(name))
            return;
        if (kNotDrawn.count(name) != 0) {
            notDrawn_(name, "\\" + std::string(name));
            return;
        }
        if (name == "b") {
            flag(style.bold, lineStyle_.bold);
        } else if (name == "i") {
            flag(style.italic, lineStyle_.italic);
        } else if (name == "u") {
            flag(style.underline, lineStyle_.underline);
        } else if (name == "s") {
            flag(style.strike, lineStyle_.strike);
        } else if (name == "c" || name == "1c") {
            SetColour(style.primary, lineStyle_.primary, argument);
        } else if (name == "3c") {
            SetColour(style.outline, lineStyle_.outline, argument);
        } else if (name == "4c") {
            SetColour(style.back, lineStyle_.back, argument);
        } else if (name == "alpha") {
            // Sets the three alphas from one argument, each falling back to its own value in the
            // line's style if the argument cannot be read.
            for (auto [colour, original] : {std::pair{&style.primary, lineStyle_.primary},
                                            {&style.outline, lineStyle_.outline},
                                            {&style.back, lineStyle_.back}})
                SetAlpha(*colour, original, argument);
        } else if (name == "1a") {
            SetAlpha(style.primary, lineStyle_.primary, argument);
        } else if (name == "3a") {
            SetAlpha(style.outline, lineStyle_.outline, argument);
        } else if (name == "4a") {
            SetAlpha(style.back, lineStyle_.back, argument);
        } else if (name == "fs") {
            const std::optional<double> size = LeadingNumber(argument);
            // A sign makes the size a change to the current one: from 20, "+4" gives 24 and "-30"
            // stops at 1. An absolute size of zero, or an argument with no number, restores the
            // line's size.
            const bool relative = !argument.empty() && (argument[0] == '+' || argument[0] == '-');
            if (!size || (!relative && *size <= 0))
                style.size = lineStyle_.size;
            else
                style.size = relative ? std::max(1.0, style.size + *size) : *size;
        } else if (name == "fn") {
            style.face =
                argument.empty() || argument == "0" ? lineStyle_.face : std::string(argument);
        } else if (name == "an" || name == "a") {
            const std::optional<int> key = LeadingInteger(argument);
            // The first valid alignment of an event wins. One out of range is ignored and leaves
            // the place open for a later one.
            if (!alignment_ && key) {
                if (name == "an" && *key >= 1 && *key <= 9)
                    alignment_ = *key;
                else if (name == "a" && *key >= 1 && *key <= 11)
                    alignment_ = KeypadOfLegacy(*key);
            }
        } else if (name == "pos") {
            const size_t comma = argument.find(',');
            const std::optional<double> x = LeadingNumber(argument.substr(0, comma));
            const std::optional<double> y = comma == std::string_view::npos
                                                ? std::nullopt
                                                : LeadingNumber(argument.substr(comma + 1));
            // The first \pos with two readable coordinates holds for the whole event; later ones
            // are ignored.
            if (!position_ && x && y)
                position_ = std::pair{*x, *y};
        } else if (name == "bord") {
            const std::optional<double> width = LeadingNumber(argument);
            style.outlineWidth = width ? std::max(0.0, *width) : lineStyle_.outlineWidth;
        } else if (name == "shad") {
            const std::optional<double> depth = LeadingNumber(argument);
            style.shadow = depth ? std::max(0.0, *depth) : lineStyle_.shadow;
        } else if (name == "r") {
            // Replaces the whole working style, with the line's own if the name is empty or not in
            // the table. The alignment, position and wrap style are kept elsewhere and so are not
            // reset.
            const auto named = styles_.find(std::string(argument));
            style = argument.empty() || named == styles_.end() ? lineStyle_ : named->second;
        } else if (name == "p") {
            const std::optional<int> scale = LeadingInteger(argument);
            // \p without a number, or with zero, ends the drawing and lets text through again.
            drawing_ = scale && *scale > 0;
            if (drawing_)
                notDrawn_("p", "a drawing (\\p1 ... \\p0)");
        } else if (name == "q") {
            const std::optional<int> wrap = LeadingInteger(argument);
            state_.wrapStyle = wrap ? *wrap : 0;
        }
    }

    // Changes red, green and blue only: the current alpha is kept, so an earlier \alpha or \1a
    // survives a change of colour. An unreadable argument brings back the original colour, still
    // with the current alpha.
    static void SetColour(Colour& colour, const Colour& original, std::string_view argument)
    {
        const std::optional<Colour> read = ReadAssColour(argument);
        const Colour& from = read ? *read : original;
        colour = Colour{from.red, from.green, from.blue, colour.alpha};
    }

    static void SetAlpha(Colour& colour, const Colour& original, std::string_view argument)
    {
        const std::optional<Colour> read = ReadAssColour(argument);
        // The value is the colour's alpha alone, "&HAA&": its low byte, a transparency.
        colour.alpha = read ? static_cast<uint8_t>(255 - read->red) : original.alpha;
    }

    const AssStyle& lineStyle_;
    const std::map<std::string, AssStyle>& styles_;
    double resX_;
    double resY_;
    // Told the kind and the description of what is not drawn.
    std::function<void(std::string_view, std::string_view)> notDrawn_;
    TextState state_;
    std::vector<StyledLine> lines_;
    // Taken once, at the first visible piece; later changes to outline, shadow or back colour do
    // not alter the cue's look.
    std::optional<AssStyle> look_;
    std::optional<TextStyle> style_; // of the text from here on, once made
    std::optional<int> alignment_;
    // In the script's units; Read divides it by the play resolution.
    std::optional<std::pair<double, double>> position_;
    bool drawing_ = false;
    bool cut_ = false;
    // Counts across all lines of the event, including blanks that Break trims later.
    size_t bytes_ = 0;
};

// Reads a script line by line.
class ScriptReader {
public:
    // Keeps a reference, so the sink must outlive the reader.
    explicit ScriptReader(const AssSink& sink) : sink_(sink) {}

    void Line(std::string_view text, size_t line)
    {
        line_ = line;
        text = TrimmedOf(text, kBlanks);
        if (text.empty() || text[0] == ';' || text.substr(0, 2) == "!:")
            return;
        // The first and last characters differ here, so the text has at least two of them and
        // size() - 2 cannot wrap round.
        if (text.front() == '[' && text.back() == ']') {
            StartSection(AsciiLowered(text.substr(1, text.size() - 2)));
            return;
        }
        const size_t colon = text.find(':');
        const std::string key = AsciiLowered(TrimmedOf(text.substr(0, colon), kBlanks));
        const std::string_view value =
            colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
        switch (section_) {
        case Section::kScriptInfo:
            ScriptInfo(key, TrimmedOf(value, kBlanks));
            break;
        case Section::kStyles:
            // Other keys in this section, and Comment lines among the events, are passed over
            // without a report; only a line with no colon is reported.
            if (colon == std::string_view::npos)
                Report("not a Format or Style line; skipped");
            else if (key == "format")
                styleFormat_ = FormatFields(value);
            else if (key == "style")
                Style(value);
            break;
        case Section::kEvents:
            if (colon == std::string_view::npos)
                Report("not a Format, Dialogue or Comment line; skipped");
            else if (key == "format")
                eventFormat_ = FormatFields(value);
            else if (key == "dialogue")
                Dialogue(value);
            break;
        case Section::kNone:
            Report("text before the first [section]; skipped");
            break;
        case Section::kOther:
            break;
        }
    }

private:
    void Report(std::string what) { sink_.problem({line_, std::move(what)}); }

    void StartSection(const std::string& name)
    {
        if (name == "script info") {
            section_ = Section::kScriptInfo;
        } else if (name == "v4+ styles" || name == "v4 styles" || name == "v4 styles+") {
            section_ = Section::kStyles;
            // Remembered for the styles that follow, because the older section numbers its
            // alignments differently. The format goes back to the section's default each time a
            // styles header is met.
            legacy_ = name == "v4 styles";
            styleFormat_ = legacy_ ? kV4StyleFormat : kV4PlusStyleFormat;
        } else if (name == "events") {
            section_ = Section::kEvents;
            ResolvePlayResolution();
        } else {
            section_ = Section::kOther;
        }
    }

    void ScriptInfo(const std::string& key, std::string_view value)
    {
        // A resolution of zero or less is ignored as if it were not given, which keeps every later
        // division by it defined.
        const std::optional<int> number = LeadingInteger(value);
        if (key == "playresx" && number && *number > 0)
            playResX_ = *number;
        else if (key == "playresy" && number && *number > 0)
            playResY_ = *number;
        else if (key == "wrapstyle" && number)
            wrapStyle_ = *number;
    }

    // The play resolution that renderers compatible with libass assume where the script leaves
    // it out: 384 x 288 for neither, 4:3 from the one given (1280 x 1024 apart).
    void ResolvePlayResolution()
    {
        if (resolved_)
            return;
        resolved_ = true;
        if (!playResX_ && !playResY_) {
            playResX_ = 384;
            playResY_ = 288;
        } else if (!playResY_) {
            // 640 alone gives a height of 480, and 720 alone a width of 960. The lower bound of 1
            // matters for a width of 1, where 1 * 3 / 4 is 0 in whole numbers.
            playResY_ = *playResX_ == 1280 ? 1024 : std::max(1, *playResX_ * 3 / 4);
        } else if (!playResX_) {
            playResX_ = *playResY_ == 1024 ? 1280 : std::max(1, *playResY_ * 4 / 3);
        }
    }

    std::optional<std::string_view> Field(const std::vector<std::string>& format,
                                          const std::vector<std::string_view>& fields,
                                          std::string_view name) const
    {
        // The position in the Format line decides which field is which. A name the format lacks
        // gives nothing, which is different from a field that is there but empty.
        for (size_t i = 0; i < format.size() && i < fields.size(); ++i) {
            if (format[i] == name)
                return TrimmedOf(fields[i], kBlanks);
        }
        return std::nullopt;
    }

    // Starts from the defaults of AssStyle and overwrites what the line gives in readable form, so
    // one bad field does not lose the style. A later style of the same name replaces the earlier
    // one.
    void Style(std::string_view value)
    {
        const auto fields = SplitFields(value, styleFormat_.size());
        const auto name = fields ? Field(styleFormat_, *fields, "name") : std::nullopt;
        if (!fields || !name) {
            Report("a Style line with fewer fields than its Format names; skipped");
            return;
        }
        AssStyle style;
        const auto get = [&](std::string_view field) {
            return Field(styleFormat_, *fields, field);
        };
        if (const auto face = get("fontname"); face && !face->empty())
            style.face = std::string(*face);
        // Comparing an empty optional with 0 is false, so an unreadable size keeps the default
        // just as zero or less does.
        if (const auto size = get("fontsize"); size && LeadingNumber(*size) > 0)
            style.size = *LeadingNumber(*size);
        // OutlineColour and TertiaryColour set the same field; if a format names both, the
        // tertiary one is read later and wins.
        const std::tuple<const char*, const char*, Colour*> colours[] = {
            {"primarycolour", "PrimaryColour", &style.primary},
            {"outlinecolour", "OutlineColour", &style.outline},
            {"tertiarycolour", "TertiaryColour", &style.outline},
            {"backcolour", "BackColour", &style.back}};
        for (const auto& [field, written, colour] : colours) {
            if (const auto text = get(field)) {
                if (const auto read = ReadAssColour(*text))
                    *colour = *read;
                else
                    Report(std::string("a Style's ") + written + " \"" + std::string(*text) +
                           "\" is no colour; the default kept");
            }
        }
        const std::pair<const char*, bool*> flags[] = {{"bold", &style.bold},
                                                       {"italic", &style.italic},
                                                       {"underline", &style.underline},
                                                       {"strikeout", &style.strike}};
        for (const auto& [field, flag] : flags) {
            // Any whole number but zero turns the flag on, including the -1 that scripts commonly
            // write; text without a number turns it off.
            if (const auto text = get(field))
                *flag = LeadingInteger(*text).value_or(0) != 0;
        }
        const auto number = [&](std::string_view field, auto& target) {
            if (const auto text = get(field)) {
                // An absent or unreadable field leaves the target alone. The cast cuts fractions
                // for the whole-number fields, so a margin of 12.7 becomes 12.
                if (const auto read = LeadingNumber(*text))
                    target = static_cast<std::remove_reference_t<decltype(target)>>(*read);
            }
        };
        number("borderstyle", style.borderStyle);
        number("outline", style.outlineWidth);
        number("shadow", style.shadow);
        number("marginl", style.marginLeft);
        number("marginr", style.marginRight);
        number("marginv", style.marginVertical);
        int alignment = 2;
        number("alignment", alignment);
        // The older numbering goes through KeypadOfLegacy, so 6 becomes 8; the newer one is
        // already the keypad's, and anything outside 1 to 9 becomes bottom centre.
        style.alignment = legacy_ ? KeypadOfLegacy(alignment)
                                  : (alignment >= 1 && alignment <= 9 ? alignment : 2);
        styles_[std::string(*name)] = std::move(style);
    }

    // The reference points into styles_ or at builtIn_, so it stays valid while Dialogue uses it.
    // Style names are matched with their case.
    const AssStyle& StyleNamed(std::string_view name)
    {
        // A name may be written with a '*' before it, as some editors do.
        if (!name.empty() && name[0] == '*')
            name.remove_prefix(1);
        if (const auto found = styles_.find(std::string(name)); found != styles_.end())
            return found->second;
        // "Default" without a style of that name is the built-in style, as renderers have it.
        if (name != "Default" && missingStyles_.size() < kMostMissingStyles &&
            missingStyles_.insert(std::string(name)).second)
            Report("no style \"" + std::string(name) +
                   "\"; its events are drawn in \"Default\" (reported once)");
        if (const auto fallback = styles_.find("Default"); fallback != styles_.end())
            return fallback->second;
        return builtIn_;
    }

    void Dialogue(std::string_view value)
    {
        ResolvePlayResolution();
        const auto fields = SplitFields(value, eventFormat_.size());
        const auto get = [&](std::string_view field) {
            return fields ? Field(eventFormat_, *fields, field) : std::nullopt;
        };
        const auto startText = get("start");
        const auto endText = get("end");
        // The text is accepted only as the format's last field, since only that one keeps its
        // commas; with any other order the line is reported and skipped. It is taken untrimmed,
        // unlike the fields from Field.
        const auto text = fields && eventFormat_.back() == "text"
                              ? std::optional<std::string_view>(fields->back())
                              : std::nullopt;
        if (!startText || !endText || !text) {
            Report("a Dialogue line with fewer fields than its Format names; skipped");
            return;
        }
        const std::optional<uint32_t> start = ReadAssTime(*startText);
        const std::optional<uint32_t> end = ReadAssTime(*endText);
        if (!start || !end) {
            Report("a Dialogue time does not read as H:MM:SS.cc; skipped");
            return;
        }
        // An event of no length is skipped too, so a cue's end is later than its start.
        if (*end <= *start) {
            Report("the event ends before it starts; skipped");
            return;
        }
        const AssStyle& style = StyleNamed(get("style").value_or("Default"));
        // Only noted: the event is still drawn, without the effect.
        if (const auto effect = get("effect"); effect && !effect->empty())
            NotDrawn("Effect", "an Effect field (" + std::string(*effect) + ")");
        AssCue cue;
        cue.start = *start;
        cue.end = *end;
        cue.line = line_;
        // Lives only for this line, which the references it takes to the style and the style table
        // rely on. Its callback reports through NotDrawn, so a tag already reported in an earlier
        // event stays quiet.
        EventText reader(
            style, styles_, *playResX_, *playResY_, wrapStyle_,
            [this](std::string_view key, std::string_view what) { NotDrawn(key, what); });
        reader.Read(*text, cue);
        const auto margin = [&](std::string_view field, int fromStyle) {
            const std::optional<int> own = LeadingInteger(get(field).value_or(""));
            // Zero in an event means "use the style's margin", and so does a field that is absent
            // or holds no number.
            return own && *own != 0 ? *own : fromStyle;
        };
        // The conversion to double keeps the fraction: 20 of 384 is about 0.052, where
        // whole-number division would give 0.
        cue.marginLeft = margin("marginl", style.marginLeft) / double(*playResX_);
        cue.marginRight = margin("marginr", style.marginRight) / double(*playResX_);
        cue.marginVertical = margin("marginv", style.marginVertical) / double(*playResY_);
        if (cue.cut)
            Report("the event's text is longer than " + std::to_string(kMaxCueTextBytes) +
                   " bytes; the rest is not drawn");
        // An event that leaves no visible text, such as one holding only a drawing, makes no cue.
        if (!cue.lines.empty())
            sink_.cue(std::move(cue));
    }

    // Reports, once per file, what is not drawn of the kind `key` names (a tag, all tags of
    // unknown names, the Effect field); `what` says what it is.
    void NotDrawn(std::string_view key, std::string_view what)
    {
        // Unknown tags share the key "unknown", so only the first of them in a script is reported,
        // whatever their names.
        if (!reported_.insert(std::string(key)).second)
            return;
        if (key == "p")
            Report(std::string(what) + " is not drawn; left out whole (reported once)");
        else
            Report(std::string(what) + " is not drawn; left out, the text shown (reported once)");
    }

    const AssSink& sink_;
    size_t line_ = 0;
    Section section_ = Section::kNone;
    bool legacy_ = false;
    std::optional<int> playResX_;
    std::optional<int> playResY_;
    bool resolved_ = false;
    int wrapStyle_ = 0;
    std::vector<std::string> styleFormat_ = kV4PlusStyleFormat;
    std::vector<std::string> eventFormat_ = kEventFormat;
    std::map<std::string, AssStyle> styles_;
    AssStyle builtIn_;
    std::set<std::string> reported_; // the kinds of NotDrawn reported
    // The names of missing styles reported, each once and no more than kMostMissingStyles of
    // them, so that what is kept does not grow with the file.
    static constexpr size_t kMostMissingStyles = 64;
    std::set<std::string> missingStyles_;
};

} // namespace

// Takes "&H...", "H..." or a plain decimal. The bytes run alpha, blue, green, red from the top, so
// "&H0000FF&" is opaque red. Reading stops at the first character that is no digit of the base,
// which is how the closing '&' is passed over.
std::optional<Colour> ReadAssColour(std::string_view text)
{
    text = TrimmedOf(text, kBlanks);
    int base = 10;
    if (!text.empty() && text[0] == '&')
        text.remove_prefix(1);
    if (!text.empty() && (text[0] == 'H' || text[0] == 'h')) {
        text.remove_prefix(1);
        base = 16;
    }
    // SSA writes some colours as negative decimals: the same 32 bits.
    int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    const auto value = static_cast<uint32_t>(number);
    const auto byte = [&](int shift) { return static_cast<uint8_t>((value >> shift) & 0xFF); };
    return Colour{byte(0), byte(8), byte(16), static_cast<uint8_t>(255 - byte(24))};
}

// Returns milliseconds. "0:01:02.5" gives the parts 0, 1 and 2 and the fraction "5", so 62 * 1000
// + 500 = 62500.
std::optional<uint32_t> ReadAssTime(std::string_view text)
{
    text = TrimmedOf(text, kBlanks);
    uint64_t parts[3] = {};
    for (uint64_t& part : parts) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), part);
        // Each of the three parts must be followed by a separator, so a number that ends the text
        // is refused here; this also makes it valid to read *end below. The unsigned type makes
        // from_chars refuse a minus sign.
        if (error != std::errc() || end == text.data() || end == text.data() + text.size())
            return std::nullopt;
        const char separator = *end;
        text.remove_prefix(static_cast<size_t>(end - text.data()) + 1);
        // A colon after the hours and the minutes, a point after the seconds.
        if (&part != &parts[2] ? separator != ':' : separator != '.')
            return std::nullopt;
    }
    // The limit on hours keeps the result within 32 bits: 1000 hours are 3,600,000,000 ms, and the
    // largest time accepted is still below 4,294,967,295. The fraction must be one to three digits
    // with nothing after them.
    if (parts[1] > 59 || parts[2] > 59 || text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string_view::npos || parts[0] > 1000)
        return std::nullopt;
    // The fraction: hundredths as ASS writes them, tenths or thousandths as some tools do.
    uint32_t fraction = 0;
    // The result needs no check, as the text is known to be one to three digits.
    std::from_chars(text.data(), text.data() + text.size(), fraction);
    // The number of digits sets the unit, so ".5", ".50" and ".500" all come to 500 ms.
    const uint32_t milliseconds = text.size() == 1   ? fraction * 100
                                  : text.size() == 2 ? fraction * 10
                                                     : fraction;
    return static_cast<uint32_t>((parts[0] * 3600 + parts[1] * 60 + parts[2]) * 1000) +
           milliseconds;
}

// Problems are reported through the sink as they are met and do not stop the reading, so a damaged
// line costs at most its own style or event.
void ReadAss(LineCursor& lines, const AssSink& sink)
{
    ScriptReader reader(sink);
    for (size_t at = 0; lines.Has(at); ++at) {
        // Lines are counted from 1 in reports and cues, and from 0 in the cursor.
        reader.Line(lines[at], at + 1);
        // Comes after Line has returned, because the views made there point into the line. What
        // the reader and the cues keep from it are copies, so nothing refers to the line
        // afterwards.
        lines.Release(at + 1);
    }
}

} // namespace marquill_host
