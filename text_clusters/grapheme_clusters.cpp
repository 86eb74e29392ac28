/*
 * Takes ICU's character breaks over UTF-8 text and drops those that fall inside an Indic conjunct.
 * ICU reports byte offsets while InsideConjunct wants code point indexes, so GraphemeStarts
 * decodes the text once and walks that list and the breaks forward together. InsideConjunct in
 * turn calls ConjunctPartOf for the code points before a break.
 */
#include "text_clusters/grapheme_clusters.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

namespace TextClusters {
namespace {

struct BreakIteratorClose {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
struct TextClose {
    void operator()(UText* text) const { utext_close(text); }
};

bool JoinsConjuncts(UChar32 code)
{
    UErrorCode status = U_ZERO_ERROR;
    switch (uscript_getScript(code, &status)) {
    case USCRIPT_BENGALI:
    case USCRIPT_DEVANAGARI:
    case USCRIPT_GUJARATI:
    case USCRIPT_ORIYA:
    case USCRIPT_TELUGU:
    case USCRIPT_MALAYALAM:
        return U_SUCCESS(status);
    default:
        return false;
    }
}

struct CodePoint {
    size_t offset;
    char32_t code;
};

std::vector<CodePoint> CodePoints(std::string_view text)
{
    std::vector<CodePoint> points;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 code = 0;
        U8_NEXT(bytes, at, length, code);
        // A byte of no well-formed sequence reads as a value that is no code point.
        points.push_back({static_cast<size_t>(start),
                          code < 0 ? char32_t{0xFFFFFFFF} : static_cast<char32_t>(code)});
    }
    return points;
}

} // namespace

ConjunctPart ConjunctPartOf(char32_t code)
{
    // Must precede the cast: CodePoints marks ill-formed bytes with 0xFFFFFFFF, which ends
    // InsideConjunct's backward walk as kNone.
    if (code > 0x10FFFF)
        return ConjunctPart::kNone;
    const auto value = static_cast<UChar32>(code);
    const int syllabic = u_getIntPropertyValue(value, UCHAR_INDIC_SYLLABIC_CATEGORY);
    // Tested before the cluster break property, since viramas are extending marks too. The Tamil
    // virama U+0BCD fails the script test and ends as kExtend below, so it links nothing.
    if ((syllabic == U_INSC_CONSONANT || syllabic == U_INSC_VIRAMA) && JoinsConjuncts(value))
        return syllabic == U_INSC_CONSONANT ? ConjunctPart::kConsonant : ConjunctPart::kLinker;
    const int cluster = u_getIntPropertyValue(value, UCHAR_GRAPHEME_CLUSTER_BREAK);
    if (cluster == U_GCB_EXTEND || cluster == U_GCB_ZWJ)
        return ConjunctPart::kExtend;
    return ConjunctPart::kNone;
}

std::vector<size_t> GraphemeStarts(std::string_view text)
{
    std::vector<size_t> starts;
    if (text.empty())
        return starts;
    const std::vector<CodePoint> points = CodePoints(text);
    // ICU calls do nothing once `status` holds a failure, so one check after all three is enough.
    UErrorCode status = U_ZERO_ERROR;
    // Reads the caller's bytes in place and makes the iterator count in UTF-8 bytes.
    std::unique_ptr<UText, TextClose> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    std::unique_ptr<UBreakIterator, BreakIteratorClose> breaks(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    if (U_SUCCESS(status))
        ubrk_setUText(breaks.get(), utext.get(), &status);
    if (U_FAILURE(status)) {
        // Without ICU's rules every code point starts a cluster.
        for (const CodePoint& point : points)
            starts.push_back(point.offset);
        return starts;
    }
    const auto codeAt = [&points](size_t i) { return points[i].code; };
    size_t point = 0;
    for (int32_t at = ubrk_first(breaks.get()); at != UBRK_DONE; at = ubrk_next(breaks.get())) {
        const auto offset = static_cast<size_t>(at);
        // ICU also reports the end of the text as a boundary, but no cluster starts there.
        if (offset >= text.size())
            break;
        // Breaks come in rising order, as do the points, so `point` never has to go back.
        while (point < points.size() && points[point].offset < offset)
            ++point;
        // For U+0915 U+094D U+0937, a break at byte 6 is point 2: the walk back meets the virama,
        // then a consonant, and the break is dropped. Without the virama the break at byte 3
        // stays.
        if (point >= points.size() || !InsideConjunct(point, points[point].code, codeAt))
            starts.push_back(offset);
    }
    return starts;
}

} // namespace TextClusters
