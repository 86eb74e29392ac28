// Every limit of the text a markup holds and of the picture drawn from it, and the rule for
// keeping pixel memory; the markup's own limits are the font-tag reader's (markup_limits.h). No
// real title comes near the limits; they keep one markup from taking the host's time or memory
// or passing what the frame and the drawing surface can describe. Sizes are checked in 64-bit
// arithmetic before they are narrowed.
#pragma once

#include "text_style.h"

#include <cstdint>

namespace TavrinBased {

// A font size in pixels beyond which not even a single blank fits the byte budget.
inline constexpr uint32_t kMaxFontSize = 10000;
// Whether a rasteriser lays text out at `fontSize` at all: above kMaxFontSize it refuses
// before measuring anything.
constexpr bool FontSizeWithinLimit(uint64_t fontSize)
{
    return fontSize <= kMaxFontSize;
}

// The size in pixels a rasteriser lays text out at when `fontSize` is asked for: 0 stands for
// kDefaultFontSize (12), any other size is itself.
constexpr unsigned LaidOutFontSize(unsigned fontSize)
{
    return fontSize == 0 ? kDefaultFontSize : fontSize;
}

// Bytes of text in one markup.
inline constexpr uint32_t kMaxTextBytes = 64 * 1024;
// Bytes of a face name, a list of families included: each name looked up costs the font
// lookup memory for as long as the thread keeps its fonts, and each family of a list a
// walk over the ones before it.
inline constexpr uint32_t kMaxFaceBytes = 1024;
// Combining marks on one letter: the Unicode stream-safe limit. Drawing a cluster costs the
// square of its marks.
inline constexpr uint32_t kMaxClusterMarks = 30;
// A frame row of pixel format 30 is described in 16 bits of row bytes: 16383 pixels of 4 bytes.
inline constexpr uint64_t kMaxBitmapWidth = 16383;
// The drawing surface stops at 32767 pixels a side.
inline constexpr uint64_t kMaxBitmapHeight = 32767;
// Width x height x 4 of one bitmap.
inline constexpr uint64_t kMaxBitmapBytes = uint64_t{256} * 1024 * 1024;

// Whether a block of `blockBytes` is worth keeping for a picture of `neededBytes`: it has room,
// and it is small (kAlwaysKeptBlockBytes or less) or the picture needs a quarter of it at least.
// Pixel memory that pictures reuse follows this rule, so a large block does not outlive the
// large picture it was made for.
inline constexpr uint64_t kAlwaysKeptBlockBytes = uint64_t{1} << 20;
constexpr bool BlockWorthKeeping(uint64_t blockBytes, uint64_t neededBytes)
{
    return neededBytes <= blockBytes &&
           (blockBytes <= kAlwaysKeptBlockBytes || neededBytes >= blockBytes / 4);
}

// Whether a width x height bitmap of 4-byte pixels stays within every limit above.
constexpr bool FitsBitmapLimits(uint64_t width, uint64_t height)
{
    return width <= kMaxBitmapWidth && height <= kMaxBitmapHeight &&
           width * height * 4 <= kMaxBitmapBytes;
}

// The largest picture (width x height x 4 bytes) of which the renderer keeps a copy, so that
// the same markup set again is shown without drawing. A larger one is shown in the block it was
// drawn in, with no copy: the source then holds one such picture, and a markup holds at most
// two while it is drawn (the new one and the one shown until then). The same markup then draws
// again.
inline constexpr uint64_t kMaxKeptPictureBytes = uint64_t{64} * 1024 * 1024;

// Bytes of one font file, which a face reads into memory whole: the largest fonts a system
// installs (a CJK collection of about 25 MB, the colour emoji of 11 MB) fit. A longer file is
// not read, and the next font of the fallback list draws.
inline constexpr uint64_t kMaxFontFileBytes = uint64_t{32} * 1024 * 1024;

// The memory a rendering thread's text engine keeps between rasterisations: glyph images
// (40 MiB), the bytes of the font files its faces have read (48 MiB; other threads' faces of
// the same files share them, so the process holds each file once), and the faces' own tables,
// the fallback lists and the face-name resolutions (the rest). The bound holds between
// rasterisations: while one runs, its own glyphs and fonts come on top, as its bitmap does. It
// bounds live bytes; resident, the thread's arena adds the free memory the C library keeps at
// its top, up to twice the largest block the library freed from a mapping (at most 64 MiB).
inline constexpr uint64_t kTextCacheBound = uint64_t{112} * 1024 * 1024;

} // namespace TavrinBased
