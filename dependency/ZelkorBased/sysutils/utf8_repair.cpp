/*
 * Classifies, decodes and repairs UTF-8 without keeping state. One strict length test decides what
 * counts as a sequence, and the decoder, the whole-text check and the repair all step by its
 * answer, so they agree on every byte. The repair runs the check first and copies only when that
 * fails.
 */
#include "sysutils/utf8_repair.h"

#include <cstdint>
#include <cstring>

namespace ZelkorBased {

size_t Utf8SequenceLength(std::string_view text, size_t at)
{
    // Reads past the end give 0, which lies in no continuation range, so a sequence cut short
    // fails without a separate bounds test.
    const auto byte = [&](size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const auto continues = [&](size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    // The second byte's range rules out the overlong forms (E0 80-9F, F0 80-8F), the
    // surrogates (ED A0-BF) and code points above U+10FFFF (F4 90-BF).
    const unsigned lead = byte(at);
    // An `at` past the end would also land here, as a 0 of length 1; hence the caller's bound on
    // it.
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return continues(at + 1, low, high) && continues(at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(at + 1, low, high) && continues(at + 2) && continues(at + 3) ? 4 : 0;
    }
    return 0;
}

Utf8Character DecodeUtf8(std::string_view text, size_t at)
{
    const size_t length = Utf8SequenceLength(text, at);
    if (length == 0)
        return Utf8Character{0xFFFD, 0};
    // The lead byte's payload bits, then six bits from each continuation byte.
    constexpr unsigned kPayload[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // For E2 82 AC: 0x2, then 0x82, then 0x20AC.
    char32_t value = static_cast<unsigned char>(text[at]) & kPayload[length];
    for (size_t i = 1; i < length; ++i)
        value = value << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
    return Utf8Character{value, length};
}

bool IsWellFormedUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        // ASCII, eight bytes at a time: no byte with its top bit set.
        uint64_t eight = 0;
        if (at + 8 <= text.size() &&
            (std::memcpy(&eight, text.data() + at, 8), (eight & 0x8080808080808080ull) == 0)) {
            at += 8;
            continue;
        }
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

const std::string& RepairUtf8(const std::string& text, std::string& repaired)
{
    if (IsWellFormedUtf8(text))
        return text;
    // `repaired` must not be `text` itself, as this would empty the source.
    repaired.clear();
    repaired.reserve(text.size() + 8);
    size_t copied = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length != 0) {
            at += length;
            continue;
        }
        // Flushes the good bytes pending since `copied`, then skips one bad byte: "a\xFFb" appends
        // "a" and U+FFFD here, and "b" after the loop.
        repaired.append(text, copied, at - copied).append(kUtf8Replacement);
        copied = ++at;
    }
    return repaired.append(text, copied, std::string::npos);
}

} // namespace ZelkorBased
