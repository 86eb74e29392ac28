// The shape of a markup as TinyXML will parse it, measured before it is parsed: how deep its
// elements nest (TinyXML's parser recurses once per level, on the caller's stack) and how many
// attributes one element carries (TinyXML looks each new attribute up among the element's
// earlier ones, so an element's attributes cost the square of their number).
#pragma once

#include <cstddef>

namespace TavrinBased {

struct MarkupShape {
    int depth = 0;         // the deepest element nesting; 0 when there is no element
    size_t attributes = 0; // the most attributes read on one element
};

// Walks `markup` (NUL-terminated UTF-8, in which every multi-byte sequence is well-formed) step
// by step as TiXmlDocument::Parse reads it in UTF-8 mode: TinyXML's own Identify decides where
// an element, a comment, CDATA, a declaration, text or an unknown tag starts, and TinyXML's own
// readers step over everything that is not an element, so text, comments, CDATA, declarations
// and attribute values hold any bytes without being counted as elements. The walk stops where
// the parser stops (at the first error), or as soon as the depth passes `depthLimit` or an
// element's attributes pass `attributeLimit`; the figures are then those reached so far, so a
// result within both limits is exactly what the parser will build. It keeps no stack of its
// own beyond the end tags of the open elements, and its time is linear in the markup's length.
MarkupShape MeasureMarkup(const char* markup, int depthLimit, size_t attributeLimit);

} // namespace TavrinBased
