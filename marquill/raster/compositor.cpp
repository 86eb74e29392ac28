#include "compositor.h"

#include "render_limits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TavrinBased {

namespace {

// ---- Geometry

// Row `row` of an image whose rows lie `stride` bytes apart.
template <typename Pixel>
Pixel* RowOf(Pixel* pixels, ptrdiff_t stride, int row)
{
    using Byte = std::conditional_t<std::is_const_v<Pixel>, const unsigned char, unsigned char>;
    return reinterpret_cast<Pixel*>(reinterpret_cast<Byte*>(pixels) + row * stride);
}

// Where an image of `length` pixels placed at `offset` meets [0, limit): the first pixel of
// the meeting in both coordinates and how many pixels it has (0 when they do not meet).
struct Overlap {
    int target = 0;
    int source = 0;
    int count = 0;
};

[[gnu::always_inline]] inline Overlap OverlapOf(int offset, int length, int limit)
{
    // 64 bits, so that an offset near the end of int's range cannot overflow.
    const int64_t first = std::max<int64_t>(offset, 0);
    const int64_t last = std::min<int64_t>(int64_t{offset} + std::max(length, 0), limit);
    if (last <= first)
        return {};
    return {static_cast<int>(first), static_cast<int>(first - offset),
            static_cast<int>(last - first)};
}

// ---- pixman's 8-bit arithmetic, one channel or one pixel at a time

// a * b / 255 rounded as pixman rounds it (MUL_UN8); exact for b = 255 and b = 0.
constexpr uint32_t MulUn8(uint32_t a, uint32_t b)
{
    const uint32_t t = a * b + 0x80;
    return ((t >> 8) + t) >> 8;
}

constexpr uint32_t AlphaOf(uint32_t pixel)
{
    return pixel >> 24;
}

// Every channel of `pixel` times `m` (pixman's IN with a solid coverage).
constexpr uint32_t InPixel(uint32_t pixel, uint32_t m)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= MulUn8((pixel >> shift) & 0xFF, m) << shift;
    return result;
}

// `source` over `destination`: each channel s + d * (255 - alpha(s)) / 255, saturating.
constexpr uint32_t OverPixel(uint32_t source, uint32_t destination)
{
    const uint32_t inverse = 255 - AlphaOf(source);
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum =
            ((source >> shift) & 0xFF) + MulUn8((destination >> shift) & 0xFF, inverse);
        result |= std::min<uint32_t>(sum, 255) << shift;
    }
    return result;
}

// The four bytes at `bytes` as one word, the first in the low byte.
inline uint32_t Load4(const uint8_t* bytes)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// ---- The vector forms of the same arithmetic: two pixels per register, a channel per 16-bit
// lane (B, G, R, A, B, G, R, A), every lane 0..255.

#if defined(__SSE2__)

inline __m128i Load128(const void* at)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

inline void Store128(void* at, __m128i value)
{
    _mm_storeu_si128(static_cast<__m128i*>(at), value);
}

// MulUn8 on every lane. With t = a * b + 128 (at most 65153), (t * 257) >> 16 equals pixman's
// ((t >> 8) + t) >> 8: write t = 256 q + r; the first is q + ((256 (q + r) + r) >> 16), the
// second q + ((q + r) >> 8), and as r < 256 the carry into bit 16 is the same.
inline __m128i Mul16(__m128i a, __m128i b)
{
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x101));
}

// Each pixel's alpha in all four of its lanes.
inline __m128i AlphaLanes(__m128i pixels)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xFF), 0xFF);
}

// OverPixel on two pixels; lanes may reach 510, which the packing to bytes saturates at 255.
inline __m128i Over16(__m128i source, __m128i destination)
{
    const __m128i inverse = _mm_xor_si128(AlphaLanes(source), _mm_set1_epi16(0xFF));
    return _mm_add_epi16(source, Mul16(destination, inverse));
}

inline __m128i Widen(__m128i pixels, bool high)
{
    const __m128i zero = _mm_setzero_si128();
    return high ? _mm_unpackhi_epi8(pixels, zero) : _mm_unpacklo_epi8(pixels, zero);
}

inline bool AllZero(__m128i pixels)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(pixels, _mm_setzero_si128())) == 0xFFFF;
}

#endif

// ---- A solid colour through a row of coverage

struct SolidSource {
    explicit SolidSource(uint32_t colour) : word(colour), opaque(AlphaOf(colour) == 255)
    {
#if defined(__SSE2__)
        four = _mm_set1_epi32(static_cast<int>(colour));
        wide = Widen(four, false);
#endif
    }

    uint32_t word;
    bool opaque;
#if defined(__SSE2__)
    __m128i four; // the word in all four pixels
    __m128i wide; // the word in both pixels of the 16-bit lanes
#endif
};

#if defined(__SSE2__)

// Four pixels under `quads`, their four coverage bytes each repeated once per channel. Over a
// clear target (`clearTarget`) the result is the masked colour itself.
template <bool clearTarget>
inline void SolidOverFour(uint32_t* target, __m128i quads, const SolidSource& solid)
{
    const __m128i mLow = Widen(quads, false);
    const __m128i mHigh = Widen(quads, true);
    const __m128i inLow = Mul16(solid.wide, mLow);
    const __m128i inHigh = Mul16(solid.wide, mHigh);
    if constexpr (clearTarget) {
        Store128(target, _mm_packus_epi16(inLow, inHigh));
    } else if (solid.opaque) {
        // MUL(255, m) = m: the masked colour's alpha is the coverage itself, and 255 - m
        // weighs the target.
        const __m128i d = Load128(target);
        const __m128i ones = _mm_set1_epi16(0xFF);
        const __m128i low = _mm_add_epi16(inLow, Mul16(Widen(d, false), _mm_xor_si128(mLow, ones)));
        const __m128i high =
            _mm_add_epi16(inHigh, Mul16(Widen(d, true), _mm_xor_si128(mHigh, ones)));
        Store128(target, _mm_packus_epi16(low, high));
    } else {
        const __m128i d = Load128(target);
        Store128(target,
                 _mm_packus_epi16(Over16(inLow, Widen(d, false)), Over16(inHigh, Widen(d, true))));
    }
}

// Four pixels as SolidOverFour draws them, unless all four have coverage 0 (`clear` is 0xF).
template <bool clearTarget>
inline void SolidOverFourUnlessClear(uint32_t* target, __m128i quads, int clear,
                                     const SolidSource& solid)
{
    if (clear != 0xF)
        SolidOverFour<clearTarget>(target, quads, solid);
}

// Sixteen pixels under the sixteen coverage bytes `m`, four at a time; `clear` has a bit for
// each pixel of coverage 0.
template <bool clearTarget>
inline void SolidOverSixteen(uint32_t* target, __m128i m, int clear, const SolidSource& solid)
{
    const __m128i pairsLow = _mm_unpacklo_epi8(m, m);
    const __m128i pairsHigh = _mm_unpackhi_epi8(m, m);
    SolidOverFourUnlessClear<clearTarget>(target, _mm_unpacklo_epi16(pairsLow, pairsLow),
                                          clear & 0xF, solid);
    SolidOverFourUnlessClear<clearTarget>(target + 4, _mm_unpackhi_epi16(pairsLow, pairsLow),
                                          (clear >> 4) & 0xF, solid);
    SolidOverFourUnlessClear<clearTarget>(target + 8, _mm_unpacklo_epi16(pairsHigh, pairsHigh),
                                          (clear >> 8) & 0xF, solid);
    SolidOverFourUnlessClear<clearTarget>(target + 12, _mm_unpackhi_epi16(pairsHigh, pairsHigh),
                                          (clear >> 12) & 0xF, solid);
}

// Four pixels under the coverage bytes of `mask4` (the first pixel's in the low byte).
inline void SolidOverGroup(uint32_t* target, uint32_t mask4, const SolidSource& solid)
{
    __m128i m = _mm_cvtsi32_si128(static_cast<int>(mask4));
    m = _mm_unpacklo_epi8(m, m);
    m = _mm_unpacklo_epi16(m, m);
    if (AllZero(Load128(target)))
        SolidOverFour<true>(target, m, solid);
    else
        SolidOverFour<false>(target, m, solid);
}

#endif

// `count` pixels of `target` under as many coverage bytes of `mask`.
void SolidOverMaskRow(uint32_t* target, const uint8_t* mask, int count, const SolidSource& solid)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi8(-1);
    // Sixteen pixels at a time: a clear run is passed over after one comparison, a fully
    // covered run of an opaque colour is a plain store; otherwise the run's clear fours are
    // passed over and the others computed. Finer tests (a covered four, a clear target pixel)
    // cost more than they save: glyph edges and gaps are shorter than sixteen pixels, so their
    // branches cannot be foreseen. Whether the target is clear (OVER onto 0 is the masked
    // colour itself) is asked once of the sixteen, as the answer rarely changes along a row.
    for (; i + 16 <= count; i += 16) {
        const __m128i m = Load128(mask + i);
        const int clear = _mm_movemask_epi8(_mm_cmpeq_epi8(m, zero));
        if (clear == 0xFFFF)
            continue;
        if (solid.opaque && _mm_movemask_epi8(_mm_cmpeq_epi8(m, full)) == 0xFFFF) {
            for (int k = 0; k < 16; k += 4)
                Store128(target + i + k, solid.four);
            continue;
        }
        const __m128i any =
            _mm_or_si128(_mm_or_si128(Load128(target + i), Load128(target + i + 4)),
                         _mm_or_si128(Load128(target + i + 8), Load128(target + i + 12)));
        if (AllZero(any))
            SolidOverSixteen<true>(target + i, m, clear, solid);
        else
            SolidOverSixteen<false>(target + i, m, clear, solid);
    }
    for (; i + 4 <= count; i += 4) {
        const uint32_t m = Load4(mask + i);
        if (m == 0)
            continue;
        if (solid.opaque && m == 0xFFFFFFFF)
            Store128(target + i, solid.four);
        else
            SolidOverGroup(target + i, m, solid);
    }
#endif
    for (; i < count; ++i) {
        const uint32_t m = mask[i];
        if (m == 0)
            continue;
        target[i] =
            solid.opaque && m == 255 ? solid.word : OverPixel(InPixel(solid.word, m), target[i]);
    }
}

// ---- A colour image over a row

// `count` pixels of `source`, each first multiplied by `alpha`, over as many of `target`.
void ColourOverRow(uint32_t* target, const uint32_t* source, int count, uint32_t alpha)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i alphaWide = _mm_set1_epi16(static_cast<short>(alpha));
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        __m128i s = Load128(source + i);
        if (alpha != 255)
            s = _mm_packus_epi16(Mul16(Widen(s, false), alphaWide),
                                 Mul16(Widen(s, true), alphaWide));
        // Clear pixels leave the target as it is, opaque ones replace it.
        if (AllZero(s))
            continue;
        const __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(s, alphaBits), alphaBits);
        if (_mm_movemask_epi8(opaque) == 0xFFFF) {
            Store128(target + i, s);
            continue;
        }
        const __m128i d = Load128(target + i);
        Store128(target + i, _mm_packus_epi16(Over16(Widen(s, false), Widen(d, false)),
                                              Over16(Widen(s, true), Widen(d, true))));
    }
#endif
    for (; i < count; ++i) {
        const uint32_t s = alpha == 255 ? source[i] : InPixel(source[i], alpha);
        if (s != 0)
            target[i] = OverPixel(s, target[i]);
    }
}

// ---- Coverage of a rectangle

// The length of [pixel, pixel + 1) inside [low, high).
double CoveredLength(int pixel, double low, double high)
{
    return std::max(0.0, std::min(pixel + 1.0, high) - std::max(double(pixel), low));
}

uint8_t CoverageByte(double fraction)
{
    return static_cast<uint8_t>(std::clamp(fraction * 255.0 + 0.5, 0.0, 255.0));
}

// ---- Resampling

// A product of a scaled coordinate that lies this close to a whole number is that number: a
// 109-pixel image scaled by 48 / 109 ends at 48, not at 48 plus a rounding error, and so has
// no extra column of nothing.
constexpr double kWholeSlack = 1e-6;

double FloorOutward(double value)
{
    const double whole = std::round(value);
    return std::abs(value - whole) < kWholeSlack ? whole : std::floor(value);
}

double CeilOutward(double value)
{
    const double whole = std::round(value);
    return std::abs(value - whole) < kWholeSlack ? whole : std::ceil(value);
}

// How the source pixels of one axis make up each output pixel of that axis: output k is the
// sum of weight x source pixel over taps [begin[k], begin[k + 1]).
struct AxisTaps {
    struct Tap {
        int source;
        double weight;
    };
    std::vector<size_t> begin;
    std::vector<Tap> taps;
};

// An axis of `length` source pixels, the first at `origin` (pixels from the glyph origin),
// scaled by `scale` onto the output pixels [start, start + count) (from the glyph origin too).
AxisTaps TapsOfAxis(int origin, int length, double scale, int start, int count)
{
    AxisTaps axis;
    axis.begin.reserve(static_cast<size_t>(count) + 1);
    for (int k = 0; k < count; ++k) {
        axis.begin.push_back(axis.taps.size());
        const double low = double(start) + k;
        if (scale < 1) {
            // Box filter: source pixel u covers [(origin + u) scale, (origin + u + 1) scale)
            // and weighs the length of that inside the output pixel [low, low + 1). The range
            // of u is widened by one on each side against rounding; what lies outside weighs 0.
            // (Clamped as doubles: at a tiny scale the quotients pass int's range.)
            const int first = static_cast<int>(
                std::clamp(std::floor(low / scale - origin) - 1, 0.0, double(length)));
            const int last = static_cast<int>(
                std::clamp(std::ceil((low + 1) / scale - origin) + 1, 0.0, double(length)));
            for (int u = first; u < last; ++u) {
                const double weight = std::min((origin + u + 1.0) * scale, low + 1) -
                                      std::max((origin + u) * scale, low);
                if (weight > 0)
                    axis.taps.push_back({u, weight});
            }
        } else {
            // Bilinear: the output pixel's centre, in source pixels counted from the first
            // source pixel's centre, lies a fraction f past source pixel u0.
            const double position = (low + 0.5) / scale - origin - 0.5;
            const double below = std::floor(position);
            const double fraction = position - below;
            const int u0 = static_cast<int>(below);
            if (u0 >= 0 && u0 < length && fraction < 1)
                axis.taps.push_back({u0, 1 - fraction});
            if (u0 + 1 >= 0 && u0 + 1 < length && fraction > 0)
                axis.taps.push_back({u0 + 1, fraction});
        }
    }
    axis.begin.push_back(axis.taps.size());
    return axis;
}

// The four channels of a pixel, unrounded.
struct Channels {
    double value[4] = {0, 0, 0, 0};

    void Add(uint32_t pixel, double weight)
    {
        for (int c = 0; c < 4; ++c)
            value[c] += weight * double((pixel >> (8 * c)) & 0xFF);
    }
    void Add(const Channels& other, double weight)
    {
        for (int c = 0; c < 4; ++c)
            value[c] += weight * other.value[c];
    }
    // Rounded to nearest, each colour channel held to the alpha (channel 3).
    uint32_t Premultiplied() const
    {
        uint32_t bytes[4];
        for (int c = 0; c < 4; ++c)
            bytes[c] = static_cast<uint32_t>(std::clamp(std::floor(value[c] + 0.5), 0.0, 255.0));
        return std::min(bytes[0], bytes[3]) | std::min(bytes[1], bytes[3]) << 8 |
               std::min(bytes[2], bytes[3]) << 16 | bytes[3] << 24;
    }
};

// Whether `value` lies well within int, so that it and differences of such values convert.
bool FitsInt(double value)
{
    return std::isfinite(value) && std::abs(value) < 1e9;
}

// A large image's memory, fresh from the kernel, is asked to come in huge pages (2 MiB on
// x86-64), so that writing it takes a fault per 2 MiB rather than per 4 KiB. Small images and
// kernels without transparent huge pages keep the normal pages.
constexpr size_t kHugePage = size_t{2} << 20;
void AskForHugePages(void* memory, size_t bytes)
{
    const auto begin = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t first = (begin + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
    const uintptr_t last = (begin + bytes) & ~uintptr_t{kHugePage - 1};
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

#if defined(__SSE2__)

// The channels of one pixel (two doubles each in `low` and `high`, B, G, R, A), each rounded
// to nearest as floor(value + 0.5), in four 32-bit lanes. The values are not negative, so
// truncation is the floor; they stay far below 2^31.
inline __m128i RoundedChannels(__m128d low, __m128d high)
{
    const __m128d half = _mm_set1_pd(0.5);
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_add_pd(low, half)),
                              _mm_cvttpd_epi32(_mm_add_pd(high, half)));
}

// Two pixels of rounded channels as 16-bit lanes, each channel held to 255 and the colour
// channels to their pixel's alpha, as Channels::Premultiplied holds them.
inline __m128i HeldToAlpha(__m128i first, __m128i second)
{
    const __m128i lanes = _mm_min_epi16(_mm_packs_epi32(first, second), _mm_set1_epi16(255));
    return _mm_min_epi16(lanes, AlphaLanes(lanes));
}

// `weight` times the channels of `pixel` added to the sums `low` (B, G) and `high` (R, A), as
// Channels::Add adds them.
inline void AddWeighed(uint32_t pixel, double weight, __m128d& low, __m128d& high)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi16(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(pixel)), zero), zero);
    const __m128d w = _mm_set1_pd(weight);
    low = _mm_add_pd(low, _mm_mul_pd(w, _mm_cvtepi32_pd(words)));
    high = _mm_add_pd(high, _mm_mul_pd(w, _mm_cvtepi32_pd(_mm_srli_si128(words, 8))));
}

// The four pixels of the sixteen channel values at `values`, rounded and held.
inline __m128i RoundedFour(const double* values)
{
    const auto pixel = [values](int i) {
        return RoundedChannels(_mm_loadu_pd(values + 4 * i), _mm_loadu_pd(values + 4 * i + 2));
    };
    return _mm_packus_epi16(HeldToAlpha(pixel(0), pixel(1)), HeldToAlpha(pixel(2), pixel(3)));
}

// w0 a + w1 b for the four channels of pixel k of two resampled rows, rounded.
inline __m128i BlendedPixel(const double* a, const double* b, __m128d w0, __m128d w1)
{
    const __m128d low =
        _mm_add_pd(_mm_mul_pd(w0, _mm_loadu_pd(a)), _mm_mul_pd(w1, _mm_loadu_pd(b)));
    const __m128d high =
        _mm_add_pd(_mm_mul_pd(w0, _mm_loadu_pd(a + 2)), _mm_mul_pd(w1, _mm_loadu_pd(b + 2)));
    return RoundedChannels(low, high);
}

#endif

// A source row resampled across: four unrounded channels (B, G, R, A) for each output column,
// every one 0 outside the columns [first, last).
struct ResampledRow {
    int source = -1; // the source row held, -1 for none
    std::vector<double> values;
    size_t first = 0;
    size_t last = 0;
};

// Source row `v` resampled across by `across` into `row`: output column k is the sum, in the
// order of its taps, of each tap's weight times its source pixel, as Channels::Add adds.
void ResampleAcross(ColourView source, int v, const AxisTaps& across, ResampledRow& row)
{
    const size_t width = across.begin.size() - 1;
    row.source = v;
    row.values.resize(width * 4);
    row.first = width;
    row.last = 0;
    const uint32_t* from = RowOf(source.pixels, source.stride, v);
    for (size_t k = 0; k < width; ++k) {
        double* to = &row.values[k * 4];
        bool any = false;
#if defined(__SSE2__)
        __m128d low = _mm_setzero_pd();
        __m128d high = _mm_setzero_pd();
        for (size_t t = across.begin[k]; t < across.begin[k + 1]; ++t)
            AddWeighed(from[across.taps[t].source], across.taps[t].weight, low, high);
        _mm_storeu_pd(to, low);
        _mm_storeu_pd(to + 2, high);
        any = _mm_movemask_pd(_mm_cmpneq_pd(_mm_or_pd(low, high), _mm_setzero_pd())) != 0;
#else
        Channels channels;
        for (size_t t = across.begin[k]; t < across.begin[k + 1]; ++t)
            channels.Add(from[across.taps[t].source], across.taps[t].weight);
        for (int c = 0; c < 4; ++c) {
            to[c] = channels.value[c];
            any = any || channels.value[c] != 0;
        }
#endif
        if (any) {
            row.first = std::min(row.first, k);
            row.last = k + 1;
        }
    }
    if (row.last == 0)
        row.first = 0;
}

// The source rows of one scaling, resampled across as they are asked for. The two most
// recently asked for are kept, so rows asked for in order, each over a run of output rows,
// are resampled once each.
class ResampledRows {
public:
    ResampledRows(ColourView source, const AxisTaps& across) : source_(source), across_(across) {}

    // Source row `v` resampled; valid until the second call after this one that asks for
    // another row.
    const ResampledRow& Get(int v)
    {
        if (rows_[recent_].source != v) {
            recent_ ^= 1;
            if (rows_[recent_].source != v)
                ResampleAcross(source_, v, across_, rows_[recent_]);
        }
        return rows_[recent_];
    }

private:
    ColourView source_;
    const AxisTaps& across_;
    ResampledRow rows_[2];
    int recent_ = 0;
};

// The channels `value` (B, G, R, A) rounded and held as Channels::Premultiplied does.
uint32_t RoundedPixel(const double* value)
{
    Channels channels;
    std::copy(value, value + 4, channels.value);
    return channels.Premultiplied();
}

// One output row of two weighted source rows: each pixel w0 a + w1 b, rounded (the sum of
// Channels::Add, whose first term adds to 0 exactly). Columns where both rows are 0 stay 0.
void BlendTwoRows(const ResampledRow& a, double w0, const ResampledRow& b, double w1, uint32_t* out)
{
    const bool aClear = a.last == 0;
    const bool bClear = b.last == 0;
    if (aClear && bClear)
        return;
    const size_t first = aClear ? b.first : bClear ? a.first : std::min(a.first, b.first);
    const size_t last = std::max(a.last, b.last);
    const double* from0 = a.values.data();
    const double* from1 = b.values.data();
    size_t k = first;
#if defined(__SSE2__)
    const __m128d weight0 = _mm_set1_pd(w0);
    const __m128d weight1 = _mm_set1_pd(w1);
    for (; k + 4 <= last; k += 4) {
        const __m128i p01 =
            HeldToAlpha(BlendedPixel(from0 + k * 4, from1 + k * 4, weight0, weight1),
                        BlendedPixel(from0 + k * 4 + 4, from1 + k * 4 + 4, weight0, weight1));
        const __m128i p23 =
            HeldToAlpha(BlendedPixel(from0 + k * 4 + 8, from1 + k * 4 + 8, weight0, weight1),
                        BlendedPixel(from0 + k * 4 + 12, from1 + k * 4 + 12, weight0, weight1));
        Store128(out + k, _mm_packus_epi16(p01, p23));
    }
#endif
    for (; k < last; ++k) {
        double value[4];
        for (int c = 0; c < 4; ++c)
            value[c] = w0 * from0[k * 4 + c] + w1 * from1[k * 4 + c];
        out[k] = RoundedPixel(value);
    }
}

// One output row of `count` weighted source rows, added up in the order of their taps into
// `sum` (a buffer of the caller's, reused across rows) and rounded into `out`.
void AddUpRows(ResampledRows& rows, const AxisTaps::Tap* taps, size_t count, size_t width,
               std::vector<double>& sum, uint32_t* out)
{
    sum.assign(width * 4, 0.0);
    size_t first = width;
    size_t last = 0;
    for (size_t t = 0; t < count; ++t) {
        const ResampledRow& row = rows.Get(taps[t].source);
        for (size_t i = row.first * 4; i < row.last * 4; ++i)
            sum[i] += taps[t].weight * row.values[i];
        if (row.last != 0) {
            first = std::min(first, row.first);
            last = std::max(last, row.last);
        }
    }
    size_t k = first;
#if defined(__SSE2__)
    for (; k + 4 <= last; k += 4)
        Store128(out + k, RoundedFour(&sum[k * 4]));
#endif
    for (; k < last; ++k)
        out[k] = RoundedPixel(&sum[k * 4]);
}

} // namespace

void AddCoverage(MaskView mask, CoverageView glyph, int x, int y)
{
    const Overlap columns = OverlapOf(x, glyph.width, mask.width);
    const Overlap rows = OverlapOf(y, glyph.height, mask.height);
    if (columns.count == 0 || rows.count == 0)
        return;
    for (int row = 0; row < rows.count; ++row) {
        uint8_t* to = RowOf(mask.pixels, mask.stride, rows.target + row) + columns.target;
        const uint8_t* from = RowOf(glyph.pixels, glyph.stride, rows.source + row) + columns.source;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= columns.count; i += 16)
            Store128(to + i, _mm_adds_epu8(Load128(to + i), Load128(from + i)));
        // The rest of a glyph's row, which is mostly shorter than sixteen: eight and four at a
        // time before single bytes.
        if (i + 8 <= columns.count) {
            const __m128i sum =
                _mm_adds_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(to + i)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + i)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), sum);
            i += 8;
        }
        if (i + 4 <= columns.count) {
            const __m128i sum = _mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(Load4(to + i))),
                                              _mm_cvtsi32_si128(static_cast<int>(Load4(from + i))));
            const auto four = static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
            std::memcpy(to + i, &four, 4);
            i += 4;
        }
#endif
        for (; i < columns.count; ++i)
            to[i] = static_cast<uint8_t>(std::min(to[i] + from[i], 255));
    }
}

uint32_t PremultipliedSolid(double red, double green, double blue, double alpha)
{
    // Clamped to 0..1; NaN fails both comparisons and becomes 0.
    const auto unit = [](double c) { return c > 0 ? (c < 1 ? c : 1.0) : 0.0; };
    // cairo keeps each channel as a 16-bit value, d * 65535 + 0.5 truncated, and hands pixman
    // its top 8 bits.
    const auto eightBits = [](double c) {
        return uint32_t{static_cast<uint16_t>(c * 65535.0 + 0.5)} >> 8;
    };
    const double a = unit(alpha);
    return eightBits(a) << 24 | eightBits(unit(red) * a) << 16 | eightBits(unit(green) * a) << 8 |
           eightBits(unit(blue) * a);
}

void CompositeSolidOverMask(TargetView target, MaskView mask, int maskX, int maskY, uint32_t solid,
                            PixelBounds area)
{
    // The pixels of the area on the target and under the mask; the others keep their value.
    const int64_t left = std::max({int64_t{area.left}, int64_t{0}, int64_t{maskX}});
    const int64_t right = std::min(
        {int64_t{area.right}, int64_t{target.width}, int64_t{maskX} + std::max(mask.width, 0)});
    const int64_t top = std::max({int64_t{area.top}, int64_t{0}, int64_t{maskY}});
    const int64_t bottom = std::min(
        {int64_t{area.bottom}, int64_t{target.height}, int64_t{maskY} + std::max(mask.height, 0)});
    // A clear colour changes nothing: MUL(0, m) = 0 and MUL(d, 255) = d.
    if (right <= left || bottom <= top || solid == 0)
        return;
    const SolidSource source(solid);
    const int count = static_cast<int>(right - left);
    for (int64_t y = top; y < bottom; ++y) {
        uint32_t* to = RowOf(target.pixels, target.stride, static_cast<int>(y)) + left;
        const uint8_t* coverage =
            RowOf(mask.pixels, mask.stride, static_cast<int>(y - maskY)) + (left - maskX);
        SolidOverMaskRow(to, coverage, count, source);
    }
}

void SolidThroughCoverage(const uint8_t* coverage, size_t count, uint32_t solid, uint32_t* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = coverage[i] == 0 ? 0 : InPixel(solid, coverage[i]);
}

void CopyOnto(TargetView target, ColourView image, int x, int y)
{
    const Overlap columns = OverlapOf(x, image.width, target.width);
    const Overlap rows = OverlapOf(y, image.height, target.height);
    if (columns.count == 0 || rows.count == 0)
        return;
    for (int row = 0; row < rows.count; ++row)
        std::memcpy(RowOf(target.pixels, target.stride, rows.target + row) + columns.target,
                    RowOf(image.pixels, image.stride, rows.source + row) + columns.source,
                    static_cast<size_t>(columns.count) * sizeof(uint32_t));
}

void CompositeColourOver(TargetView target, ColourView image, int x, int y, uint8_t alpha)
{
    const Overlap columns = OverlapOf(x, image.width, target.width);
    const Overlap rows = OverlapOf(y, image.height, target.height);
    if (columns.count == 0 || rows.count == 0 || alpha == 0)
        return;
    for (int row = 0; row < rows.count; ++row)
        ColourOverRow(RowOf(target.pixels, target.stride, rows.target + row) + columns.target,
                      RowOf(image.pixels, image.stride, rows.source + row) + columns.source,
                      columns.count, alpha);
}

void CompositeSolidOverRect(TargetView target, double x0, double y0, double x1, double y1,
                            uint32_t solid)
{
    // No pixel of the target sees the rectangle beyond the target's edges, so the edges are
    // clamped first (which also keeps infinities out of the conversions below).
    x0 = std::max(x0, 0.0);
    y0 = std::max(y0, 0.0);
    x1 = std::min(x1, double(target.width));
    y1 = std::min(y1, double(target.height));
    // Written so that NaN edges fail too.
    if (!(x0 < x1) || !(y0 < y1) || solid == 0)
        return;
    const int left = static_cast<int>(std::floor(x0));
    const int right = static_cast<int>(std::ceil(x1));
    const int top = static_cast<int>(std::floor(y0));
    const int bottom = static_cast<int>(std::ceil(y1));
    const SolidSource source(solid);
    // Each row's coverage goes through a small buffer, a piece of the row at a time.
    constexpr int kPiece = 256;
    uint8_t coverage[kPiece];
    for (int y = top; y < bottom; ++y) {
        const double rowFraction = CoveredLength(y, y0, y1);
        uint32_t* row = RowOf(target.pixels, target.stride, y);
        for (int start = left; start < right; start += kPiece) {
            const int count = std::min(kPiece, right - start);
            for (int i = 0; i < count; ++i)
                coverage[i] = CoverageByte(rowFraction * CoveredLength(start + i, x0, x1));
            SolidOverMaskRow(row + start, coverage, count, source);
        }
    }
}

ColourImage ScaleColourImage(ColourView source, int sourceLeft, int sourceTop, double scale)
{
    if (source.pixels == nullptr || source.width <= 0 || source.height <= 0 ||
        !std::isfinite(scale) || scale <= 0)
        return {};
    // The scaled box, in pixels from the glyph origin with y downward: the source's top edge
    // lies at -sourceTop. Its edges go outward to whole pixels.
    const double left = FloorOutward(sourceLeft * scale);
    const double right = CeilOutward((double(sourceLeft) + source.width) * scale);
    const double top = FloorOutward(-double(sourceTop) * scale);
    const double bottom = CeilOutward((double(source.height) - sourceTop) * scale);
    if (!FitsInt(left) || !FitsInt(right) || !FitsInt(top) || !FitsInt(bottom) || right <= left ||
        bottom <= top || !FitsBitmapLimits(uint64_t(right - left), uint64_t(bottom - top)))
        return {};
    ColourImage image;
    image.width = static_cast<int>(right - left);
    image.height = static_cast<int>(bottom - top);
    image.left = static_cast<int>(left);
    image.top = -static_cast<int>(top);
    const AxisTaps across = TapsOfAxis(sourceLeft, source.width, scale, image.left, image.width);
    const AxisTaps down = TapsOfAxis(-sourceTop, source.height, scale, -image.top, image.height);

    // Each output row is made of the source rows its taps name, resampled across as they are
    // first asked for; the rows asked for only move down, so two kept rows serve them all.
    const size_t outWidth = static_cast<size_t>(image.width);
    // The image grows a row at a time, so that its memory is written once, while the row's
    // cleared pixels are still in the cache.
    image.pixels.reserve(outWidth * static_cast<size_t>(image.height));
    AskForHugePages(image.pixels.data(), image.pixels.capacity() * sizeof(uint32_t));
    ResampledRows rows(source, across);
    std::vector<double> sum;
    for (size_t j = 0; j < static_cast<size_t>(image.height); ++j) {
        const AxisTaps::Tap* taps = down.taps.data() + down.begin[j];
        const size_t count = down.begin[j + 1] - down.begin[j];
        image.pixels.resize((j + 1) * outWidth);
        uint32_t* out = image.pixels.data() + j * outWidth;
        if (count == 1 || count == 2) {
            // One tap is two with the second weighing 0: w x + 0 y is w x exactly.
            const ResampledRow& first = rows.Get(taps[0].source);
            const ResampledRow& second = count == 2 ? rows.Get(taps[1].source) : first;
            BlendTwoRows(first, taps[0].weight, second, count == 2 ? taps[1].weight : 0.0, out);
        } else if (count > 2) {
            AddUpRows(rows, taps, count, outWidth, sum, out);
        }
    }
    return image;
}

} // namespace TavrinBased
