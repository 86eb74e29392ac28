// A rasteriser's picture copied out of its bitmap, for the rasteriser tests, with the fonts'
// numbers those tests check sizes against. Fonts: DejaVu by name, through the test fonts.conf.
#pragma once

#include "bitmap_context.h"
#include "ink_box.h"
#include "raster_result.h"
#include "text_style.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace marquill_test {

inline constexpr TavrinBased::color_t kBlack{0, 0, 0, 255};
// The margin every picture adds to its text's size.
inline constexpr unsigned kMargin = 16;
inline const std::string kFace = "DejaVu Sans";

// DejaVu Sans 2.37's vertical metrics (hhea), in font units of an em of 2048: the fonts' own
// numbers, not the rasteriser's, so sizes are checked against the font file.
inline constexpr double kDejaVuAscent = 1901.0 / 2048;
inline constexpr double kDejaVuDescent = 483.0 / 2048;

// A copy of a rasteriser's picture; rows are counted from the top as in memory.
struct Picture {
    bool made = false;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> bytes;

    const uint8_t* Pixel(unsigned x, unsigned row) const
    {
        return &bytes[(size_t{row} * width + x) * 4];
    }
    uint8_t Alpha(unsigned x, unsigned row) const { return Pixel(x, row)[3]; }
    // Row `k` counted from the bottom edge, as the drawing coordinates count.
    unsigned RowFromBottom(unsigned k) const { return height - 1 - k; }
    bool operator==(const Picture& other) const
    {
        return made == other.made && width == other.width && height == other.height &&
               bytes == other.bytes;
    }
};

// The ink of `picture`, rows counted from the top.
inline InkBox InkBoxOf(const Picture& picture)
{
    return InkBoxOf(picture.width, picture.height,
                    [&](unsigned x, unsigned y) { return picture.Pixel(x, y); });
}

// The picture of `bitmap` (width x height as the rasteriser reported them); not made when the
// rasteriser made no bitmap.
inline Picture PictureOf(const TavrinBased::OwnedBitmapContext& bitmap, unsigned width,
                         unsigned height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    if (!bitmap)
        return picture;
    picture.made = true;
    const auto* data = static_cast<const uint8_t*>(TavrinBased::BitmapContextGetData(bitmap.get()));
    picture.bytes.assign(data, data + size_t{width} * height * 4);
    return picture;
}

// The picture of a rasteriser's result, sized as it reports; not made when it made no bitmap.
inline Picture PictureOf(const TavrinBased::TextRaster& raster)
{
    return PictureOf(raster.bitmap, raster.width, raster.height);
}

} // namespace marquill_test
