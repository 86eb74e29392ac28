/*
 * Finds the byte offsets at which a UTF-8 text may be cut without splitting what a reader sees as
 * one letter. ICU's character break iterator proposes the boundaries, and each one is checked
 * against the code points around it and dropped when it would part two consonants joined by a
 * virama. The code points are decoded once, with their byte offsets, so that both walks speak of
 * the same positions.
 */
#include "titles/grapheme_clusters.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace marquill_host {
namespace {

struct BreakIteratorClose {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
struct TextClose {
    void operator()(UText* text) const { utext_close(text); }
};

// What a code point is to the conjunct rule.
enum class ConjunctPart { kNone, kConsonant, kLinker, kExtend };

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

// A consonant or a virama of the scripts that join conjuncts; an extending mark or a joiner of
// any script.
ConjunctPart PartOf(UChar32 code)
{
    const int syllabic = u_getIntPropertyValue(code, UCHAR_INDIC_SYLLABIC_CATEGORY);
    // Tested before the cluster property, since Unicode gives viramas the Extend value too: the
    // other way round they would come out as kExtend and nothing would ever count as linked. A
    // virama of a script not listed falls through to that test and links nothing.
    if ((syllabic == U_INSC_CONSONANT || syllabic == U_INSC_VIRAMA) && JoinsConjuncts(code))
        return syllabic == U_INSC_CONSONANT ? ConjunctPart::kConsonant : ConjunctPart::kLinker;
    const int cluster = u_getIntPropertyValue(code, UCHAR_GRAPHEME_CLUSTER_BREAK);
    if (cluster == U_GCB_EXTEND || cluster == U_GCB_ZWJ)
        return ConjunctPart::kExtend;
    return ConjunctPart::kNone;
}

struct CodePoint {
    size_t offset;
    UChar32 code;
};

std::vector<CodePoint> CodePoints(std::string_view text)
{
    std::vector<CodePoint> points;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 code = 0;
        // U8_NEXT moves `at` past the sequence it reads, which is why the offset is saved first;
        // an ill-formed sequence gives a negative code.
        U8_NEXT(bytes, at, length, code);
        points.push_back({static_cast<size_t>(start), code});
    }
    return points;
}

// True when the cluster boundary before `points[at]` falls inside a conjunct: a consonant
// follows, and before it come a consonant and then marks and viramas, one virama at least.
bool InsideConjunct(const std::vector<CodePoint>& points, size_t at)
{
    if (at == 0 || at >= points.size() || PartOf(points[at].code) != ConjunctPart::kConsonant)
        return false;
    bool linked = false;
    // Walks back to the nearest consonant only. For consonant, virama, consonant with `at` = 2,
    // the virama sets `linked` and the consonant at 0 returns true; two consonants side by side
    // return false. In a longer chain each boundary is tested against its own neighbour, so the
    // whole chain holds together.
    for (size_t i = at; i-- > 0;) {
        switch (PartOf(points[i].code)) {
        case ConjunctPart::kLinker:
            linked = true;
            break;
        case ConjunctPart::kExtend:
            break;
        case ConjunctPart::kConsonant:
            return linked;
        case ConjunctPart::kNone:
            return false;
        }
    }
    return false;
}

} // namespace

std::vector<size_t> GraphemeStarts(std::string_view text)
{
    std::vector<size_t> starts;
    if (text.empty())
        return starts;
    const std::vector<CodePoint> points = CodePoints(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, TextClose> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    std::unique_ptr<UBreakIterator, BreakIteratorClose> breaks(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    // ICU calls do nothing once `status` holds a failure, so the one check below covers opening
    // the text, opening the iterator and joining them.
    if (U_SUCCESS(status))
        ubrk_setUText(breaks.get(), utext.get(), &status);
    if (U_FAILURE(status)) {
        // Without ICU's rules every code point starts a cluster.
        for (const CodePoint& point : points)
            starts.push_back(point.offset);
        return starts;
    }
    size_t point = 0;
    for (int32_t at = ubrk_first(breaks.get()); at != UBRK_DONE; at = ubrk_next(breaks.get())) {
        const auto offset = static_cast<size_t>(at);
        // The iterator also reports the end of the text as a boundary, but no cluster starts
        // there.
        if (offset >= text.size())
            break;
        // Boundaries come in rising order, so `point` never has to go back and the walk stays
        // linear.
        while (point < points.size() && points[point].offset < offset)
            ++point;
        if (!InsideConjunct(points, point))
            starts.push_back(offset);
    }
    return starts;
}

} // namespace marquill_host
