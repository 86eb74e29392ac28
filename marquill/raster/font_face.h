// One font file's face as this thread's engine holds it: the file's bytes read into memory (so
// that nothing done to the file afterwards reaches the face), FreeType's face and HarfBuzz's
// face over those bytes, HarfBuzz's font per size, the metrics at a size, and the glyph images
// drawn from it. The bytes of one file are shared read-only by every thread's faces of it.
#pragma once

#include "font_choice.h"
#include "text_handles.h"

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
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
    // FreeType refused to draw the glyph for its size (its bitmap would pass what the
    // rasteriser can address): the image is empty, and a picture holding it is beyond the limits.
    bool beyondRenderer = false;

    bool IsColour() const { return !colour.empty(); }
    size_t Bytes() const
    {
        return sizeof(*this) + coverage.capacity() +
               (colour.capacity() + tinted.capacity()) * sizeof(uint32_t);
    }
};

// What is known of a glyph's pixels before it is drawn.
enum class GlyphFate {
    // It draws, within `box`.
    Drawn,
    // It draws nothing: FreeType cannot load it (a damaged outline) or it has no pixels.
    LeftOut,
    // FreeType refuses to draw it for its size: no picture holds it.
    BeyondRenderer,
};

// A glyph's fate and, when it is drawn, the box its pixels lie within: from the glyph's origin
// (y downward), each edge moved out to a whole pixel.
struct GlyphBounds {
    GlyphFate fate = GlyphFate::LeftOut;
    PixelBox box;
    // Whether the ink reaches to within OutlineInkShortfall of each edge of the box, as an
    // antialiased outline's does; a one-bit outline's may drop whole strokes, and a strike's
    // bitmap may keep clear margins of any width.
    bool edgesInked = false;
};

// How far inside an outline's exact bounds its ink drawn at `pixelSize` pixels may stop, in
// pixels, when it is antialiased: one for antialiasing and rounding, and a quarter of the em for
// contours that draw little or nothing beyond the ink (DejaVu Sans's marks carry such contours up
// to a tenth of the em past their ink).
constexpr long OutlineInkShortfall(unsigned pixelSize)
{
    return 1 + static_cast<long>(pixelSize / 4);
}

// What tells one state of a font file from another without reading it: the file (device and
// inode), its size, and the times of its last write and of its last change of any kind (which no
// program can set back).
struct FontFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    friend bool operator==(const FontFileIdentity& a, const FontFileIdentity& b);
};

// The identity of the regular file at `file` now; none when nothing, or something other than a
// regular file (a folder), stands there.
std::optional<FontFileIdentity> IdentityOf(const std::string& file);

// The whole content of one font file as it was read, and the identity it had when it was read.
// Shared read-only, so any number of threads read it at once.
struct FontFileBytes {
    std::vector<char> bytes;
    FontFileIdentity identity;
};

// The bytes of `file` as it is now: the ones another face already holds when the file still has
// the identity they were read with, else read afresh. Null when it is no regular file, cannot be
// read, or is longer than kMaxFontFileBytes (render_limits.h), of which no more is read. A lock
// is held while the table of shared files is looked at, never while a file is read.
std::shared_ptr<const FontFileBytes> SharedFontFile(const std::string& file);

class FontFace {
public:
    // The face `index` of `file`, opened in `library` over the file's bytes as they are now
    // (SharedFontFile); null when the file cannot be read as a font.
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
    // empty) when FreeType cannot draw it for a damaged outline. One FreeType refuses to draw
    // for its size gives true and an empty image marked beyondRenderer.
    bool DrawGlyph(unsigned glyph, unsigned pixelSize, const RenderSettings& settings,
                   GlyphImage& image);

    // What DrawGlyph would give for the same glyph, size and settings, found without drawing:
    // the glyph is loaded as DrawGlyph loads it and its box read from its outline (the control
    // box, or with `exact` the outline's exact bounds, which take longer) or, for a bitmap
    // strike, from the strike's metrics scaled to the size. The ink of the image DrawGlyph makes
    // lies within the box; for an outline the box is the image's own (the antialiased one's
    // exactly) and its ink reaches to within OutlineInkShortfall of each of its exact bounds'
    // edges.
    GlyphBounds BoundsOfGlyph(unsigned glyph, unsigned pixelSize, const RenderSettings& settings,
                              bool exact);

    // Whether the face draws colour glyphs (a colour bitmap font).
    bool IsColour() const { return colour_; }

    // Whether the face's own character map has `character`.
    bool HasCharacter(char32_t character) const;

    // The identity the file had when its bytes were read.
    const FontFileIdentity& FileIdentity() const { return file_->identity; }

    // The number its engine gave it, which tells its glyphs apart from other faces'.
    uint64_t Number() const { return number_; }
    void SetNumber(uint64_t number) { number_ = number; }

    // Bytes the face keeps, roughly: the file's bytes in full (though other threads' faces of
    // the same file may share them) and FreeType's and HarfBuzz's own.
    size_t Bytes() const { return bytes_; }

private:
    FontFace() = default;
    bool SetFreeTypeSize(unsigned pixelSize);
    // Loads `glyph` into the face's slot as DrawGlyph draws it, with `extraFlags` added;
    // FreeType's error.
    FT_Error LoadGlyph(unsigned glyph, const RenderSettings& settings, FT_Int32 extraFlags);

    // Declared first, so that it goes last: the faces below read from it.
    std::shared_ptr<const FontFileBytes> file_;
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
