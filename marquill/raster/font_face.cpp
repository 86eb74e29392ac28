#include "font_face.h"

#include "compositor.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace TavrinBased {

namespace {

// FreeType's sizes are in 26.6 fixed point.
constexpr long kFreeTypeUnit = 64;
// What a face costs beyond its glyph images, roughly: FreeType's tables and hinting state and
// HarfBuzz's shaping plans, a fixed part and a part per glyph.
constexpr size_t kFaceBytes = 256 * 1024;
constexpr size_t kFaceBytesPerGlyph = 24;

// The box of the pixels of `image` that are not clear, in the image's own placement.
template <typename Pixel, typename IsInk>
PixelBox InkOf(const std::vector<Pixel>& pixels, int width, int height, int left, int top,
               IsInk isInk)
{
    PixelBox ink{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const Pixel* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        // A row's first and last inked pixels, looked for from either end: only the clear
        // margins are read.
        int first = 0;
        while (first < width && !isInk(row[first]))
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (!isInk(row[last]))
            --last;
        ink.left = std::min<long>(ink.left, first);
        ink.right = std::max<long>(ink.right, last + 1);
        ink.top = std::min<long>(ink.top, y);
        ink.bottom = y + 1;
    }
    return ink.Empty() ? PixelBox{} : ink.Moved(left, top);
}

// The rows of a grey or one-bit bitmap as one byte of coverage a pixel.
void CopyCoverage(const FT_Bitmap& bitmap, GlyphImage& image)
{
    const auto width = static_cast<size_t>(bitmap.width);
    image.coverage.resize(width * bitmap.rows);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* out = image.coverage.data() + y * width;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(out, row, width);
            continue;
        }
        for (size_t x = 0; x < width; ++x)
            out[x] = (row[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
    }
}

// The rows of a colour bitmap (premultiplied B, G, R, A bytes) as 32-bit pixels.
std::vector<uint32_t> ColourPixels(const FT_Bitmap& bitmap)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(bitmap.width) * bitmap.rows);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        std::memcpy(pixels.data() + static_cast<size_t>(y) * bitmap.width, row,
                    static_cast<size_t>(bitmap.width) * 4);
    }
    return pixels;
}

} // namespace

void PixelBox::Add(const PixelBox& other)
{
    if (other.Empty())
        return;
    if (Empty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

std::unique_ptr<FontFace> FontFace::Open(FT_Library library, const std::string& file, int index)
{
    std::unique_ptr<FontFace> face(new FontFace);
    // The file is mapped (read-only, shared with every other thread through the page cache);
    // HarfBuzz and FreeType both read from the mapping.
    face->blob_.reset(hb_blob_create_from_file_or_fail(file.c_str()));
    if (!face->blob_)
        return nullptr;
    unsigned length = 0;
    const char* data = hb_blob_get_data(face->blob_.get(), &length);
    FT_Face ftFace = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data),
                           static_cast<FT_Long>(length), index, &ftFace) != 0)
        return nullptr;
    face->ftFace_.reset(ftFace);
    face->hbFace_.reset(hb_face_create(face->blob_.get(), static_cast<unsigned>(index)));
    face->hbFont_.reset(hb_font_create(face->hbFace_.get()));
    face->colour_ = FT_HAS_COLOR(ftFace);
    face->bytes_ = kFaceBytes + kFaceBytesPerGlyph * static_cast<size_t>(ftFace->num_glyphs);
    return face;
}

FontFace::~FontFace() = default;

hb_font_t* FontFace::HbFontAt(unsigned pixelSize)
{
    if (pixelSize != hbFontSize_) {
        // Positions in layout units: the advances are the font's own, unhinted and unrounded
        // to whole pixels.
        const int scale = static_cast<int>(std::min<int64_t>(int64_t{pixelSize} * kUnitsPerPixel,
                                                             std::numeric_limits<int>::max()));
        hb_font_set_scale(hbFont_.get(), scale, scale);
        hbFontSize_ = pixelSize;
    }
    return hbFont_.get();
}

FontMetrics FontFace::MetricsAt(unsigned pixelSize)
{
    hb_font_t* font = HbFontAt(pixelSize);
    hb_font_extents_t extents{};
    hb_font_get_h_extents(font, &extents);
    FontMetrics metrics;
    metrics.ascent = extents.ascender;
    metrics.descent = -extents.descender;
    // Where the font gives none: a one-pixel line, one pixel under the baseline, and a strike
    // at half the ascent.
    metrics.underlineThickness = kUnitsPerPixel;
    metrics.underlinePosition = -kUnitsPerPixel;
    metrics.strikeThickness = kUnitsPerPixel;
    metrics.strikePosition = metrics.ascent / 2;
    const auto read = [&](hb_ot_metrics_tag_t tag, int32_t& value) {
        hb_position_t position = 0;
        if (hb_ot_metrics_get_position(font, tag, &position) && position != 0)
            value = position;
    };
    read(HB_OT_METRICS_TAG_UNDERLINE_SIZE, metrics.underlineThickness);
    read(HB_OT_METRICS_TAG_UNDERLINE_OFFSET, metrics.underlinePosition);
    read(HB_OT_METRICS_TAG_STRIKEOUT_SIZE, metrics.strikeThickness);
    read(HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, metrics.strikePosition);
    return metrics;
}

bool FontFace::SetFreeTypeSize(unsigned pixelSize)
{
    if (pixelSize == ftSize_)
        return true;
    FT_Face face = ftFace_.get();
    if (FT_IS_SCALABLE(face)) {
        if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pixelSize) * kFreeTypeUnit, 0, 0) !=
            0)
            return false;
        bitmapScale_ = 1;
    } else {
        // A face of fixed bitmap sizes: the smallest strike at least as large as asked, else the
        // largest, scaled to the size asked.
        if (face->num_fixed_sizes <= 0)
            return false;
        int best = 0;
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            const FT_Pos ppem = face->available_sizes[i].y_ppem;
            const FT_Pos bestPpem = face->available_sizes[best].y_ppem;
            const FT_Pos wanted = static_cast<FT_Pos>(pixelSize) * kFreeTypeUnit;
            if ((bestPpem < wanted && ppem > bestPpem) || (ppem >= wanted && ppem < bestPpem))
                best = i;
        }
        if (FT_Select_Size(face, best) != 0)
            return false;
        bitmapScale_ = static_cast<double>(pixelSize) * kFreeTypeUnit /
                       static_cast<double>(face->available_sizes[best].y_ppem);
    }
    ftSize_ = pixelSize;
    return true;
}

bool FontFace::DrawGlyph(unsigned glyph, unsigned pixelSize, const RenderSettings& settings,
                         GlyphImage& image)
{
    image = GlyphImage{};
    if (!SetFreeTypeSize(pixelSize))
        return false;
    FT_Int32 flags = FT_LOAD_DEFAULT;
    if (!settings.hinting)
        flags |= FT_LOAD_NO_HINTING;
    else
        flags |= settings.antialias ? FT_LOAD_TARGET_LIGHT : FT_LOAD_TARGET_MONO;
    if (settings.autohint)
        flags |= FT_LOAD_FORCE_AUTOHINT;
    if (!settings.embeddedBitmaps)
        flags |= FT_LOAD_NO_BITMAP;
    if (colour_)
        flags |= FT_LOAD_COLOR;
    FT_Face face = ftFace_.get();
    if (FT_Load_Glyph(face, glyph, flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, settings.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) !=
            0)
        return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0)
        return true;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        const std::vector<uint32_t> pixels = ColourPixels(bitmap);
        const ColourView source{pixels.data(), static_cast<int>(bitmap.width),
                                static_cast<int>(bitmap.rows),
                                static_cast<ptrdiff_t>(bitmap.width) * 4};
        ColourImage scaled =
            ScaleColourImage(source, slot->bitmap_left, slot->bitmap_top, bitmapScale_);
        image.colour = std::move(scaled.pixels);
        image.width = scaled.width;
        image.height = scaled.height;
        image.left = scaled.left;
        image.top = -scaled.top;
        image.ink = InkOf(image.colour, image.width, image.height, image.left, image.top,
                          [](uint32_t pixel) { return (pixel >> 24) != 0; });
        return true;
    }
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return false;
    CopyCoverage(bitmap, image);
    image.width = static_cast<int>(bitmap.width);
    image.height = static_cast<int>(bitmap.rows);
    image.left = slot->bitmap_left;
    image.top = -slot->bitmap_top;
    image.ink = InkOf(image.coverage, image.width, image.height, image.left, image.top,
                      [](uint8_t value) { return value != 0; });
    return true;
}

} // namespace TavrinBased
