// The common markup read without building a document: `<font a="v" b='w'>text</font>` and
// nothing else, in a form where TinyXML is known to read exactly the same attributes and text.
// Anything outside that form is left to TinyXML.
#pragma once

#include <string_view>

namespace TavrinBased {

// The values of a font element; the font-tag reader also carries TinyXML's findings in it.
struct PlainFontTag {
    // An attribute's value as written, or nothing (a null data pointer) when it is missing.
    std::string_view face, color, size, fontstyle;
    // The element's text as written; from ReadPlainFontTag never empty, never only white space.
    std::string_view text;
};

// Reads `markup` into `tag` when it has the plain form; false (and `tag` unspecified) when it
// has not. The plain form: "<font", then attributes, each one or more blanks, a name of ASCII
// letters and digits starting with a letter, "=", and a value in double or single quotes without
// '&' or '<'; optional blanks and ">"; text without '<' or '&' that holds something besides
// white space; "</font>" as the last bytes. No byte of the markup is NUL or CR (TinyXML turns CR
// into LF), no attribute is given twice, and the text holds none of the byte-order-mark-like
// sequences that TinyXML skips as white space (EF BB BF, EF BF BE, EF BF BF). The markup must
// already be well-formed UTF-8.
bool ReadPlainFontTag(std::string_view markup, PlainFontTag& tag);

} // namespace TavrinBased
