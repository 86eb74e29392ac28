#include "subtitles/subtitle_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

namespace marquill_host {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

bool IsHexDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// The UTF-8 bytes of `code`; nothing for a surrogate, 0 or a value above U+10FFFF.
std::optional<std::string> EncodeUtf8(uint32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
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

// The text a WebVTT character reference stands for; `name` is what lies between '&' and ';'.
std::optional<std::string> DecodeReference(std::string_view name)
{
    static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
        {"amp", "&"},         {"lt", "<"},          {"gt", ">"},
        {"quot", "\""},       {"apos", "'"},        {"nbsp", "\xC2\xA0"},
        {"lrm", "\xE2\x80\x8E"}, {"rlm", "\xE2\x80\x8F"},
    };
    for (const auto& [entity, text] : kNamed) {
        if (name == entity)
            return std::string(text);
    }
    if (name.size() < 2 || name[0] != '#')
        return std::nullopt;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    uint32_t code = 0;
    const auto [stop, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    if (digits.empty() || error != std::errc() || stop != digits.data() + digits.size())
        return std::nullopt;
    return EncodeUtf8(code);
}

// The value of the attribute `name` inside a tag's text, quoted or not; nothing when absent.
std::optional<std::string_view> AttributeValue(std::string_view tag, std::string_view name)
{
    const std::string lowered = Lowered(tag);
    for (size_t at = lowered.find(name); at != std::string::npos;
         at = lowered.find(name, at + 1)) {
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
            return tag.substr(cursor + 1, close == std::string_view::npos
                                              ? std::string_view::npos
                                              : close - cursor - 1);
        }
        const size_t end = tag.find_first_of(kBlanks, cursor);
        return tag.substr(cursor, end == std::string_view::npos ? std::string_view::npos
                                                                 : end - cursor);
    }
    return std::nullopt;
}

// Reads one line of cue text, carrying the open tags from line to line.
class CueTextReader {
public:
    explicit CueTextReader(TagDialect dialect) : dialect_(dialect) {}

    std::optional<StyledLine> ReadLine(std::string_view line)
    {
        text_.clear();
        sawVisible_ = false;
        allBold_ = allItalic_ = allUnderline_ = true;
        sameColor_ = true;
        lineColor_.clear();
        for (size_t at = 0; at < line.size();) {
            const char c = line[at];
            if (c == '<' && TakeTag(line, at))
                continue;
            if (dialect_ == TagDialect::kSubRip && c == '{' && TakeOverride(line, at))
                continue;
            if (dialect_ == TagDialect::kWebVtt && c == '&' && TakeReference(line, at))
                continue;
            AddText(std::string_view(&line[at], 1));
            ++at;
        }
        return Finish();
    }

private:
    // A tag: '<', an optional '/', a letter (or, for a WebVTT timestamp, a digit), and the rest
    // up to the first '>' on the line.
    bool TakeTag(std::string_view line, size_t& at)
    {
        const size_t close = line.find('>', at);
        if (close == std::string_view::npos)
            return false;
        std::string_view inside = line.substr(at + 1, close - at - 1);
        const bool closing = inside.starts_with('/');
        if (closing)
            inside.remove_prefix(1);
        if (inside.empty() || !(std::isalpha(static_cast<unsigned char>(inside[0])) ||
                                (dialect_ == TagDialect::kWebVtt && !closing &&
                                 std::isdigit(static_cast<unsigned char>(inside[0])))))
            return false;
        const std::string name = Lowered(inside.substr(0, inside.find_first_of(" \t./")));
        Apply(name, closing, inside);
        at = close + 1;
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
        else if (name == "font" && dialect_ == TagDialect::kSubRip) {
            if (closing) {
                if (!colors_.empty())
                    colors_.pop_back();
                return;
            }
            const auto value = AttributeValue(tag, "color");
            // A font tag without a usable colour keeps the colour around it.
            std::string color = value ? ReadColorValue(*value) : std::string();
            if (color.empty() && !colors_.empty())
                color = colors_.back();
            colors_.push_back(std::move(color));
        }
    }

    // A SubRip override block such as {\an8} or {\i1}: dropped.
    static bool TakeOverride(std::string_view line, size_t& at)
    {
        if (at + 1 >= line.size() || line[at + 1] != '\\')
            return false;
        const size_t close = line.find('}', at);
        if (close == std::string_view::npos)
            return false;
        at = close + 1;
        return true;
    }

    bool TakeReference(std::string_view line, size_t& at)
    {
        const size_t semicolon = line.find(';', at);
        if (semicolon == std::string_view::npos || semicolon - at > 12)
            return false;
        const auto text = DecodeReference(line.substr(at + 1, semicolon - at - 1));
        if (!text)
            return false;
        AddText(*text);
        at = semicolon + 1;
        return true;
    }

    void AddText(std::string_view piece)
    {
        const bool visible = piece.find_first_not_of(kBlanks) != std::string_view::npos;
        if (visible) {
            allBold_ = allBold_ && bold_ > 0;
            allItalic_ = allItalic_ && italic_ > 0;
            allUnderline_ = allUnderline_ && underline_ > 0;
            const std::string color = colors_.empty() ? std::string() : colors_.back();
            if (!sawVisible_)
                lineColor_ = color;
            else if (color != lineColor_)
                sameColor_ = false;
            sawVisible_ = true;
        }
        text_ += piece;
    }

    std::optional<StyledLine> Finish() const
    {
        const size_t begin = text_.find_first_not_of(kBlanks);
        if (!sawVisible_ || begin == std::string::npos)
            return std::nullopt;
        const size_t end = text_.find_last_not_of(kBlanks) + 1;
        StyledLine line;
        line.text = text_.substr(begin, end - begin);
        line.style = {allBold_, allItalic_, allUnderline_, sameColor_ ? lineColor_ : ""};
        return line;
    }

    TagDialect dialect_;
    int bold_ = 0, italic_ = 0, underline_ = 0;  // open tags, carried from line to line
    std::vector<std::string> colors_;            // open font colours, innermost last
    std::string text_;
    bool sawVisible_ = false;
    bool allBold_ = true, allItalic_ = true, allUnderline_ = true, sameColor_ = true;
    std::string lineColor_;
};

} // namespace

std::vector<StyledLine> StyleCueLines(const std::vector<std::string>& lines, TagDialect dialect)
{
    CueTextReader reader(dialect);
    std::vector<StyledLine> styled;
    for (const std::string& line : lines) {
        if (auto read = reader.ReadLine(line))
            styled.push_back(std::move(*read));
    }
    return styled;
}

std::string ReadColorValue(std::string_view value)
{
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"black", "#000000"},  {"silver", "#C0C0C0"}, {"gray", "#808080"},
        {"grey", "#808080"},   {"white", "#FFFFFF"},  {"maroon", "#800000"},
        {"red", "#FF0000"},    {"purple", "#800080"}, {"fuchsia", "#FF00FF"},
        {"magenta", "#FF00FF"}, {"green", "#008000"}, {"lime", "#00FF00"},
        {"olive", "#808000"},  {"yellow", "#FFFF00"}, {"navy", "#000080"},
        {"blue", "#0000FF"},   {"teal", "#008080"},   {"aqua", "#00FFFF"},
        {"cyan", "#00FFFF"},
    };
    const std::string lowered = Lowered(value);
    for (const auto& [name, hex] : kNames) {
        if (lowered == name)
            return std::string(hex);
    }
    std::string_view digits = value;
    if (digits.starts_with('#'))
        digits.remove_prefix(1);
    if (!IsHexDigits(digits))
        return {};
    std::string upper = Lowered(digits);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    if (upper.size() == 3)
        return std::string("#") + upper[0] + upper[0] + upper[1] + upper[1] + upper[2] + upper[2];
    if (upper.size() == 6 || upper.size() == 8)
        return "#" + upper;
    return {};
}

} // namespace marquill_host
