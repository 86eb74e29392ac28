// One font file's face as this thread's engine holds it: the file mapped once (HarfBuzz's blob,
// which FreeType reads from too), FreeType's face over those bytes, HarfBuzz's face and a font
// per size, the metrics at a size, and the glyph images drawn from it.
#pragma once

#include "font_choice.h"
#include "text_handles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TavrinBased {

// Lengths in the layout's units: 1/1024 pixel.
inline constexpr int32_t kUnitsPerPixel = 1024;

// A font's vertical metrics at one size, in layout units; positions are above the baseline
// (negative: below).
struct FontMetrics {
    int32_t ascent = 0;
    int32_t descent = 0; // downward, positive
    int32_t underlinePosition = 0;
    int32_t underlineThickness = 0;
    int32_t strikePosition = 0;
    int32_t strikeThickness = 0;
};

// A box of whole pixels, right and bottom exclusive.
struct PixelBox {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    // The smallest box holding both; an empty box adds nothing.
    void Add(const PixelBox& other);
    PixelBox Moved(long dx, long dy) const
    {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
};

// A glyph drawn at one size: grey coverage (one byte a pixel) or, for colour glyphs,
// premultiplied 32-bit pixels, with its top-left pixel at (left, top) from the glyph's origin
// (y downward), and the box of its pixels that are not clear, in the same coordinates.
struct GlyphImage {
    std::vector<uint8_t> coverage;
    std::vector<uint32_t> colour;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    PixelBox ink;
    // A grey glyph in one colour, as laid over a clear picture; empty until asked for.
    std::vector<uint32_t> tinted;
    uint32_t tintedWith = 0;

    bool IsColour() const { return !colour.empty(); }
    size_t Bytes() const
    {
        return sizeof(*this) + coverage.capacity() +
               (colour.capacity() + tinted.capacity()) * sizeof(uint32_t);
    }
};

class FontFace {
public:
    // The face `index` of `file`, opened in `library`; null when the file cannot be read as a
    // font.
    static std::unique_ptr<FontFace> Open(FT_Library library, const std::string& file, int index);
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();

    // HarfBuzz's font for this face at `pixelSize` pixels (its em), scaled to layout units.
    // Valid until the next call with another size.
    hb_font_t* HbFontAt(unsigned pixelSize);

    // The metrics at `pixelSize` pixels.
    FontMetrics MetricsAt(unsigned pixelSize);

    // The glyph `glyph` drawn at `pixelSize` pixels with `settings`; false (and `image`
    // empty) when FreeType cannot draw it.
    bool DrawGlyph(unsigned glyph, unsigned pixelSize, const RenderSettings& settings,
                   GlyphImage& image);

    // Whether the face draws colour glyphs (a colour bitmap font).
    bool IsColour() const { return colour_; }

    // The number its engine gave it, which tells its glyphs apart from other faces'.
    uint64_t Number() const { return number_; }
    void SetNumber(uint64_t number) { number_ = number; }

    // Bytes the face keeps of its own, roughly (the mapped file is shared through the page
    // cache and not counted).
    size_t Bytes() const { return bytes_; }

private:
    FontFace() = default;
    bool SetFreeTypeSize(unsigned pixelSize);

    HbBlobPtr blob_;
    HbFacePtr hbFace_;
    FtFacePtr ftFace_;
    HbFontPtr hbFont_;
    unsigned hbFontSize_ = 0;
    unsigned ftSize_ = 0;
    double bitmapScale_ = 1; // for a face of fixed bitmap sizes: the size asked / the strike's
    bool colour_ = false;
    size_t bytes_ = 0;
    uint64_t number_ = 0;
};

} // namespace TavrinBased
