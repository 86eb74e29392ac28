// Feeds arbitrary bytes to the font-tag reader: it must answer with values or its exception,
// never crash, hang or exhaust the stack.

#include "font_tag.h"
#include "zelkor_exception.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string markup(reinterpret_cast<const char*>(data), size);
    std::string face;
    std::string text;
    TavrinBased::color_t color{};
    unsigned int flags = 0;
    try {
        TavrinBased::ParseFontTag(markup, face, text, color, flags);
    } catch (CBaseException&) {
        // Rejected markup is an answer too.
    }
    return 0;
}
