/*
 * Reads a font element in one forward pass without copying: the values and text handed back are
 * views into the caller's markup and last only as long as its bytes do. ReadPlainFontTag checks
 * both ends, then loops over the attributes, and last lets TextIsPlain judge what remains. The
 * first thing outside the plain form ends the read with false, possibly with the tag half filled.
 */
#include "plain_font_tag.h"

namespace TavrinBased {

namespace {

constexpr std::string_view kOpen = "<font";
constexpr std::string_view kClose = "</font>";

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsNameCharacter(char c)
{
    return IsLetter(c) || (c >= '0' && c <= '9');
}

// White space as TinyXML tells it from text (the C locale's isspace).
bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The slot of a known attribute, or null for one that is read but not kept.
std::string_view* SlotOf(PlainFontTag& tag, std::string_view name)
{
    if (name == "face")
        return &tag.face;
    if (name == "color")
        return &tag.color;
    if (name == "size")
        return &tag.size;
    if (name == "fontstyle")
        return &tag.fontstyle;
    return nullptr;
}

bool TextIsPlain(std::string_view text)
{
    bool visible = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<' || c == '&' || c == '\0' || c == '\r')
            return false;
        // The length guard keeps both look-ahead reads inside the text; an EF in the last two
        // bytes cannot begin a three-byte sequence.
        if (c == '\xEF' && i + 2 < text.size() &&
            ((text[i + 1] == '\xBB' && text[i + 2] == '\xBF') ||
             (text[i + 1] == '\xBF' && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF'))))
            return false;
        visible = visible || !IsWhiteSpace(c);
    }
    return visible;
}

} // namespace

bool ReadPlainFontTag(std::string_view markup, PlainFontTag& tag)
{
    tag = PlainFontTag{};
    // The length test keeps the two ends from overlapping and leaves room for a ">": 5 + 1 + 7 =
    // 13 bytes. "<font></font>" passes here and is refused later for its empty text.
    if (markup.size() < kOpen.size() + 1 + kClose.size() || !markup.starts_with(kOpen) ||
        !markup.ends_with(kClose))
        return false;
    const std::string_view body = markup.substr(0, markup.size() - kClose.size());
    size_t at = kOpen.size();
    // Names seen that are kept nowhere, to tell a repeated one; the common markup has none.
    std::string_view others[8];
    size_t otherCount = 0;
    for (;;) {
        const size_t blanks = at;
        while (at < body.size() && body[at] == ' ')
            ++at;
        if (at < body.size() && body[at] == '>')
            break;
        // No blank before a name means a run-on such as "<fontx" or a="1"b="2". The end test must
        // come before body[at] is read.
        if (at == blanks || at == body.size() || !IsLetter(body[at]))
            return false;
        const size_t nameStart = at;
        while (at < body.size() && IsNameCharacter(body[at]))
            ++at;
        const std::string_view name = body.substr(nameStart, at - nameStart);
        if (at + 1 >= body.size() || body[at] != '=' ||
            (body[at + 1] != '"' && body[at + 1] != '\''))
            return false;
        const char quote = body[at + 1];
        const size_t valueStart = at + 2;
        size_t valueEnd = valueStart;
        while (valueEnd < body.size() && body[valueEnd] != quote) {
            const char c = body[valueEnd];
            if (c == '&' || c == '<' || c == '\0' || c == '\r')
                return false;
            ++valueEnd;
        }
        if (valueEnd == body.size())
            return false;
        const std::string_view value = body.substr(valueStart, valueEnd - valueStart);
        if (std::string_view* slot = SlotOf(tag, name)) {
            // The data pointer, not emptiness, marks a slot as taken: after face="" the view is
            // empty but not null, so a second face is still refused.
            if (slot->data() != nullptr)
                return false;
            *slot = value;
        } else {
            for (size_t i = 0; i < otherCount; ++i) {
                if (others[i] == name)
                    return false;
            }
            // Eight different unkept names fit; a ninth ends the read, since it could not be
            // remembered for the repeat check.
            if (otherCount == std::size(others))
                return false;
            others[otherCount++] = name;
        }
        at = valueEnd + 1;
    }
    tag.text = body.substr(at + 1);
    return TextIsPlain(tag.text);
}

} // namespace TavrinBased
