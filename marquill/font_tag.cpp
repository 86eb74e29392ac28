#include "font_tag.h"

#include "error_messages.h"
#include "sysutils/string_utils.h"
#include "sysutils/utf8_repair.h"
#include "zelkor_exception.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace TavrinBased {

namespace {

constexpr color_t kOpaqueBlack = {0, 0, 0, 255};

bool startsName(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalpha(u) || c == '_' || c == ':' || u >= 0x80;
}

// The deepest element nesting of `markup`, counted without parsing: every "<name" opens a
// level, every "</" and "/>" closes one. It never counts less than the parser would see.
int nestingDepth(const std::string& markup)
{
    int depth = 0;
    int deepest = 0;
    for (size_t i = 0; i + 1 < markup.size(); ++i) {
        if (markup[i] == '<' && startsName(markup[i + 1])) {
            deepest = std::max(deepest, ++depth);
        } else if ((markup[i] == '<' && markup[i + 1] == '/') ||
                   (markup[i] == '/' && markup[i + 1] == '>')) {
            depth = std::max(0, depth - 1);
        }
    }
    return deepest;
}

// TinyXML keeps white-space condensing in one process-wide switch. Every parse wants it off;
// the lock makes the check and the rare write race-free when sources parse on many threads,
// and the parse itself only reads the switch.
void keepWhiteSpace()
{
    static std::mutex switchLock;
    std::lock_guard lock(switchLock);
    if (TiXmlBase::IsWhiteSpaceCondensed())
        TiXmlBase::SetCondenseWhiteSpace(false);
}

const char* attributeOrEmpty(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value != nullptr ? value : "";
}

} // namespace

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
    if (nestingDepth(markup) > kMaxMarkupDepth)
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::BadMarkup,
                                 std::string(ZelkorBased::errmBadFontTagFormat) + ": nested deeper than " +
                                     std::to_string(kMaxMarkupDepth) + " levels");

    keepWhiteSpace();
    TiXmlDocument document;
    // The markup is UTF-8 by definition, so character references such as &#x4E2D; decode to
    // their UTF-8 bytes. Parse errors are not examined: what was read up to them counts.
    // TinyXML reading UTF-8 steps over a whole sequence by its lead byte alone, so a sequence
    // cut short would carry it past the end of the text: it reads a repaired copy.
    std::string repaired;
    document.Parse(ZelkorBased::RepairUtf8(markup, repaired).c_str(), nullptr,
                   TIXML_ENCODING_UTF8);

    const TiXmlElement* font = document.FirstChildElement("font");
    if (font == nullptr)
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::BadMarkup, ZelkorBased::errmBadFontTagFormat);

    face = attributeOrEmpty(*font, "face");
    const char* colorValue = font->Attribute("color");
    color = colorValue != nullptr ? ReadFontColor(colorValue) : kOpaqueBlack;
    const char* content = font->GetText();
    text = content != nullptr ? content : "";
    const char* style = font->Attribute("fontstyle");
    flags = style != nullptr ? ReadFontStyle(style) : 0;
    const char* size = font->Attribute("size");
    return size != nullptr ? ReadFontSize(size) : 0;
}

} // namespace TavrinBased
