// The font-tag markup: one top-level `font` element whose attributes give the face, colour,
// size and style of the text it holds, e.g.
//   <font face="DejaVu Sans" color="#80FF0000" size="48" fontstyle="bold italic">Title</font>
// The markup is UTF-8 XML.
#pragma once

#include "markup_limits.h"
#include "text_style.h"

#include <cstddef>
#include <string>

namespace TavrinBased {

// Reads the first top-level "font" element of `markup` (bytes that are not well-formed UTF-8
// read as U+FFFD) into its outputs and returns its size
// attribute (0 when missing; the caller turns 0 into 12):
//   face   the "face" attribute, unchanged; empty when missing;
//   text   the element's first child when that is text, entities decoded, white space as
//          written; empty otherwise;
//   color  "#" optional, then a hexadecimal number: bits 16-23 red, 8-15 green, 0-7 blue, and
//          bits 24-31 alpha when exactly 8 characters follow the "#" (else alpha 255); opaque
//          black when missing or when no hexadecimal number begins the text;
//   flags  the "fontstyle" words "italic", "underline", "strikeline", "bold" (exact case).
// Throws 10021017 "Bad font tag" when there is no such element, or when the parser would nest
// elements deeper than kMaxMarkupDepth; 10021010 when it would read more than
// kMaxElementAttributes attributes on one element.
unsigned int ParseFontTag(const std::string& markup, std::string& face, std::string& text,
                          color_t& color, unsigned int& flags);

// Turns TinyXML's process-wide white-space condensing off, as every read of markup does first;
// a caller that shows a markup again without reading it calls this instead.
void KeepTinyXmlWhiteSpace();

// The colour of a "color" attribute value, by the rule above.
color_t ReadFontColor(const char* value);

// A "size" attribute value read by the C atoi rule (blanks, a sign, digits), saturated to the
// int range and passed on as unsigned, so a negative size arrives as a huge one.
unsigned int ReadFontSize(const char* value);

// The style flags of a "fontstyle" attribute value.
unsigned int ReadFontStyle(const std::string& value);

} // namespace TavrinBased
