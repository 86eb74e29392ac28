// Whatever markup the plain font-tag reader takes, TinyXML must read the same attributes and
// text from it.

#include "plain_font_tag_oracle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string markup(reinterpret_cast<const char*>(data), size);
    if (!marquill_test::PlainReaderAgreesWithTinyXml(markup))
        std::abort();
    return 0;
}
