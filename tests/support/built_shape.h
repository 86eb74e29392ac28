// The shape of the document TinyXML built: its deepest element nesting (how deep the parser
// recursed) and the most attributes on one element, found without recursion.
#pragma once

#include "markup_shape.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace marquill_test {

inline TavrinBased::MarkupShape BuiltShape(const TiXmlDocument& document)
{
    TavrinBased::MarkupShape shape;
    std::vector<std::pair<const TiXmlNode*, int>> pending;
    for (const TiXmlNode* child = document.FirstChild(); child != nullptr;
         child = child->NextSibling())
        pending.emplace_back(child, 1);
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        const TiXmlElement* element = node->ToElement();
        if (element == nullptr)
            continue;
        shape.depth = std::max(shape.depth, depth);
        size_t attributes = 0;
        for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
            ++attributes;
        shape.attributes = std::max(shape.attributes, attributes);
        for (const TiXmlNode* child = element->FirstChild(); child != nullptr;
             child = child->NextSibling())
            pending.emplace_back(child, depth + 1);
    }
    return shape;
}

// The shape TinyXML builds from `markup` (well-formed UTF-8), white space kept as the font-tag
// reader keeps it.
inline TavrinBased::MarkupShape ParsedShape(const std::string& markup)
{
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document;
    document.Parse(markup.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return BuiltShape(document);
}

} // namespace marquill_test
