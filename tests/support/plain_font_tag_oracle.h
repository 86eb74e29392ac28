// The oracle of the plain font-tag reader: whenever it accepts a markup, TinyXML (white space
// kept, as the font-tag reader sets it) must read the same attributes and the same text.
#pragma once

#include "plain_font_tag.h"

#include <tinyxml.h>

#include <string>
#include <string_view>

namespace marquill_test {

// What TinyXML's attribute `name` of `element` is, as the plain reader would give it.
inline bool SameAttribute(const TiXmlElement& element, const char* name, std::string_view plain)
{
    const char* value = element.Attribute(name);
    if (value == nullptr)
        return plain.data() == nullptr;
    return plain.data() != nullptr && plain == value;
}

// True when `text` is well-formed UTF-8, which the font-tag reader makes of any markup before it
// reads it (and which the plain reader may therefore assume).
inline bool IsWellFormedUtf8(const std::string& text)
{
    const auto byte = [&](size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    for (size_t at = 0; at < text.size();) {
        const unsigned lead = byte(at);
        size_t length = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        else
            return false;
        for (size_t i = 1; i < length; ++i) {
            const unsigned next = byte(at + i);
            if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
                return false;
        }
        at += length;
    }
    return true;
}

// False only when the plain reader accepts `markup`, which is well-formed UTF-8, and TinyXML
// reads it otherwise.
inline bool PlainReaderAgreesWithTinyXml(const std::string& markup)
{
    if (!IsWellFormedUtf8(markup))
        return true;
    TavrinBased::PlainFontTag tag;
    if (!TavrinBased::ReadPlainFontTag(markup, tag))
        return true;
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document;
    document.Parse(markup.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* font = document.FirstChildElement("font");
    if (font == nullptr || document.Error())
        return false;
    const char* text = font->GetText();
    return text != nullptr && tag.text == text && font->FirstChild() == font->LastChild() &&
           SameAttribute(*font, "face", tag.face) && SameAttribute(*font, "color", tag.color) &&
           SameAttribute(*font, "size", tag.size) &&
           SameAttribute(*font, "fontstyle", tag.fontstyle);
}

} // namespace marquill_test
