/*
 * Turns UTF-8 into UTF-16 for ICU's bidi engine, then spreads the level ICU gives each unit back
 * over the bytes that unit came from. The level vector is filled with a fallback before ICU is
 * asked, so each early return already hands back one level per byte. The two functions share no
 * state: one works on text, the other only on levels the caller passes in.
 */
#include "text_clusters/bidi_levels.h"

#include <unicode/ubidi.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace TextClusters {
namespace {

struct BidiClose {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

} // namespace

BidiLevels ResolveBidiLevels(std::string_view text, ParagraphDirection direction)
{
    BidiLevels resolved;
    const bool rightToLeft = direction == ParagraphDirection::kRightToLeft;
    resolved.paragraph = rightToLeft ? 1 : 0;
    resolved.levels.assign(text.size(), resolved.paragraph);
    // ASCII has no right-to-left letters, so level 0 stands. In a right-to-left paragraph Latin
    // letters rise to level 2, which ICU must work out.
    if (text.empty() || (IsAscii(text) && !rightToLeft))
        return resolved;
    // The text in UTF-16, and the byte each unit's character starts at.
    std::vector<UChar> units;
    // Parallel to `units`: U+1F3AC at byte 3 adds two units, both with start 3 and length 4.
    std::vector<size_t> byteOf;
    std::vector<size_t> bytesOf; // the character's length in bytes, per unit
    units.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 code = 0;
        // Moves `at` past the sequence even when it is ill-formed and `code` turns negative, so
        // `at - start` still covers its bytes.
        U8_NEXT(bytes, at, length, code);
        if (code < 0)
            code = 0xFFFD;
        const size_t count = U16_LENGTH(code);
        if (count == 1) {
            units.push_back(static_cast<UChar>(code));
        } else {
            units.push_back(U16_LEAD(code));
            units.push_back(U16_TRAIL(code));
        }
        for (size_t i = 0; i < count; ++i) {
            byteOf.push_back(static_cast<size_t>(start));
            bytesOf.push_back(static_cast<size_t>(at - start));
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, BidiClose> bidi(ubidi_open());
    if (!bidi)
        return resolved;
    const UBiDiLevel level = direction == ParagraphDirection::kFirstStrong ? UBIDI_DEFAULT_LTR
                             : rightToLeft                                 ? 1
                                                                           : 0;
    // ICU keeps a pointer to `units`, not a copy, and `levels` belongs to `bidi`, so both must
    // outlive the loop below.
    ubidi_setPara(bidi.get(), units.data(), static_cast<int32_t>(units.size()), level, nullptr,
                  &status);
    const UBiDiLevel* levels = U_SUCCESS(status) ? ubidi_getLevels(bidi.get(), &status) : nullptr;
    if (levels == nullptr || U_FAILURE(status))
        return resolved;
    resolved.paragraph = ubidi_getParaLevel(bidi.get()) & 1;
    for (size_t i = 0; i < units.size(); ++i) {
        for (size_t b = 0; b < bytesOf[i]; ++b)
            resolved.levels[byteOf[i] + b] = levels[i];
    }
    return resolved;
}

std::vector<size_t> VisualOrder(const std::vector<uint8_t>& levels)
{
    std::vector<size_t> order(levels.size());
    if (levels.empty())
        return order;
    std::vector<UBiDiLevel> given(levels.begin(), levels.end());
    std::vector<int32_t> map(levels.size());
    // Fills `map` with the logical index at each visual position: levels 0, 1, 1, 0 give 0, 2, 1,
    // 3.
    ubidi_reorderVisual(given.data(), static_cast<int32_t>(given.size()), map.data());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<size_t>(map[i]);
    return order;
}

} // namespace TextClusters
