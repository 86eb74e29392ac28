/*
 * Turns a markup template into markup for styled runs of text. Read cuts the template once into
 * the text before its font tag, the tag's attributes, and the pieces around each {text}. Fill then
 * joins these again for each run, with FontTag writing the run's style over the template's
 * attributes and EscapeMarkup making the text literal. A template that Read accepts has at least
 * two pieces, which Fill relies on when it takes the first without a check.
 */
#include "titles/markup_template.h"

#include <algorithm>
#include <cmath>

namespace marquill_host {
namespace {

constexpr std::string_view kPlaceholder = "{text}";
constexpr std::string_view kFontTag = "<font";
constexpr std::string_view kSpaces = " \t\r\n";

// The start of the first "<font" that is a whole tag name, or npos.
size_t FindFontTag(std::string_view text)
{
    for (size_t at = text.find(kFontTag); at != std::string_view::npos;
         at = text.find(kFontTag, at + 1)) {
        const size_t next = at + kFontTag.size();
        // A tag name cut off by the end of `text` does not count: Read passes only what stands
        // before the placeholder, so "<font{text}" finds no tag.
        if (next < text.size() &&
            (kSpaces.find(text[next]) != std::string_view::npos || text[next] == '>'))
            return at;
    }
    return std::string_view::npos;
}

// Adds `word` to the blank-separated words of `words` unless it is there already.
void AddWord(std::string& words, std::string_view word)
{
    size_t at = 0;
    while (at < words.size()) {
        const size_t begin = words.find_first_not_of(kSpaces, at);
        if (begin == std::string::npos)
            break;
        // The last word has no blank after it, so npos is brought down to the length and the loop
        // ends.
        const size_t end = std::min(words.find_first_of(kSpaces, begin), words.size());
        if (std::string_view(words).substr(begin, end - begin) == word)
            return;
        at = end;
    }
    // "bold" becomes "bold italic", while an empty value or one already ending in a blank gets no
    // extra space.
    if (!words.empty() && kSpaces.find(words.back()) == std::string_view::npos)
        words += ' ';
    words += word;
}

} // namespace

// Takes raw text: an "&amp;" passed in comes out as "&amp;amp;". Both kinds of quote are escaped
// because FontTag may write a value between either.
std::string EscapeMarkup(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Sets `why` only when it returns nothing.
std::optional<MarkupTemplate> MarkupTemplate::Read(std::string_view text, std::string& why)
{
    const size_t placeholder = text.find(kPlaceholder);
    if (placeholder == std::string_view::npos) {
        why = "the template has no {text}";
        return std::nullopt;
    }
    const size_t tag = FindFontTag(text.substr(0, placeholder));
    if (tag == std::string_view::npos) {
        why = "the template has no <font ...> tag before {text}";
        return std::nullopt;
    }
    MarkupTemplate result;
    result.beforeTag_ = std::string(text.substr(0, tag));
    size_t at = tag + kFontTag.size();
    const auto fail = [&](const char* reason) {
        why = std::string("the template's font tag ") + reason;
        return std::nullopt;
    };
    while (true) {
        at = text.find_first_not_of(kSpaces, at);
        // A ">" beyond the placeholder does not close the tag, so the search stops there.
        if (at == std::string_view::npos || at >= placeholder)
            return fail("is not closed before {text}");
        if (text[at] == '>')
            break;
        const size_t nameEnd = text.find_first_of(" \t\r\n=>/", at);
        if (nameEnd == at || nameEnd == std::string_view::npos)
            return fail("has an attribute without a name=\"value\"");
        Attribute attribute{std::string(text.substr(at, nameEnd - at)), {}, '"'};
        at = text.find_first_not_of(kSpaces, nameEnd);
        if (at == std::string_view::npos || text[at] != '=')
            return fail("has an attribute without a name=\"value\"");
        at = text.find_first_not_of(kSpaces, at + 1);
        if (at == std::string_view::npos || (text[at] != '"' && text[at] != '\''))
            return fail("has an attribute value without quotes");
        attribute.quote = text[at];
        const size_t close = text.find(attribute.quote, at + 1);
        // A value may not reach across the first {text}, so the placeholder cannot stand inside
        // the tag.
        if (close == std::string_view::npos || close > placeholder)
            return fail("has an attribute value without its closing quote");
        // Kept as written, entities included, since FontTag writes it back without escaping it.
        attribute.value = std::string(text.substr(at + 1, close - at - 1));
        result.attributes_.push_back(std::move(attribute));
        at = close + 1;
    }
    // n placeholders give n + 1 pieces, some perhaps empty: "a{text}b{text}" gives "a", "b" and
    // "".
    std::string_view rest = text.substr(at + 1);
    for (size_t next = rest.find(kPlaceholder); next != std::string_view::npos;
         next = rest.find(kPlaceholder)) {
        result.parts_.emplace_back(rest.substr(0, next));
        rest.remove_prefix(next + kPlaceholder.size());
    }
    result.parts_.emplace_back(rest);
    return result;
}

uint32_t DefaultTextSize(uint32_t frameHeight)
{
    // Adding 10 before dividing by 21 rounds to the nearest whole number: 1080 gives 1090 / 21 =
    // 51. Heights below 11 would give 0 and are raised to 1.
    return std::max<uint32_t>(1, (frameHeight + 10) / 21);
}

void MarkupTemplate::AddIfMissing(const std::string& name, const std::string& value)
{
    for (const Attribute& attribute : attributes_) {
        if (attribute.name == name)
            return;
    }
    attributes_.push_back({name, value, '"'});
}

std::string MarkupTemplate::FontTag(const TextStyle& style) const
{
    // A copy, so one run's style does not carry over into the next.
    std::vector<Attribute> attributes = attributes_;
    // The reference holds only until the next call, which may append and move the attributes.
    const auto find = [&](std::string_view name) -> Attribute& {
        for (Attribute& attribute : attributes) {
            if (attribute.name == name)
                return attribute;
        }
        return attributes.emplace_back(Attribute{std::string(name), {}, '"'});
    };
    if (!style.color.empty())
        find("color").value = style.color;
    if (!style.face.empty())
        find("face").value = EscapeMarkup(style.face);
    // A size of 28 with a frameHeight_ of 1080 gives 28 * 1080 / 336 = 90.
    if (style.size) {
        // Past the module's largest size the markup is refused as it is at that size.
        const double pixels = std::clamp(*style.size * frameHeight_ / 336.0, 1.0, 1e6);
        find("size").value = std::to_string(std::llround(pixels));
    }
    // Styles are only added: a "bold" in the template's own fontstyle stays even when style.bold
    // is false.
    if (style.bold || style.italic || style.underline || style.strike) {
        std::string& words = find("fontstyle").value;
        if (style.bold)
            AddWord(words, "bold");
        if (style.italic)
            AddWord(words, "italic");
        if (style.underline)
            AddWord(words, "underline");
        if (style.strike)
            AddWord(words, "strikeline");
    }
    std::string tag(kFontTag);
    for (const Attribute& attribute : attributes)
        tag += " " + attribute.name + "=" + attribute.quote + attribute.value + attribute.quote;
    return tag + ">";
}

std::string MarkupTemplate::Fill(const StyledRun& run) const
{
    const std::string text = EscapeMarkup(run.text);
    std::string markup = beforeTag_ + FontTag(run.style) + parts_.front();
    // The pieces were split beforehand, so a "{text}" within the run's own text is not filled
    // again.
    for (size_t i = 1; i < parts_.size(); ++i)
        markup += text + parts_[i];
    return markup;
}

} // namespace marquill_host
