#include "font_face.h"

#include "compositor.h"
#include "render_limits.h"

#include FT_BBOX_H
#include FT_OUTLINE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace TavrinBased {

namespace {

// FreeType's sizes are in 26.6 fixed point.
constexpr long kFreeTypeUnit = 64;
// What a face costs beyond its glyph images, roughly: FreeType's tables and hinting state and
// HarfBuzz's shaping plans, a fixed part and a part per glyph.
constexpr size_t kFaceBytes = 256 * 1024;
constexpr size_t kFaceBytesPerGlyph = 24;

// Whether FreeType's `error` says that a glyph is too large for the size it is drawn at (its
// bitmap would pass what the rasteriser addresses, or its memory could not be had), rather than
// that its outline or its font is damaged.
bool RefusedForItsSize(FT_Error error)
{
    return error == FT_Err_Raster_Overflow || error == FT_Err_Array_Too_Large ||
           error == FT_Err_Out_Of_Memory || error == FT_Err_Glyph_Too_Big;
}

// A box of 26.6 coordinates (y upward) as whole pixels from the origin, y downward, each edge
// moved out: the bitmap FreeType renders the outline into lies within it.
PixelBox PixelsOutward(const FT_BBox& box)
{
    const auto floorPixel = [](FT_Pos v) {
        return static_cast<long>(std::floor(static_cast<double>(v) / kFreeTypeUnit));
    };
    const auto ceilPixel = [](FT_Pos v) {
        return static_cast<long>(std::ceil(static_cast<double>(v) / kFreeTypeUnit));
    };
    return PixelBox{floorPixel(box.xMin), -ceilPixel(box.yMax), ceilPixel(box.xMax),
                    -floorPixel(box.yMin)};
}

// The box of a strike's bitmap of `width` x `rows` with its top-left at (left, top) (y upward)
// scaled by `scale`, as ScaleColourImage places the scaled image: its edges moved out.
PixelBox ScaledStrikeBox(double left, double top, double width, double rows, double scale)
{
    return PixelBox{static_cast<long>(std::floor(left * scale)),
                    static_cast<long>(std::floor(-top * scale)),
                    static_cast<long>(std::ceil((left + width) * scale)),
                    static_cast<long>(std::ceil((rows - top) * scale))};
}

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
        // The row number is made signed before the multiplication, because a pitch can be negative
        // and an unsigned product would wrap. The pitch may also include padding, which the packed
        // output leaves out.
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* out = image.coverage.data() + y * width;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(out, row, width);
            continue;
        }
        // One-bit rows keep the leftmost pixel in the highest bit: x = 10 tests byte 1 with mask
        // 0x20.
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
        // Copying the bytes B, G, R, A gives the word A << 24 | R << 16 | G << 8 | B on a
        // little-endian machine.
        std::memcpy(pixels.data() + static_cast<size_t>(y) * bitmap.width, row,
                    static_cast<size_t>(bitmap.width) * 4);
    }
    return pixels;
}

FontFileIdentity IdentityFromStatus(const struct stat& status)
{
    FontFileIdentity identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modified = status.st_mtim;
    identity.changed = status.st_ctim;
    return identity;
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The file descriptor of an open file, closed when it goes.
class OpenFile {
public:
    explicit OpenFile(const std::string& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

// The content of `file`, with the identity it had as the reading began; null when it is no
// regular file, cannot be read or is longer than kMaxFontFileBytes. A file that shrinks while it
// is read gives what was read; one that grows, its first bytes up to the size it had. Either way
// the identity is that of before, so the next look at the file finds it changed.
std::shared_ptr<FontFileBytes> ReadFontFile(const std::string& file)
{
    const OpenFile in(file);
    struct stat status;
    if (in.fd() < 0 || ::fstat(in.fd(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size < 0 || static_cast<uint64_t>(status.st_size) > kMaxFontFileBytes)
        return nullptr;
    auto read = std::make_shared<FontFileBytes>();
    read->identity = IdentityFromStatus(status);
    read->bytes.resize(static_cast<size_t>(status.st_size));
    size_t filled = 0;
    while (filled < read->bytes.size()) {
        const ssize_t got =
            ::read(in.fd(), read->bytes.data() + filled, read->bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    read->bytes.resize(filled);
    read->bytes.shrink_to_fit();
    return read;
}

// The font files whose bytes some face holds, by path: each with the bytes of its latest read,
// for as long as a face holds them. Shared by every thread's engine.
class SharedFontFiles {
public:
    std::shared_ptr<const FontFileBytes> Find(const std::string& file,
                                              const FontFileIdentity& identity)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto found = files_.find(file);
        if (found == files_.end())
            return nullptr;
        std::shared_ptr<const FontFileBytes> bytes = found->second.lock();
        return bytes && bytes->identity == identity ? bytes : nullptr;
    }

    // Keeps `bytes` as the latest of `file`, and forgets the files that no face holds any more.
    void Keep(const std::string& file, const std::shared_ptr<const FontFileBytes>& bytes)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        std::erase_if(files_, [](const auto& entry) { return entry.second.expired(); });
        files_[file] = bytes;
    }

private:
    std::mutex lock_;
    std::unordered_map<std::string, std::weak_ptr<const FontFileBytes>> files_;
};

SharedFontFiles& TheSharedFontFiles()
{
    // Never destroyed: a thread's engine may let its faces go after the process's statics are.
    static SharedFontFiles* const files = new SharedFontFiles;
    return *files;
}

// HarfBuzz's blob over `file`'s bytes, holding a reference to them for as long as it lives.
HbBlobPtr BlobOver(const std::shared_ptr<const FontFileBytes>& file)
{
    auto* held = new std::shared_ptr<const FontFileBytes>(file);
    return HbBlobPtr(hb_blob_create(file->bytes.data(), static_cast<unsigned>(file->bytes.size()),
                                    HB_MEMORY_MODE_READONLY, held, [](void* reference) {
                                        delete static_cast<std::shared_ptr<const FontFileBytes>*>(
                                            reference);
                                    }));
}

} // namespace

bool operator==(const FontFileIdentity& a, const FontFileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           SameTime(a.modified, b.modified) && SameTime(a.changed, b.changed);
}

std::optional<FontFileIdentity> IdentityOf(const std::string& file)
{
    struct stat status;
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return IdentityFromStatus(status);
}

std::shared_ptr<const FontFileBytes> SharedFontFile(const std::string& file)
{
    SharedFontFiles& shared = TheSharedFontFiles();
    if (const std::optional<FontFileIdentity> now = IdentityOf(file)) {
        if (std::shared_ptr<const FontFileBytes> held = shared.Find(file, *now))
            return held;
    }
    std::shared_ptr<const FontFileBytes> read = ReadFontFile(file);
    if (read)
        shared.Keep(file, read);
    return read;
}

void PixelBox::Add(const PixelBox& other)
{
    if (other.Empty())
        return;
    // An empty box has no meaningful edges, so it is replaced; a minimum with its zeros could
    // stretch the result to the origin.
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
    // The file's bytes are in memory, not mapped: a file cut or rewritten on disk would make
    // reading a mapping of it fault. HarfBuzz and FreeType both read from these bytes.
    face->file_ = SharedFontFile(file);
    if (!face->file_ || face->file_->bytes.empty())
        return nullptr;
    face->blob_ = BlobOver(face->file_);
    if (!face->blob_)
        return nullptr;
    FT_Face ftFace = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(face->file_->bytes.data()),
                           static_cast<FT_Long>(face->file_->bytes.size()), index, &ftFace) != 0)
        return nullptr;
    face->ftFace_.reset(ftFace);
    face->hbFace_.reset(hb_face_create(face->blob_.get(), static_cast<unsigned>(index)));
    face->hbFont_.reset(hb_font_create(face->hbFace_.get()));
    face->colour_ = FT_HAS_COLOR(ftFace);
    face->bytes_ = face->file_->bytes.size() + kFaceBytes +
                   kFaceBytesPerGlyph * static_cast<size_t>(ftFace->num_glyphs);
    return face;
}

FontFace::~FontFace() = default;

bool FontFace::HasCharacter(char32_t character) const
{
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(hbFont_.get(), character, &glyph) != 0;
}

// The font returned stays owned by the face and is the same object for every size: a later call
// with another size rescales it under anyone still holding it. The scale is worked out in 64 bits
// and capped, since HarfBuzz takes an int.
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
    // HarfBuzz gives the descender as negative below the baseline; here descent is a distance
    // downward.
    metrics.descent = -extents.descender;
    // Where the font gives none: a one-pixel line, one pixel under the baseline, and a strike
    // at half the ascent.
    metrics.underlineThickness = kUnitsPerPixel;
    metrics.underlinePosition = -kUnitsPerPixel;
    metrics.strikeThickness = kUnitsPerPixel;
    metrics.strikePosition = metrics.ascent / 2;
    // Overwrites the default only when the font has the metric and it is not zero, so a zero
    // thickness cannot make a line vanish.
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
        // For 20 pixels (1280 units) and strikes of 16, 32 and 24 pixels, 32 replaces 16 as the
        // larger while 16 is too small, then 24 replaces 32 as the closer one that still suffices.
        // For 40 pixels the choice stays at 32.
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
        // Drawing 20 pixels from a 24-pixel strike gives 1280 / 1536, about 0.83.
        bitmapScale_ = static_cast<double>(pixelSize) * kFreeTypeUnit /
                       static_cast<double>(face->available_sizes[best].y_ppem);
    }
    // Recorded only after success, so a size that failed is tried again on the next call.
    ftSize_ = pixelSize;
    return true;
}

FT_Error FontFace::LoadGlyph(unsigned glyph, const RenderSettings& settings, FT_Int32 extraFlags)
{
    FT_Int32 flags = FT_LOAD_DEFAULT | extraFlags;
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
    return FT_Load_Glyph(ftFace_.get(), glyph, flags);
}

GlyphBounds FontFace::BoundsOfGlyph(unsigned glyph, unsigned pixelSize,
                                    const RenderSettings& settings, bool exact)
{
    GlyphBounds bounds;
    if (!SetFreeTypeSize(pixelSize))
        return bounds;
    // A strike's bitmap is not decoded: its metrics say how large it is.
    const FT_Error error = LoadGlyph(glyph, settings, FT_LOAD_BITMAP_METRICS_ONLY);
    if (error != 0) {
        bounds.fate = RefusedForItsSize(error) ? GlyphFate::BeyondRenderer : GlyphFate::LeftOut;
        return bounds;
    }
    const FT_GlyphSlot slot = ftFace_->glyph;
    if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
        // DrawGlyph scales a colour strike to the size asked and copies a grey one as it is.
        const double scale = slot->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA ? bitmapScale_ : 1;
        bounds.box =
            ScaledStrikeBox(slot->bitmap_left, slot->bitmap_top,
                            static_cast<double>(slot->metrics.width) / kFreeTypeUnit,
                            static_cast<double>(slot->metrics.height) / kFreeTypeUnit, scale);
    } else if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (slot->outline.n_points == 0)
            return bounds;
        FT_BBox box;
        if (exact)
            FT_Outline_Get_BBox(&slot->outline, &box);
        else
            FT_Outline_Get_CBox(&slot->outline, &box);
        bounds.box = PixelsOutward(box);
        // A one-bit image drops every part thinner than a pixel, whole strokes at small sizes.
        bounds.edgesInked = settings.antialias;
    } else {
        return bounds;
    }
    if (!bounds.box.Empty())
        bounds.fate = GlyphFate::Drawn;
    return bounds;
}

bool FontFace::DrawGlyph(unsigned glyph, unsigned pixelSize, const RenderSettings& settings,
                         GlyphImage& image)
{
    image = GlyphImage{};
    if (!SetFreeTypeSize(pixelSize))
        return false;
    if (const FT_Error error = LoadGlyph(glyph, settings, 0); error != 0) {
        image.beyondRenderer = RefusedForItsSize(error);
        return image.beyondRenderer;
    }
    FT_GlyphSlot slot = ftFace_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
        const FT_Error error =
            FT_Render_Glyph(slot, settings.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
        if (error != 0) {
            image.beyondRenderer = RefusedForItsSize(error);
            return image.beyondRenderer;
        }
    }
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
