#include "font_tag.h"

#include "error_messages.h"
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

// The values of the font element, whichever reader found them; null where one is missing.
struct FontElement {
    const char* face = nullptr;
    const char* color = nullptr;
    const char* size = nullptr;
    const char* fontstyle = nullptr;
    const char* text = nullptr;
};

// Null-terminated copies of a plain tag's values, for the readers of attribute values.
class PlainValues {
public:
    explicit PlainValues(const PlainFontTag& tag)
        : face_(tag.face), color_(tag.color), size_(tag.size), fontstyle_(tag.fontstyle),
          text_(tag.text)
    {
        const auto pointer = [](std::string_view view, const std::string& copy) {
            return view.data() != nullptr ? copy.c_str() : nullptr;
        };
        element_ = {pointer(tag.face, face_), pointer(tag.color, color_),
                    pointer(tag.size, size_), pointer(tag.fontstyle, fontstyle_), text_.c_str()};
    }
    const FontElement& element() const { return element_; }

private:
    std::string face_, color_, size_, fontstyle_, text_;
    FontElement element_;
};

unsigned int readFontElement(const FontElement& font, std::string& face, std::string& text,
                             color_t& color, unsigned int& flags)
{
    face = font.face != nullptr ? font.face : "";
    color = font.color != nullptr ? ReadFontColor(font.color) : kOpaqueBlack;
    text = font.text != nullptr ? font.text : "";
    flags = font.fontstyle != nullptr ? ReadFontStyle(font.fontstyle) : 0;
    return font.size != nullptr ? ReadFontSize(font.size) : 0;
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
        return readFontElement(PlainValues(plain).element(), face, text, color, flags);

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
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::InvalidArgument,
                                 "An element of more than " +
                                     std::to_string(kMaxElementAttributes) +
                                     " attributes is beyond the limit");

    TiXmlDocument document;
    // The markup is UTF-8 by definition, so character references such as &#x4E2D; decode to
    // their UTF-8 bytes. Parse errors are not examined: what was read up to them counts.
    document.Parse(wellFormed.c_str(), nullptr, TIXML_ENCODING_UTF8);

    const TiXmlElement* font = document.FirstChildElement("font");
    if (font == nullptr)
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::BadMarkup, ZelkorBased::errmBadFontTagFormat);
    return readFontElement({font->Attribute("face"), font->Attribute("color"),
                            font->Attribute("size"), font->Attribute("fontstyle"),
                            font->GetText()},
                           face, text, color, flags);
}

} // namespace TavrinBased
