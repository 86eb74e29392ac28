#include "font_tag.h"

#include "error_messages.h"
#include "limit_refusal.h"
#include "markup_shape.h"
#include "plain_font_tag.h"
#include "sysutils/string_utils.h"
#include "sysutils/utf8_repair.h"
#include "zelkor_exception.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace TavrinBased {

namespace {

constexpr color_t kOpaqueBlack = {0, 0, 0, 255};

// A value TinyXML found, or a view with null data where it found none (as the plain reader
// reports a missing attribute).
std::string_view ViewOf(const char* value)
{
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// The outputs of ParseFontTag from the font element's values, whichever reader found them.
unsigned int ReadFontElement(const PlainFontTag& font, std::string& face, std::string& text,
                             color_t& color, unsigned int& flags)
{
    face.assign(font.face);
    text.assign(font.text);
    // The colour and size readers read C strings.
    color = font.color.data() != nullptr ? ReadFontColor(std::string(font.color).c_str())
                                         : kOpaqueBlack;
    flags = font.fontstyle.data() != nullptr ? ReadFontStyle(std::string(font.fontstyle)) : 0;
    return font.size.data() != nullptr ? ReadFontSize(std::string(font.size).c_str()) : 0;
}

} // namespace

void KeepTinyXmlWhiteSpace()
{
    // The lock makes the check and the rare write race-free when sources parse on many
    // threads; a parse itself only reads the switch.
    static std::mutex switchLock;
    std::lock_guard lock(switchLock);
    if (TiXmlBase::IsWhiteSpaceCondensed())
        TiXmlBase::SetCondenseWhiteSpace(false);
}

color_t ReadFontColor(const char* value)
{
    const char* digits = value[0] == '#' ? value + 1 : value;
    char* end = nullptr;
    // strtoul reads what "%X" reads (blanks, a sign, an optional 0x, hexadecimal digits) and
    // saturates instead of overflowing; the number is then taken modulo 2^32.
    const auto number = static_cast<uint32_t>(std::strtoul(digits, &end, 16));
    if (end == digits)
        return kOpaqueBlack;
    const bool carriesAlpha = std::strlen(digits) == 8;
    return color_t{static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 8),
                   static_cast<uint8_t>(number),
                   carriesAlpha ? static_cast<uint8_t>(number >> 24) : uint8_t{255}};
}

unsigned int ReadFontSize(const char* value)
{
    const long number = std::strtol(value, nullptr, 10);
    const long clamped = std::clamp<long>(number, INT_MIN, INT_MAX);
    return static_cast<unsigned int>(static_cast<int>(clamped));
}

unsigned int ReadFontStyle(const std::string& value)
{
    static constexpr struct {
        const char* word;
        unsigned int flag;
    } kStyles[] = {
        {"italic", StyleItalic},
        {"underline", StyleUnderline},
        {"strikeline", StyleStrikeline},
        {"bold", StyleBold},
    };
    unsigned int flags = 0;
    for (const std::string& word : ZelkorBased::StrSplit(value, " ")) {
        for (const auto& style : kStyles) {
            if (word == style.word)
                flags |= style.flag;
        }
    }
    return flags;
}

unsigned int ParseFontTag(const std::string& markup, std::string& face, std::string& text,
                          color_t& color, unsigned int& flags)
{
    KeepTinyXmlWhiteSpace();
    // TinyXML reading UTF-8 steps over a whole sequence by its lead byte alone, so a sequence
    // cut short would carry it past the end of the text: both readers read a repaired copy.
    std::string repaired;
    const std::string& wellFormed = ZelkorBased::RepairUtf8(markup, repaired);
    // The common markup is read without a document, exactly as TinyXML would read it.
    PlainFontTag plain;
    if (ReadPlainFontTag(wellFormed, plain))
        return ReadFontElement(plain, face, text, color, flags);

    // Any other markup is measured, on the very bytes the parser will read, before the parser
    // is let at it; the plain form above has one level and at most 12 attributes.
    const MarkupShape shape =
        MeasureMarkup(wellFormed.c_str(), kMaxMarkupDepth, kMaxElementAttributes);
    if (shape.depth > kMaxMarkupDepth)
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::BadMarkup,
                                 std::string(ZelkorBased::errmBadFontTagFormat) +
                                     ": nested deeper than " + std::to_string(kMaxMarkupDepth) +
                                     " levels");
    if (shape.attributes > kMaxElementAttributes)
        ThrowBeyondLimit("An element of more than " + std::to_string(kMaxElementAttributes) +
                         " attributes");

    TiXmlDocument document;
    // The markup is UTF-8 by definition, so character references such as &#x4E2D; decode to
    // their UTF-8 bytes. Parse errors are not examined: what was read up to them counts.
    document.Parse(wellFormed.c_str(), nullptr, TIXML_ENCODING_UTF8);

    const TiXmlElement* font = document.FirstChildElement("font");
    if (font == nullptr)
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::BadMarkup,
                                 ZelkorBased::errmBadFontTagFormat);
    PlainFontTag values;
    values.face = ViewOf(font->Attribute("face"));
    values.color = ViewOf(font->Attribute("color"));
    values.size = ViewOf(font->Attribute("size"));
    values.fontstyle = ViewOf(font->Attribute("fontstyle"));
    values.text = ViewOf(font->GetText());
    return ReadFontElement(values, face, text, color, flags);
}

} // namespace TavrinBased
