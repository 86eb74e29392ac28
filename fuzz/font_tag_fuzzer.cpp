// Feeds arbitrary bytes to the font-tag reader. The oracle: the measured shape of the markup is
// exactly the shape of the document TinyXML builds from it (the deepest element nesting, which
// is how deep the parser recursed, and the most attributes on one element), so the nesting
// limit is a true bound; and the reader itself, on a thread with a small stack, answers with
// values or its exception, never a crash. One such thread reads every input in turn: starting
// a thread costs more than reading a short input.

#include "built_shape.h"
#include "font_tag.h"
#include "markup_shape.h"
#include "small_stack.h"
#include "sysutils/utf8_repair.h"
#include "zelkor_exception.h"

#include <tinyxml.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string markup(reinterpret_cast<const char*>(data), size);

    // The reader keeps white space; the parse below must read the bytes as the reader does.
    TiXmlBase::SetCondenseWhiteSpace(false);
    std::string repaired;
    const char* wellFormed = ZelkorBased::RepairUtf8(markup, repaired).c_str();
    const TavrinBased::MarkupShape measured =
        TavrinBased::MeasureMarkup(wellFormed, INT_MAX, SIZE_MAX);
    TiXmlDocument document;
    document.Parse(wellFormed, nullptr, TIXML_ENCODING_UTF8);
    const TavrinBased::MarkupShape built = marquill_test::BuiltShape(document);
    if (built.depth != measured.depth || built.attributes != measured.attributes)
        __builtin_trap();

    static marquill_test::SmallStackThread reader;
    const bool ran = reader.Run([&] {
        std::string face;
        std::string text;
        TavrinBased::color_t color{};
        unsigned int flags = 0;
        try {
            TavrinBased::ParseFontTag(markup, face, text, color, flags);
        } catch (CBaseException&) {
            // Rejected markup is an answer too.
        }
    });
    if (!ran)
        __builtin_trap(); // no thread: the reader would go untested
    return 0;
}
