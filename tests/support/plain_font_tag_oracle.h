// The oracle of the plain font-tag reader: whenever it accepts a markup, TinyXML (white space
// kept, as the font-tag reader sets it) must read the same attributes and the same text.
#pragma once

#include "plain_font_tag.h"
#include "sysutils/utf8_repair.h"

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

// False only when the plain reader accepts `markup`, which is well-formed UTF-8, and TinyXML
// reads it otherwise.
inline bool PlainReaderAgreesWithTinyXml(const std::string& markup)
{
    // The font-tag reader repairs ill-formed UTF-8 before either reader sees it.
    if (!ZelkorBased::IsWellFormedUtf8(markup))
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
