#include "paragraph_split.h"

namespace TavrinBased {

namespace {

// The length in bytes of the separator that starts at `at`, or 0.
size_t SeparatorAt(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    switch (byte(at)) {
    case '\n':
        return 1;
    case '\r':
        return byte(at + 1) == '\n' ? 2 : 1;
    case 0xE2: // U+2028 is E2 80 A8, U+2029 is E2 80 A9
        return byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9) ? 3 : 0;
    default:
        return 0;
    }
}

} // namespace

std::vector<Paragraph> SplitParagraphs(std::string_view text)
{
    std::vector<Paragraph> paragraphs;
    size_t begin = 0;
    size_t at = 0;
    while (begin < text.size()) {
        const size_t separator = at < text.size() ? SeparatorAt(text, at) : 0;
        if (at >= text.size()) {
            paragraphs.push_back({begin, text.size(), text.size()});
            break;
        }
        if (separator == 0) {
            ++at;
            continue;
        }
        paragraphs.push_back({begin, at, at + separator});
        begin = at = at + separator;
    }
    return paragraphs;
}

} // namespace TavrinBased
