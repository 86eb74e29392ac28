#include "subtitles/subtitle_text.h"

#include "base/plain_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "subtitles/cue_style_sheet.h"
#include "subtitles/named_references.h"

namespace marquill_host {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\f';
}

// The longest face name a SubRip font tag may give; a longer one keeps the face around it.
constexpr size_t kMaxFaceBytes = 256;

std::string_view TrimmedBlanks(std::string_view text)
{
    return TrimmedOf(text, " \t\f");
}

bool IsHexDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// What a numeric character reference stands for, as HTML reads one: 0, surrogates and values
// above U+10FFFF become U+FFFD, and 0x80 ... 0x9F the characters Windows-1252 puts there.
uint32_t NumericReferenceCode(uint64_t value)
{
    static constexpr std::array<uint16_t, 32> kWindows1252 = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (value >= 0x80 && value <= 0x9F)
        return kWindows1252[value - 0x80];
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0xFFFD;
    return static_cast<uint32_t>(value);
}

// The character reference that starts at `text` (just after its '&'): its text and how many
// bytes after the '&' it takes. A named reference is the longest name of HTML's list that the
// text starts with; a numeric one is "#" and decimal digits or "#x" and hexadecimal digits,
// with or without the ';'.
std::optional<std::pair<std::string, size_t>> ReadReference(std::string_view text)
{
    if (text.starts_with('#')) {
        const bool hex = text.size() > 1 && (text[1] == 'x' || text[1] == 'X');
        size_t at = hex ? 2 : 1;
        uint64_t value = 0;
        const size_t first = at;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            const int digit = c >= '0' && c <= '9' ? c - '0'
                              : hex && std::isxdigit(static_cast<unsigned char>(c)) != 0
                                  ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                  : -1;
            if (digit < 0)
                break;
            value = std::min<uint64_t>(value * (hex ? 16 : 10) + static_cast<uint64_t>(digit),
                                       0x110000);
        }
        if (at == first)
            return std::nullopt;
        if (at < text.size() && text[at] == ';')
            ++at;
        return std::pair{EncodeUtf8(NumericReferenceCode(value)), at};
    }
    const auto byName = [](const NamedReference& a, std::string_view b) { return a.name < b; };
    for (size_t length = std::min(text.size(), kLongestReferenceName); length > 0; --length) {
        const std::string_view name = text.substr(0, length);
        const auto found = std::lower_bound(std::begin(kNamedReferences),
                                            std::end(kNamedReferences), name, byName);
        if (found != std::end(kNamedReferences) && found->name == name)
            return std::pair{std::string(found->text), length};
    }
    return std::nullopt;
}

// The value of the attribute `name` inside a tag's text, quoted or not; nothing when absent.
std::optional<std::string_view> AttributeValue(std::string_view tag, std::string_view name)
{
    constexpr std::string_view kBlanks = " \t";
    const std::string lowered = AsciiLowered(tag);
    for (size_t at = lowered.find(name); at != std::string::npos; at = lowered.find(name, at + 1)) {
        if (at == 0 || kBlanks.find(lowered[at - 1]) == std::string_view::npos)
            continue;
        size_t cursor = lowered.find_first_not_of(kBlanks, at + name.size());
        if (cursor == std::string::npos || lowered[cursor] != '=')
            continue;
        cursor = lowered.find_first_not_of(kBlanks, cursor + 1);
        if (cursor == std::string::npos)
            return std::string_view{};
        const char quote = tag[cursor];
        if (quote == '"' || quote == '\'') {
            const size_t close = tag.find(quote, cursor + 1);
            return tag.substr(cursor + 1, close == std::string_view::npos ? std::string_view::npos
                                                                          : close - cursor - 1);
        }
        const size_t end = tag.find_first_of(kBlanks, cursor);
        return tag.substr(cursor,
                          end == std::string_view::npos ? std::string_view::npos : end - cursor);
    }
    return std::nullopt;
}

// The keypad alignment an override block asks for: \an1 ... \an9, or SSA's older \a1 ... \a11
// (1-3 bottom, 5-7 top, 9-11 middle; left, centre, right).
std::optional<int> OverrideAlignment(std::string_view block)
{
    for (size_t at = block.find("\\a"); at != std::string_view::npos;
         at = block.find("\\a", at + 2)) {
        std::string_view rest = block.substr(at + 2);
        const bool keypad = rest.starts_with('n');
        if (keypad)
            rest.remove_prefix(1);
        int value = 0;
        size_t digits = 0;
        while (digits < rest.size() && digits < 2 && rest[digits] >= '0' && rest[digits] <= '9')
            value = value * 10 + (rest[digits++] - '0');
        if (digits == 0)
            continue;
        if (keypad && value >= 1 && value <= 9)
            return value;
        static constexpr int kLegacy[12] = {0, 1, 2, 3, 0, 7, 8, 9, 0, 4, 5, 6};
        if (!keypad && value >= 1 && value <= 11 && kLegacy[value] != 0)
            return kLegacy[value];
    }
    return std::nullopt;
}

// A WebVTT tag as its cue-text tokenizer reads one: everything from '<' up to the next '>'
// or the end of the cue, line breaks included. A start tag's name runs up to a blank, a line
// break, '.' (its classes) or the end; an end tag's name is all of it; a digit first makes a
// timestamp. Of the name only its start is kept: no tag that means anything is longer. The
// classes run up to a blank, each after a '.'; the annotation (a voice's name) is the rest.
// Classes and annotation are kept only as long as a style rule can name them.
struct WebVttTag {
    enum class State { kFirst, kName, kClass, kAnnotation, kEndName, kRest };
    static constexpr size_t kLongestName = 8;

    State state = State::kFirst;
    bool closing = false;
    bool timestamp = false;
    bool tooLong = false;
    std::string name;
    std::vector<std::string> classes;
    std::string annotation;
    bool dropping = false; // past kMaxElementClasses: the class being read is left out

    void Feed(std::string_view piece)
    {
        for (const char c : piece) {
            const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
            switch (state) {
            case State::kFirst:
                if (c == '/') {
                    closing = true;
                    state = State::kEndName;
                } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
                    timestamp = true;
                    state = State::kRest;
                } else if (space || c == '.') {
                    state = State::kRest;
                } else {
                    Append(c);
                    state = State::kName;
                }
                break;
            case State::kName:
                if (space)
                    state = State::kAnnotation;
                else if (c == '.')
                    StartClass();
                else
                    Append(c);
                break;
            case State::kClass:
                if (space)
                    state = State::kAnnotation;
                else if (c == '.')
                    StartClass();
                else if (!dropping && classes.back().size() <= kMaxStyleNameBytes)
                    classes.back() += c;
                break;
            case State::kAnnotation:
                // Blanks in a row are one space, and none is kept at the start.
                if (annotation.size() > kMaxStyleNameBytes)
                    break;
                if (!space)
                    annotation += c;
                else if (!annotation.empty() && annotation.back() != ' ')
                    annotation += ' ';
                break;
            case State::kEndName:
                Append(c);
                break;
            case State::kRest:
                break;
            }
        }
    }

    void StartClass()
    {
        state = State::kClass;
        dropping = classes.size() == kMaxElementClasses;
        if (!dropping)
            classes.emplace_back();
    }

    void Append(char c)
    {
        if (name.size() < kLongestName)
            name += c;
        else
            tooLong = true;
    }

    // The element the tag opens, as the style rules select it.
    CueElement Element() const
    {
        CueElement element{name, {}, {}};
        for (const std::string& named : classes) {
            if (!named.empty() && named.size() <= kMaxStyleNameBytes)
                element.classes.push_back(named);
        }
        if (annotation.size() <= kMaxStyleNameBytes) {
            element.voice = annotation;
            if (!element.voice.empty() && element.voice.back() == ' ')
                element.voice.pop_back();
        }
        return element;
    }
};

// Reads the lines of one cue, carrying the open tags from line to line.
class CueTextReader {
    // An open SubRip font tag: what it and those around it set (empty, none: the template's).
    struct FontSettings {
        std::string color;
        std::string face;
        std::optional<double> size;
    };
    // An open WebVTT element and its style, the cue's own (::cue) at the bottom.
    struct OpenElement {
        std::string name;
        StyleDeclarations style;
    };

public:
    CueTextReader(TagDialect dialect, const CueStyleSheet* styles)
        : dialect_(dialect), styles_(dialect == TagDialect::kWebVtt ? styles : nullptr)
    {
        if (styles_ != nullptr)
            elements_.push_back({"", Decorated({}, styles_->Cue())});
    }

    void ReadLine(std::string_view line)
    {
        runs_.clear();
        sawVisible_ = false;
        pendingBlank_.reset();
        nextClose_ = nextBrace_ = 0;
        size_t at = 0;
        if (openTag_) {
            // A WebVTT tag left open by the line before runs on: the line break is one of its
            // characters.
            openTag_->Feed("\n");
            at = ReadTagOn(line, 0);
        }
        for (; at < line.size() && !text_.cut;) {
            const char c = line[at];
            if (c == '<' && dialect_ == TagDialect::kWebVtt) {
                openTag_.emplace();
                at = ReadTagOn(line, at + 1);
                continue;
            }
            if (c == '<' && TakeTag(line, at))
                continue;
            if (dialect_ == TagDialect::kSubRip && c == '{' && TakeOverride(line, at))
                continue;
            if (dialect_ == TagDialect::kWebVtt && c == '&' && TakeReference(line, at))
                continue;
            AddText(line.substr(at, 1));
            ++at;
        }
        if (!runs_.empty())
            text_.lines.push_back(StyledLine{std::move(runs_)});
    }

    CueText Finish()
    {
        // The end of the cue ends a tag still open, which then counts as written.
        if (openTag_)
            CloseTag();
        return std::move(text_);
    }

private:
    // Reads the open WebVTT tag on from `at` of `line`: up to and with its '>', which closes it,
    // or to the end of the line, which leaves it open. Returns where the text goes on.
    size_t ReadTagOn(std::string_view line, size_t at)
    {
        const size_t close = line.find('>', at);
        openTag_->Feed(
            line.substr(at, close == std::string_view::npos ? line.size() - at : close - at));
        if (close == std::string_view::npos)
            return line.size();
        CloseTag();
        return close + 1;
    }

    // An empty name (`<>`, `< b>`, `<.x>`, `</>`), a timestamp and a name nobody knows change
    // nothing: the tag is dropped and the text around it kept.
    void CloseTag()
    {
        const WebVttTag tag = std::move(*openTag_);
        openTag_.reset();
        if (tag.timestamp || tag.tooLong || tag.name.empty())
            return;
        const std::string name = AsciiLowered(tag.name);
        if (styles_ != nullptr)
            Nest(name, tag);
        Apply(name, tag.closing, {});
    }

    // Keeps WebVTT's tree of elements as its parser builds it, each with the style the rules
    // give it: a start tag of an element opens it inside the current one; an end tag closes the
    // current element when it has the tag's name (</ruby> an <rt> and its ruby), else nothing.
    void Nest(const std::string& name, const WebVttTag& tag)
    {
        static constexpr std::string_view kElements[] = {"c", "i",  "b",    "u",
                                                         "v", "rt", "ruby", "lang"};
        if (std::find(std::begin(kElements), std::end(kElements), name) == std::end(kElements))
            return;
        if (tag.closing) {
            if (elements_.size() > 1 && elements_.back().name == "rt" && name == "ruby")
                elements_.pop_back();
            if (elements_.size() > 1 && elements_.back().name == name)
                elements_.pop_back();
            return;
        }
        StyleDeclarations own;
        if (styledElements_ < kMaxStyledElements) {
            ++styledElements_;
            CueElement element = tag.Element();
            element.name = name;
            own = styles_->For(element);
        }
        elements_.push_back({name, Decorated(elements_.back().style, own)});
    }

    // The style of an element whose parent has `outer` and whose rules set `own`: what it sets
    // replaces what it inherits, but a decoration of the parent covers it whatever it says.
    static StyleDeclarations Decorated(const StyleDeclarations& outer, const StyleDeclarations& own)
    {
        StyleDeclarations style = outer;
        style.Over(own);
        style.underline = outer.underline.value_or(false) || own.underline.value_or(false);
        style.strike = outer.strike.value_or(false) || own.strike.value_or(false);
        return style;
    }

    // A SubRip tag: '<', an optional '/', a letter, and the rest up to the first '>' on the
    // line; any other '<' is text. The place of that '>' is kept, so that a line of many '<' is
    // read once.
    bool TakeTag(std::string_view line, size_t& at)
    {
        if (nextClose_ != std::string_view::npos && nextClose_ <= at)
            nextClose_ = line.find('>', at);
        if (nextClose_ == std::string_view::npos)
            return false;
        std::string_view inside = line.substr(at + 1, nextClose_ - at - 1);
        const bool closing = inside.starts_with('/');
        if (closing)
            inside.remove_prefix(1);
        if (inside.empty() || std::isalpha(static_cast<unsigned char>(inside[0])) == 0)
            return false;
        const std::string name = AsciiLowered(inside.substr(0, inside.find_first_of(" \t./")));
        Apply(name, closing, inside);
        at = nextClose_ + 1;
        return true;
    }

    void Apply(const std::string& name, bool closing, std::string_view tag)
    {
        const int step = closing ? -1 : 1;
        const auto move = [step](int& depth) { depth = std::max(0, depth + step); };
        if (name == "b")
            move(bold_);
        else if (name == "i")
            move(italic_);
        else if (name == "u")
            move(underline_);
        else if (name == "rt" && dialect_ == TagDialect::kWebVtt)
            move(ruby_);
        else if (name == "ruby" && closing && dialect_ == TagDialect::kWebVtt)
            ruby_ = 0; // the end of a ruby closes its ruby text
        else if (name == "s" && dialect_ == TagDialect::kSubRip)
            move(strike_);
        else if (name == "font" && dialect_ == TagDialect::kSubRip) {
            if (closing) {
                if (!fonts_.empty())
                    fonts_.pop_back();
                return;
            }
            fonts_.push_back(FontTagSettings(tag));
        }
    }

    // What a SubRip font tag sets; what it leaves out, or gives a value that does not read,
    // stays as the tag around it has it.
    FontSettings FontTagSettings(std::string_view tag) const
    {
        FontSettings font = fonts_.empty() ? FontSettings{} : fonts_.back();
        if (const auto value = AttributeValue(tag, "color")) {
            if (std::string color = ReadColorValue(*value); !color.empty())
                font.color = std::move(color);
        }
        if (const auto value = AttributeValue(tag, "face")) {
            const std::string_view face = TrimmedBlanks(*value);
            if (!face.empty() && face.size() <= kMaxFaceBytes)
                font.face = std::string(face);
        }
        if (const auto value = AttributeValue(tag, "size")) {
            const std::string_view digits = TrimmedBlanks(*value);
            double size = 0;
            const auto [stop, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), size);
            if (!digits.empty() && error == std::errc() && stop == digits.data() + digits.size() &&
                std::isfinite(size) && size > 0)
                font.size = size;
        }
        return font;
    }

    // A SubRip override block such as {\an8} or {\i1}: its placement kept, the rest dropped.
    bool TakeOverride(std::string_view line, size_t& at)
    {
        if (at + 1 >= line.size() || line[at + 1] != '\\')
            return false;
        if (nextBrace_ != std::string_view::npos && nextBrace_ <= at)
            nextBrace_ = line.find('}', at);
        if (nextBrace_ == std::string_view::npos)
            return false;
        if (!text_.alignment)
            text_.alignment = OverrideAlignment(line.substr(at + 1, nextBrace_ - at - 1));
        at = nextBrace_ + 1;
        return true;
    }

    bool TakeReference(std::string_view line, size_t& at)
    {
        const auto reference = ReadReference(line.substr(at + 1));
        if (!reference)
            return false;
        AddText(reference->first);
        at += 1 + reference->second;
        return true;
    }

    TextStyle Style() const
    {
        TextStyle style;
        style.bold = bold_ > 0;
        style.italic = italic_ > 0;
        style.underline = underline_ > 0;
        style.strike = strike_ > 0;
        if (!fonts_.empty()) {
            style.color = fonts_.back().color;
            style.face = fonts_.back().face;
            style.size = fonts_.back().size;
        }
        if (!elements_.empty()) {
            const StyleDeclarations& rules = elements_.back().style;
            style.bold = style.bold || rules.bold.value_or(false);
            style.italic = style.italic || rules.italic.value_or(false);
            style.underline = style.underline || rules.underline.value_or(false);
            style.strike = style.strike || rules.strike.value_or(false);
            style.color = rules.color.value_or(style.color);
        }
        return style;
    }

    // Adds `piece` in the current style: blanks before the first visible character and after
    // the last are dropped, and a run of blanks between becomes one space, in the style of the
    // first of them.
    void AddText(std::string_view piece)
    {
        if (ruby_ > 0) {
            // Ruby text would need a smaller line above its base, which one line of pictures
            // cannot hold: it is left out, and the base drawn alone.
            text_.rubyLeftOut = true;
            return;
        }
        for (const char c : piece) {
            if (IsBlank(c)) {
                if (sawVisible_ && !pendingBlank_)
                    pendingBlank_ = Style();
                continue;
            }
            if (pendingBlank_) {
                Append(*pendingBlank_, ' ');
                pendingBlank_.reset();
            }
            sawVisible_ = true;
            Append(Style(), c);
        }
    }

    void Append(const TextStyle& style, char c)
    {
        // The cut falls before a character's first byte, never inside it.
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts && budget_ == 0) {
            text_.cut = true;
            return;
        }
        if (text_.cut)
            return;
        budget_ -= std::min<size_t>(budget_, 1);
        if (runs_.empty() || runs_.back().style != style)
            runs_.push_back(StyledRun{{}, style});
        runs_.back().text += c;
    }

    TagDialect dialect_;
    const CueStyleSheet* styles_;                            // WebVTT's rules, or none
    int bold_ = 0, italic_ = 0, underline_ = 0, strike_ = 0; // open tags, carried over lines
    int ruby_ = 0;                                           // open <rt> tags
    std::vector<FontSettings> fonts_;                        // open font tags, innermost last
    std::vector<OpenElement> elements_; // open WebVTT elements when styled, innermost last
    size_t styledElements_ = 0;         // the elements the rules were looked up for
    CueText text_;
    std::vector<StyledRun> runs_; // of the line being read
    bool sawVisible_ = false;
    std::optional<TextStyle> pendingBlank_;
    size_t nextClose_ = 0; // the first '>' at or after the last tag looked at, or npos
    size_t nextBrace_ = 0; // the same for '}'
    size_t budget_ = kMaxCueTextBytes;
    std::optional<WebVttTag> openTag_; // a WebVTT tag whose '>' is not reached yet
};

} // namespace

std::string StyledLine::Text() const
{
    std::string text;
    for (const StyledRun& run : runs)
        text += run.text;
    return text;
}

CueText StyleCueText(const std::vector<std::string>& lines, TagDialect dialect,
                     const CueStyleSheet* styles)
{
    CueTextReader reader(dialect, styles);
    for (const std::string& line : lines)
        reader.ReadLine(line);
    return reader.Finish();
}

std::string EncodeUtf8(uint32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | (code >> 6));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xE0 | (code >> 12));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (code >> 18));
        bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
    return bytes;
}

std::string ReadColorValue(std::string_view value)
{
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"black", "#000000"},   {"silver", "#C0C0C0"},  {"gray", "#808080"},  {"grey", "#808080"},
        {"white", "#FFFFFF"},   {"maroon", "#800000"},  {"red", "#FF0000"},   {"purple", "#800080"},
        {"fuchsia", "#FF00FF"}, {"magenta", "#FF00FF"}, {"green", "#008000"}, {"lime", "#00FF00"},
        {"olive", "#808000"},   {"yellow", "#FFFF00"},  {"navy", "#000080"},  {"blue", "#0000FF"},
        {"teal", "#008080"},    {"aqua", "#00FFFF"},    {"cyan", "#00FFFF"},
    };
    const std::string lowered = AsciiLowered(value);
    for (const auto& [name, hex] : kNames) {
        if (lowered == name)
            return std::string(hex);
    }
    std::string_view digits = value;
    if (digits.starts_with('#'))
        digits.remove_prefix(1);
    if (!IsHexDigits(digits))
        return {};
    std::string upper(digits);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    if (upper.size() == 3)
        return std::string("#") + upper[0] + upper[0] + upper[1] + upper[1] + upper[2] + upper[2];
    if (upper.size() == 6 || upper.size() == 8)
        return "#" + upper;
    return {};
}

} // namespace marquill_host
