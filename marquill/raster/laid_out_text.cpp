/*
 * Repairs the UTF-8 first, then scans for the first byte to change and copies only if there is
 * one. The result refers to the caller's text or to scratch, so both must outlive its use.
 */
#include "laid_out_text.h"

#include "sysutils/utf8_repair.h"

namespace TavrinBased {

namespace {

constexpr char kLineBreakStandIn = ' ';

} // namespace

size_t LineBreakAt(const std::string& text, size_t at)
{
    // Past the end reads as 0, which matches no case, so a sequence cut short there is no break.
    const auto byte = [&](size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    switch (byte(at)) {
    case '\r':
        return byte(at + 1) == '\n' ? 2 : 1;
    case '\n':
    case '\v':
    case '\f':
        return 1;
    case 0xC2:
        return byte(at + 1) == 0x85 ? 2 : 0;
    case 0xE2:
        return byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9) ? 3 : 0;
    default:
        return 0;
    }
}

const std::string& LaidOutText(const std::string& text, std::string& scratch, LineBreaks breaks)
{
    std::string repaired;
    const std::string& source = ZelkorBased::RepairUtf8(text, repaired);
    const auto changes = [&](size_t at) {
        return source[at] == '\0' ||
               (breaks == LineBreaks::AsBlanks && LineBreakAt(source, at) != 0);
    };
    size_t at = 0;
    while (at < source.size() && !changes(at))
        ++at;
    // When repair changed nothing the caller's string goes back uncopied; a repaired local must
    // move into scratch, or the reference would dangle.
    if (at == source.size())
        return &source == &text ? text : (scratch = std::move(repaired));
    scratch.assign(source, 0, at);
    while (at < source.size()) {
        // CR LF gives 2 here: one blank written, two bytes skipped.
        const size_t lineBreak = breaks == LineBreaks::AsBlanks ? LineBreakAt(source, at) : 0;
        if (lineBreak != 0) {
            scratch.push_back(kLineBreakStandIn);
            at += lineBreak;
        } else if (source[at] == '\0') {
            scratch.append(ZelkorBased::kUtf8Replacement);
            ++at;
        } else {
            scratch.push_back(source[at++]);
        }
    }
    return scratch;
}

} // namespace TavrinBased
