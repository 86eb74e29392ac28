#include "floor_text.h"

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace marquill_bench {

namespace {

// Lengths are kept in 1/1024 pixel, the unit HarfBuzz's fonts are scaled to.
constexpr int32_t kUnitsPerPixel = 1024;
// The size rules: the margin added to the advance and to the line height, and the baseline's
// height above the bottom edge (lower only where a font's descent is deeper).
constexpr double kMargin = 16;
constexpr double kBaseline = 10;
// A side that grows for ink keeps this many clear pixels past it.
constexpr long kEdgeClearance = 1;
constexpr size_t kBlockAlignment = 128;
constexpr unsigned kDefaultSize = 12;
constexpr char32_t kLastCharacter = 0x10FFFF;
// Code points are looked up in pages of this many.
constexpr size_t kPageSize = 256;

// ---- Handles.

template <typename T, auto Release>
struct Releaser {
    void operator()(T* handle) const { Release(handle); }
};
template <typename T, auto Release>
using Handle = std::unique_ptr<T, Releaser<T, Release>>;

void DoneFace(FT_Face face)
{
    FT_Done_Face(face);
}
void DoneLibrary(FT_Library library)
{
    FT_Done_FreeType(library);
}
void FreeBlock(uint8_t* block)
{
    std::free(block);
}

using FcPatternHandle = Handle<FcPattern, FcPatternDestroy>;
using FcFontSetHandle = Handle<FcFontSet, FcFontSetDestroy>;
using FtFaceHandle = Handle<FT_FaceRec_, DoneFace>;
using FtLibraryHandle = Handle<FT_LibraryRec_, DoneLibrary>;
using HbFontHandle = Handle<hb_font_t, hb_font_destroy>;
using HbBufferHandle = Handle<hb_buffer_t, hb_buffer_destroy>;
using BlockHandle = Handle<uint8_t, FreeBlock>;

// ---- Pixels: 32-bit premultiplied A R G B words, B in the lowest byte.

// `pixel` times v / 255, each channel rounded.
uint32_t Scaled(uint32_t pixel, uint32_t v)
{
    uint32_t rb = (pixel & 0x00FF00FFu) * v + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((pixel >> 8) & 0x00FF00FFu) * v + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// `source` over `destination`: source + destination x (255 - source alpha) / 255.
uint32_t Over(uint32_t source, uint32_t destination)
{
    const uint32_t alpha = source >> 24;
    if (alpha == 255)
        return source;
    return source + Scaled(destination, 255 - alpha);
}

// `argb` (straight alpha) premultiplied.
uint32_t Premultiplied(uint32_t argb)
{
    return (argb & 0xFF000000u) | (Scaled(argb | 0xFF000000u, argb >> 24) & 0x00FFFFFFu);
}

// A box of whole pixels, right and bottom exclusive.
struct Box {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    void Add(const Box& other)
    {
        if (other.Empty())
            return;
        if (Empty()) {
            *this = other;
            return;
        }
        left = std::min(left, other.left), top = std::min(top, other.top);
        right = std::max(right, other.right), bottom = std::max(bottom, other.bottom);
    }
    Box Moved(long dx, long dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

// ---- The markup.

struct Markup {
    std::string face;
    uint32_t colour = 0xFF000000u; // A R G B, straight
    unsigned size = kDefaultSize;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeline = false;
    std::vector<hb_codepoint_t> text;
};

// The character a reference at the start of `bytes` ("&amp;", "&#233;", "&#x4E2D;") stands
// for, and its length; 0 when `bytes` starts with no reference this reader knows.
size_t ReadReference(std::string_view bytes, hb_codepoint_t& character)
{
    const size_t end = bytes.find(';');
    if (end == std::string_view::npos || end > 10)
        return 0;
    const std::string_view name = bytes.substr(1, end - 1);
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [named, value] : kNamed) {
        if (name == named) {
            character = static_cast<hb_codepoint_t>(value);
            return end + 1;
        }
    }
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    uint32_t value = 0;
    const auto [stop, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (error != std::errc() || stop != digits.data() + digits.size() || value == 0 ||
        value > kLastCharacter)
        return 0;
    character = value;
    return end + 1;
}

// The character that UTF-8 `bytes` starts with and its length in bytes.
size_t ReadUtf8(std::string_view bytes, hb_codepoint_t& character)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    size_t length = 1;
    uint32_t value = lead;
    if (lead >= 0xF0)
        length = 4, value = lead & 0x07u;
    else if (lead >= 0xE0)
        length = 3, value = lead & 0x0Fu;
    else if (lead >= 0xC0)
        length = 2, value = lead & 0x1Fu;
    length = std::min(length, bytes.size());
    for (size_t i = 1; i < length; ++i)
        value = value << 6 | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
    character = value;
    return length;
}

// The characters of `bytes`, references decoded; text that is only white space is one blank.
void ReadText(std::string_view bytes, std::vector<hb_codepoint_t>& text)
{
    text.clear();
    bool blank = true;
    for (size_t at = 0; at < bytes.size();) {
        hb_codepoint_t character = 0;
        size_t used = bytes[at] == '&' ? ReadReference(bytes.substr(at), character) : 0;
        if (used == 0)
            used = ReadUtf8(bytes.substr(at), character);
        blank = blank &&
                (character == ' ' || character == '\t' || character == '\n' || character == '\r');
        text.push_back(character == '\n' || character == '\r' ? ' ' : character);
        at += used;
    }
    if (blank)
        text.assign(1, ' ');
}

// "#RRGGBB" (opaque) or "#AARRGGBB", the '#' optional; opaque black when no digit begins it.
uint32_t ReadColour(std::string_view value)
{
    if (!value.empty() && value[0] == '#')
        value.remove_prefix(1);
    uint32_t colour = 0;
    const auto [stop, error] =
        std::from_chars(value.data(), value.data() + std::min<size_t>(value.size(), 8), colour, 16);
    if (error != std::errc())
        return 0xFF000000u;
    return stop - value.data() == 8 ? colour : 0xFF000000u | (colour & 0x00FFFFFFu);
}

void ReadAttribute(std::string_view name, std::string_view value, Markup& markup)
{
    if (name == "face") {
        markup.face.assign(value);
    } else if (name == "color") {
        markup.colour = ReadColour(value);
    } else if (name == "size") {
        unsigned size = 0;
        std::from_chars(value.data(), value.data() + value.size(), size);
        markup.size = size == 0 ? kDefaultSize : size;
    } else if (name == "fontstyle") {
        while (!value.empty()) {
            const size_t blank = value.find(' ');
            const std::string_view word = value.substr(0, blank);
            markup.bold = markup.bold || word == "bold";
            markup.italic = markup.italic || word == "italic";
            markup.underline = markup.underline || word == "underline";
            markup.strikeline = markup.strikeline || word == "strikeline";
            value = blank == std::string_view::npos ? std::string_view() : value.substr(blank + 1);
        }
    }
}

// `<font name="value" ...>text`, up to the next '<'; false when there is no `<font`.
bool ReadMarkup(std::string_view markup, Markup& out)
{
    const size_t open = markup.find("<font");
    if (open == std::string_view::npos)
        return false;
    out.face.clear();
    out.colour = 0xFF000000u;
    out.size = kDefaultSize;
    out.bold = out.italic = out.underline = out.strikeline = false;
    size_t at = open + 5;
    while (at < markup.size() && markup[at] != '>') {
        const size_t equals = markup.find('=', at);
        const size_t quote = markup.find_first_of("\"'", equals);
        if (equals == std::string_view::npos || quote == std::string_view::npos)
            return false;
        const size_t close = markup.find(markup[quote], quote + 1);
        if (close == std::string_view::npos)
            return false;
        std::string_view name = markup.substr(at, equals - at);
        name.remove_prefix(std::min(name.find_first_not_of(" \t\n"), name.size()));
        name = name.substr(0, name.find_last_not_of(" \t\n") + 1);
        ReadAttribute(name, markup.substr(quote + 1, close - quote - 1), out);
        at = markup.find_first_not_of(" \t\n", close + 1);
    }
    const size_t begin = std::min(at + 1, markup.size());
    const size_t end = std::min(markup.find('<', begin), markup.size());
    ReadText(markup.substr(begin, end - begin), out.text);
    return true;
}

// ---- Fonts.

// A glyph drawn at its font's size, tinted in its font's colour: premultiplied pixels with
// the top-left one at (left, top) from the glyph's origin (y downward).
struct GlyphImage {
    bool drawn = false;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    Box ink; // the pixels that are not clear, from the glyph's origin
    // The outline's horizontal extent in layout units, for the underline; empty when none.
    int32_t extentLeft = 0;
    int32_t extentRight = 0;
    std::vector<uint32_t> pixels;
};

struct Metrics {
    int32_t ascent = 0;
    int32_t descent = 0;                         // downward
    int32_t underlinePosition = -kUnitsPerPixel; // above the baseline
    int32_t underlineThickness = kUnitsPerPixel;
};

// One font file's face: FreeType's and HarfBuzz's, kept for the program, at one size and in
// one colour at a time, with its glyph images by glyph number.
struct Font {
    FcPatternHandle pattern; // the configuration's description of the font
    FtFaceHandle ft;
    HbFontHandle hb;
    bool colour = false;
    unsigned size = 0;
    uint32_t tint = 0;
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;
    FT_Render_Mode renderMode = FT_RENDER_MODE_NORMAL;
    double bitmapScale = 1; // a bitmap font's strike to the size asked
    Metrics metrics;
    std::vector<GlyphImage> glyphs;
};

bool IsFont(const Font& font, const char* file, int index)
{
    FcChar8* path = nullptr;
    int at = 0;
    FcPatternGetInteger(font.pattern.get(), FC_INDEX, 0, &at);
    return at == index &&
           FcPatternGetString(font.pattern.get(), FC_FILE, 0, &path) == FcResultMatch &&
           std::strcmp(reinterpret_cast<const char*>(path), file) == 0;
}

bool Has(const Font& font, hb_codepoint_t character)
{
    FcCharSet* characters = nullptr;
    return FcPatternGetCharSet(font.pattern.get(), FC_CHARSET, 0, &characters) == FcResultMatch &&
           FcCharSetHasChar(characters, character) != FcFalse;
}

std::unique_ptr<Font> OpenFont(FT_Library library, const FcPattern* pattern)
{
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch)
        return nullptr;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    FT_Face face = nullptr;
    if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) != 0)
        return nullptr;
    auto font = std::make_unique<Font>();
    font->ft.reset(face);
    font->pattern.reset(FcPatternDuplicate(pattern));
    hb_blob_t* blob = hb_blob_create_from_file(reinterpret_cast<const char*>(file));
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(index));
    font->hb.reset(hb_font_create(hbFace));
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
    FcBool colour = FcFalse;
    FcPatternGetBool(pattern, FC_COLOR, 0, &colour);
    font->colour = colour != FcFalse;
    return font;
}

Metrics MetricsOf(hb_font_t* font)
{
    hb_font_extents_t extents{};
    hb_font_get_h_extents(font, &extents);
    Metrics metrics;
    metrics.ascent = extents.ascender;
    metrics.descent = -extents.descender;
    hb_position_t value = 0;
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_UNDERLINE_SIZE, &value) && value != 0)
        metrics.underlineThickness = value;
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &value) && value != 0)
        metrics.underlinePosition = value;
    return metrics;
}

// How the configuration has the font's glyphs drawn at its size (`sized`: the query with the
// size), as FreeType's load flags and render mode.
void ReadRenderSettings(Font& font, const FcPattern* sized)
{
    FcPatternHandle prepared(
        FcFontRenderPrepare(nullptr, const_cast<FcPattern*>(sized), font.pattern.get()));
    FcBool antialias = FcTrue, hinting = FcTrue, autohint = FcFalse, bitmaps = FcTrue;
    int style = FC_HINT_SLIGHT;
    if (prepared) {
        FcPatternGetBool(prepared.get(), FC_ANTIALIAS, 0, &antialias);
        FcPatternGetBool(prepared.get(), FC_HINTING, 0, &hinting);
        FcPatternGetInteger(prepared.get(), FC_HINT_STYLE, 0, &style);
        FcPatternGetBool(prepared.get(), FC_AUTOHINT, 0, &autohint);
        FcPatternGetBool(prepared.get(), FC_EMBEDDED_BITMAP, 0, &bitmaps);
    }
    FT_Int32 flags = FT_LOAD_DEFAULT;
    if (hinting == FcFalse || style == FC_HINT_NONE)
        flags |= FT_LOAD_NO_HINTING;
    else
        flags |= antialias != FcFalse ? FT_LOAD_TARGET_LIGHT : FT_LOAD_TARGET_MONO;
    if (autohint != FcFalse)
        flags |= FT_LOAD_FORCE_AUTOHINT;
    if (bitmaps == FcFalse)
        flags |= FT_LOAD_NO_BITMAP;
    if (font.colour)
        flags |= FT_LOAD_COLOR;
    font.loadFlags = flags;
    font.renderMode = antialias != FcFalse ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
}

// FreeType's size: the size itself for an outline font; for a bitmap font the smallest strike
// at least as large, else the largest, with the scale from it to the size.
void SetFreeTypeSize(Font& font, unsigned size)
{
    FT_Face face = font.ft.get();
    font.bitmapScale = 1;
    if (FT_IS_SCALABLE(face)) {
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 0, 0);
        return;
    }
    if (face->num_fixed_sizes <= 0)
        return;
    const FT_Pos wanted = static_cast<FT_Pos>(size) * 64;
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
        const FT_Pos ppem = face->available_sizes[i].y_ppem;
        const FT_Pos bestPpem = face->available_sizes[best].y_ppem;
        if ((bestPpem < wanted && ppem > bestPpem) || (ppem >= wanted && ppem < bestPpem))
            best = i;
    }
    FT_Select_Size(face, best);
    font.bitmapScale =
        static_cast<double>(wanted) / static_cast<double>(face->available_sizes[best].y_ppem);
}

// The font at `size` in `tint`; its glyph images are given up when either changes.
void Prepare(Font& font, unsigned size, uint32_t tint, const FcPattern* query)
{
    if (font.size == size && font.tint == tint)
        return;
    if (font.size != size) {
        const int scale = static_cast<int>(size) * kUnitsPerPixel;
        hb_font_set_scale(font.hb.get(), scale, scale);
        font.metrics = MetricsOf(font.hb.get());
        SetFreeTypeSize(font, size);
        FcPatternHandle sized(FcPatternDuplicate(query));
        FcPatternAddDouble(sized.get(), FC_PIXEL_SIZE, size);
        ReadRenderSettings(font, sized.get());
    }
    font.size = size;
    font.tint = tint;
    font.glyphs.clear();
    font.glyphs.resize(static_cast<size_t>(font.ft->num_glyphs));
}

// The box of the pixels of `image` that are not clear, from the glyph's origin.
Box InkOf(const GlyphImage& image)
{
    Box ink{image.width, image.height, 0, 0};
    for (int y = 0; y < image.height; ++y) {
        const uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x) {
            if (row[x] == 0)
                continue;
            ink.left = std::min<long>(ink.left, x), ink.right = std::max<long>(ink.right, x + 1);
            ink.top = std::min<long>(ink.top, y), ink.bottom = std::max<long>(ink.bottom, y + 1);
        }
    }
    return ink.Empty() ? Box{} : ink.Moved(image.left, image.top);
}

// A grey or one-bit bitmap as the tint times its coverage.
void Tint(const FT_Bitmap& bitmap, uint32_t tint, GlyphImage& image)
{
    image.pixels.resize(static_cast<size_t>(bitmap.width) * bitmap.rows);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint32_t* out = image.pixels.data() + static_cast<size_t>(y) * bitmap.width;
        for (unsigned x = 0; x < bitmap.width; ++x) {
            const unsigned coverage = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY
                                          ? row[x]
                                          : ((row[x / 8] >> (7 - x % 8)) & 1u) * 255;
            out[x] = coverage == 0 ? 0 : Scaled(tint, coverage);
        }
    }
}

// A colour bitmap (premultiplied B, G, R, A) scaled by `scale` and laid at the tint's alpha:
// each pixel the mean of the source pixels whose centres fall in it, or the nearest one when
// none does; the box's edges go outward to whole pixels.
void ScaleColour(const FT_Bitmap& bitmap, int bitmapLeft, int bitmapTop, double scale,
                 uint32_t tint, GlyphImage& image)
{
    const auto w = static_cast<int>(bitmap.width);
    const auto h = static_cast<int>(bitmap.rows);
    const auto left = static_cast<int>(std::floor(bitmapLeft * scale));
    const auto top = static_cast<int>(std::floor(-bitmapTop * scale));
    image.left = left;
    image.top = top;
    image.width = static_cast<int>(std::ceil((bitmapLeft + w) * scale)) - left;
    image.height = static_cast<int>(std::ceil((h - bitmapTop) * scale)) - top;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    // The source pixels [first, last) whose centres fall in output pixel `k` of an axis whose
    // output starts at `origin` and whose source starts at `start` (both from the glyph origin).
    const auto span = [scale](int k, int origin, int start, int count) {
        const double from = (origin + k) / scale - start;
        const double to = (origin + k + 1) / scale - start;
        int first = std::max(0, static_cast<int>(std::ceil(from - 0.5)));
        int last = std::min(count, static_cast<int>(std::ceil(to - 0.5)));
        if (first >= last) {
            first = std::clamp(static_cast<int>((from + to) / 2), 0, count - 1);
            last = first + 1;
        }
        return std::pair{first, last};
    };
    const uint32_t alpha = tint >> 24;
    for (int y = 0; y < image.height; ++y) {
        const auto [rowFirst, rowLast] = span(y, top, -bitmapTop, h);
        for (int x = 0; x < image.width; ++x) {
            const auto [columnFirst, columnLast] = span(x, left, bitmapLeft, w);
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int v = rowFirst; v < rowLast; ++v) {
                const unsigned char* p = bitmap.buffer + static_cast<ptrdiff_t>(v) * bitmap.pitch;
                for (int u = columnFirst; u < columnLast; ++u)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[u * 4 + c];
            }
            const auto n = static_cast<uint32_t>((rowLast - rowFirst) * (columnLast - columnFirst));
            uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= ((sum[c] + n / 2) / n) << (8 * c);
            image.pixels[static_cast<size_t>(y) * image.width + x] = Scaled(pixel, alpha);
        }
    }
}

// Draws glyph `glyph` of `font` into `image`; an image FreeType cannot draw stays empty.
void DrawGlyph(Font& font, unsigned glyph, GlyphImage& image)
{
    image.drawn = true;
    hb_glyph_extents_t extents{};
    if (hb_font_get_glyph_extents(font.hb.get(), glyph, &extents) && extents.width != 0) {
        image.extentLeft = std::min(extents.x_bearing, extents.x_bearing + extents.width);
        image.extentRight = std::max(extents.x_bearing, extents.x_bearing + extents.width);
    }
    FT_Face face = font.ft.get();
    if (FT_Load_Glyph(face, glyph, font.loadFlags) != 0)
        return;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, font.renderMode) != 0)
        return;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0)
        return;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        ScaleColour(bitmap, slot->bitmap_left, slot->bitmap_top, font.bitmapScale, font.tint,
                    image);
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        Tint(bitmap, font.tint, image);
        image.width = static_cast<int>(bitmap.width);
        image.height = static_cast<int>(bitmap.rows);
        image.left = slot->bitmap_left;
        image.top = -slot->bitmap_top;
    }
    image.ink = InkOf(image);
}

const GlyphImage& ImageOf(Font& font, unsigned glyph)
{
    static const GlyphImage kNone;
    if (glyph >= font.glyphs.size())
        return kNone;
    GlyphImage& image = font.glyphs[glyph];
    if (!image.drawn)
        DrawGlyph(font, glyph, image);
    return image;
}

// ---- Font choice.

// The fonts fontconfig sorts for one face (the face asked for first), and which of them draws
// each character, found on its first sight and kept by code point in pages.
struct FaceFonts {
    std::string face;
    bool bold = false;
    bool italic = false;
    FcPatternHandle query;
    std::vector<Font*> fonts;
    std::vector<bool> hasBlank;
    std::vector<std::unique_ptr<std::array<int16_t, kPageSize>>> pages;
};

// The query for `markup`'s face, as fontconfig completes it.
FcPatternHandle QueryOf(const Markup& markup)
{
    FcPatternHandle query(FcPatternCreate());
    const std::string& family = markup.face.empty() ? std::string("sans-serif") : markup.face;
    FcPatternAddString(query.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(query.get(), FC_WEIGHT, markup.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(query.get(), FC_SLANT, markup.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(query.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(query.get(), FC_ANTIALIAS, FcTrue);
    FcPatternAddBool(query.get(), FC_HINTING, FcTrue);
    FcPatternAddInteger(query.get(), FC_HINT_STYLE, FC_HINT_SLIGHT);
    FcConfigSubstitute(nullptr, query.get(), FcMatchPattern);
    FcDefaultSubstitute(query.get());
    return query;
}

// Characters shown as emoji by default, which a colour font draws where one has them.
bool WantsColour(hb_codepoint_t character)
{
    return character >= 0x231A &&
           u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_EMOJI_PRESENTATION) != 0;
}

// The place in `faces.fonts` of the font that draws `character`: a colour font first for an
// emoji, else the first that has it; the first font (its missing glyph) when none has.
int16_t ChooseFont(const FaceFonts& faces, hb_codepoint_t character)
{
    const auto count = static_cast<int16_t>(faces.fonts.size());
    if (WantsColour(character)) {
        for (int16_t i = 0; i < count; ++i) {
            if (faces.fonts[i]->colour && Has(*faces.fonts[i], character))
                return i;
        }
    }
    for (int16_t i = 0; i < count; ++i) {
        if (Has(*faces.fonts[i], character))
            return i;
    }
    return 0;
}

int16_t FontOf(FaceFonts& faces, hb_codepoint_t character)
{
    const size_t page = std::min<hb_codepoint_t>(character, kLastCharacter) / kPageSize;
    if (!faces.pages[page]) {
        faces.pages[page] = std::make_unique<std::array<int16_t, kPageSize>>();
        faces.pages[page]->fill(-1);
    }
    int16_t& font = (*faces.pages[page])[character % kPageSize];
    if (font < 0)
        font = ChooseFont(faces, character);
    return font;
}

// ---- Runs.

struct Run {
    int16_t font = 0; // its place in the face's fonts
    uint8_t level = 0;
    size_t begin = 0; // characters [begin, end) of the text
    size_t end = 0;
};

struct PlacedGlyph {
    Font* font = nullptr;
    unsigned glyph = 0;
    int64_t x = 0; // from the line's origin, layout units
    int32_t y = 0; // downward
};

bool IsRealScript(hb_script_t script)
{
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED &&
           script != HB_SCRIPT_UNKNOWN && script != HB_SCRIPT_INVALID;
}

// The run's script: its first real script, else the nearest before it, else after it.
hb_script_t ScriptOf(const std::vector<hb_codepoint_t>& text, const Run& run)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    for (size_t i = run.begin; i < run.end; ++i) {
        if (const hb_script_t script = hb_unicode_script(unicode, text[i]); IsRealScript(script))
            return script;
    }
    for (size_t i = run.begin; i-- > 0;) {
        if (const hb_script_t script = hb_unicode_script(unicode, text[i]); IsRealScript(script))
            return script;
    }
    for (size_t i = run.end; i < text.size(); ++i) {
        if (const hb_script_t script = hb_unicode_script(unicode, text[i]); IsRealScript(script))
            return script;
    }
    return HB_SCRIPT_COMMON;
}

// Right-to-left characters, Arabic digits, direction controls: none is below U+0590.
bool NeedsBidi(hb_codepoint_t character)
{
    if (character < 0x0590)
        return false;
    const FriBidiCharType type = fribidi_get_bidi_type(character);
    return FRIBIDI_IS_RTL(type) || type == FRIBIDI_TYPE_AN || FRIBIDI_IS_EXPLICIT_OR_BN(type) ||
           FRIBIDI_IS_ISOLATE(type);
}

// The runs in visual order: from the highest level down to the lowest odd one, each sequence
// of runs at that level or above is reversed.
void Reorder(std::vector<Run>& runs)
{
    uint8_t highest = 0;
    uint8_t lowestOdd = 255;
    for (const Run& run : runs) {
        highest = std::max(highest, run.level);
        if (run.level % 2 != 0)
            lowestOdd = std::min(lowestOdd, run.level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < runs.size();) {
            size_t j = i;
            while (j < runs.size() && runs[j].level >= level)
                ++j;
            std::reverse(runs.begin() + static_cast<ptrdiff_t>(i),
                         runs.begin() + static_cast<ptrdiff_t>(j));
            i = j == i ? i + 1 : j;
        }
    }
}

// ---- Bars.

// A rectangle in pixels (y downward), drawn as rows of coverage.
struct Bar {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The share of pixel [i, i + 1) inside [from, to), in 1/255.
uint32_t Share(long i, double from, double to)
{
    const double inside =
        std::min(to, static_cast<double>(i) + 1.0) - std::max(from, static_cast<double>(i));
    return inside <= 0 ? 0 : static_cast<uint32_t>(std::lround(std::min(inside, 1.0) * 255));
}

// The pixels of `bar` that get some coverage.
Box InkOf(const Bar& bar)
{
    Box box{static_cast<long>(std::floor(bar.left)), static_cast<long>(std::floor(bar.top)),
            static_cast<long>(std::ceil(bar.right)), static_cast<long>(std::ceil(bar.bottom))};
    while (!box.Empty() && Share(box.left, bar.left, bar.right) == 0)
        ++box.left;
    while (!box.Empty() && Share(box.right - 1, bar.left, bar.right) == 0)
        --box.right;
    while (!box.Empty() && Share(box.top, bar.top, bar.bottom) == 0)
        ++box.top;
    while (!box.Empty() && Share(box.bottom - 1, bar.top, bar.bottom) == 0)
        --box.bottom;
    return box;
}

// ---- The size rules.

unsigned RuleWidth(int64_t advance)
{
    return static_cast<unsigned>(
        std::max(0.0, static_cast<double>(advance) / kUnitsPerPixel + kMargin));
}

unsigned RuleHeight(int32_t lineHeight)
{
    const auto pixels = static_cast<float>(static_cast<double>(lineHeight) / kUnitsPerPixel);
    return static_cast<unsigned>(std::max(pixels, 0.0f) + static_cast<float>(kMargin));
}

// Positions are rounded to whole pixels per glyph, halves upward.
long Rounded(double position)
{
    return static_cast<long>(std::floor(position + 0.5));
}

long Grown(long overhang)
{
    return overhang > 0 ? overhang + kEdgeClearance : 0;
}

} // namespace

// ---- The engine.

struct FloorText::Engine {
    FtLibraryHandle library;
    HbBufferHandle buffer{hb_buffer_create()};
    std::vector<std::unique_ptr<Font>> fonts;
    std::vector<std::unique_ptr<FaceFonts>> faceSets;
    Markup markup;
    // Kept between titles, so that a title allocates nothing once they have grown.
    std::vector<int16_t> fontOf;
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
    std::vector<Run> runs;
    std::vector<PlacedGlyph> glyphs;
    BlockHandle block;
    size_t blockBytes = 0;
    FloorPicture picture;

    Font* FontFor(const FcPattern* pattern);
    FaceFonts& FacesFor(const Markup& markup);
    void ChooseFonts(FaceFonts& faces);
    void Levels();
    void MakeRuns();
    int64_t Shape(FaceFonts& faces);
    void Draw(FaceFonts& faces, int64_t advance);
    bool Canvas(unsigned width, unsigned height);
    void Lay(const GlyphImage& image, long x, long y, long clearFrom);
    void Fill(const Bar& bar, uint32_t solid);
};

Font* FloorText::Engine::FontFor(const FcPattern* pattern)
{
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(pattern, FC_FILE, 0, &file);
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    for (const std::unique_ptr<Font>& font : fonts) {
        if (file != nullptr && IsFont(*font, reinterpret_cast<const char*>(file), index))
            return font.get();
    }
    std::unique_ptr<Font> font = OpenFont(library.get(), pattern);
    if (!font)
        return nullptr;
    fonts.push_back(std::move(font));
    return fonts.back().get();
}

FaceFonts& FloorText::Engine::FacesFor(const Markup& wanted)
{
    for (const std::unique_ptr<FaceFonts>& known : faceSets) {
        if (known->face == wanted.face && known->bold == wanted.bold &&
            known->italic == wanted.italic)
            return *known;
    }
    auto made = std::make_unique<FaceFonts>();
    made->face = wanted.face;
    made->bold = wanted.bold;
    made->italic = wanted.italic;
    made->query = QueryOf(wanted);
    made->pages.resize((kLastCharacter + 1) / kPageSize);
    FcResult result = FcResultNoMatch;
    FcFontSetHandle sorted(FcFontSort(nullptr, made->query.get(), FcTrue, nullptr, &result));
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        if (Font* font = FontFor(sorted->fonts[i])) {
            made->fonts.push_back(font);
            made->hasBlank.push_back(Has(*font, ' '));
        }
    }
    faceSets.push_back(std::move(made));
    return *faceSets.back();
}

// Each character's font; a blank stays in the font before it unless that is a colour font.
void FloorText::Engine::ChooseFonts(FaceFonts& faces)
{
    const std::vector<hb_codepoint_t>& text = markup.text;
    fontOf.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto previous = static_cast<size_t>(i > 0 ? fontOf[i - 1] : 0);
        fontOf[i] =
            text[i] == ' ' && i > 0 && !faces.fonts[previous]->colour && faces.hasBlank[previous]
                ? fontOf[i - 1]
                : FontOf(faces, text[i]);
    }
}

// Each character's embedding level: all 0 unless a right-to-left character is there, else as
// fribidi resolves them, the paragraph's direction from its first strong character.
void FloorText::Engine::Levels()
{
    const std::vector<hb_codepoint_t>& text = markup.text;
    levels.assign(text.size(), 0);
    if (std::none_of(text.begin(), text.end(), NeedsBidi))
        return;
    types.resize(text.size());
    brackets.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        types[i] = fribidi_get_bidi_type(text[i]);
    const auto length = static_cast<FriBidiStrIndex>(text.size());
    fribidi_get_bracket_types(text.data(), length, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                            levels.data()) == 0)
        levels.assign(text.size(), 0);
}

void FloorText::Engine::MakeRuns()
{
    runs.clear();
    for (size_t i = 0; i < markup.text.size(); ++i) {
        const auto level = static_cast<uint8_t>(levels[i]);
        if (!runs.empty() && runs.back().font == fontOf[i] && runs.back().level == level)
            runs.back().end = i + 1;
        else
            runs.push_back(Run{fontOf[i], level, i, i + 1});
    }
    Reorder(runs);
}

// Shapes the runs in visual order into `glyphs`; returns the line's advance.
int64_t FloorText::Engine::Shape(FaceFonts& faces)
{
    glyphs.clear();
    hb_buffer_t* hb = buffer.get();
    const std::vector<hb_codepoint_t>& text = markup.text;
    int64_t x = 0;
    const uint32_t tint = Premultiplied(markup.colour);
    for (const Run& run : runs) {
        Font& font = *faces.fonts[static_cast<size_t>(run.font)];
        Prepare(font, markup.size, tint, faces.query.get());
        hb_buffer_clear_contents(hb);
        hb_buffer_add_codepoints(hb, text.data(), static_cast<int>(text.size()),
                                 static_cast<unsigned>(run.begin),
                                 static_cast<int>(run.end - run.begin));
        hb_buffer_set_direction(hb, run.level % 2 != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(hb, ScriptOf(text, run));
        hb_buffer_set_language(hb, hb_language_get_default());
        hb_buffer_set_flags(
            hb, static_cast<hb_buffer_flags_t>((run.begin == 0 ? HB_BUFFER_FLAG_BOT : 0) |
                                               (run.end == text.size() ? HB_BUFFER_FLAG_EOT : 0)));
        hb_shape(font.hb.get(), hb, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(hb, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(hb, &count);
        for (unsigned i = 0; i < count; ++i) {
            glyphs.push_back(PlacedGlyph{&font, infos[i].codepoint, x + positions[i].x_offset,
                                         -positions[i].y_offset});
            x += positions[i].x_advance;
        }
    }
    return x;
}

// The kept block as a clear picture of `width` x `height`: every byte of the picture is
// written, whatever the host left in it. False, with no picture, when there is no memory.
bool FloorText::Engine::Canvas(unsigned width, unsigned height)
{
    const size_t bytes = size_t{width} * height * 4;
    if (bytes > blockBytes) {
        const size_t rounded = (bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
        block.reset(static_cast<uint8_t*>(std::aligned_alloc(kBlockAlignment, rounded)));
        blockBytes = block ? rounded : 0;
    }
    if (!block) {
        picture = FloorPicture{};
        return false;
    }
    std::memset(block.get(), 0, bytes);
    picture = FloorPicture{block.get(), width, height};
    return true;
}

// Lays `image` with its top-left pixel at (x, y): copied onto the columns from `clearFrom` on,
// which nothing was drawn into yet, laid over the pixels left of them; what falls outside the
// picture is cut.
void FloorText::Engine::Lay(const GlyphImage& image, long x, long y, long clearFrom)
{
    auto* pixels = reinterpret_cast<uint32_t*>(block.get());
    const long width = picture.width;
    const long left = std::max(0L, x), right = std::min(width, x + image.width);
    const long top = std::max(0L, y), bottom = std::min<long>(picture.height, y + image.height);
    if (right <= left)
        return;
    const long split = std::clamp(clearFrom, left, right);
    for (long row = top; row < bottom; ++row) {
        const uint32_t* from = image.pixels.data() + (row - y) * image.width + (left - x);
        uint32_t* to = pixels + row * width + left;
        for (long i = 0; i < split - left; ++i) {
            if (from[i] != 0)
                to[i] = Over(from[i], to[i]);
        }
        std::memcpy(to + (split - left), from + (split - left),
                    static_cast<size_t>(right - split) * 4);
    }
}

void FloorText::Engine::Fill(const Bar& bar, uint32_t solid)
{
    const Box box = InkOf(bar);
    auto* pixels = reinterpret_cast<uint32_t*>(block.get());
    const long left = std::max(0L, box.left), right = std::min<long>(picture.width, box.right);
    const long top = std::max(0L, box.top), bottom = std::min<long>(picture.height, box.bottom);
    for (long row = top; row < bottom; ++row) {
        const uint32_t rowShare = Share(row, bar.top, bar.bottom);
        uint32_t* to = pixels + row * long{picture.width};
        const uint32_t inside = Scaled(solid, rowShare);
        for (long column = left; column < right; ++column) {
            const bool edge = column == box.left || column == box.right - 1;
            const uint32_t pixel =
                edge ? Scaled(inside, Share(column, bar.left, bar.right)) : inside;
            to[column] = Over(pixel, to[column]);
        }
    }
}

// Sizes the picture by the rules (advance + 16 wide, the tallest font's line + 16 high, the
// baseline 10 pixels up or at the deepest descent), grows it where ink would be cut, and
// draws the glyphs, the underline (from the pen or the ink's left, as long as the advance or
// the ink) and the strike line (1 pixel at half the height, across the advance).
void FloorText::Engine::Draw(FaceFonts& faces, int64_t advance)
{
    // The face asked for stands for the line's fonts when the text has no run.
    Prepare(*faces.fonts[0], markup.size, Premultiplied(markup.colour), faces.query.get());
    int32_t descent = 0;
    int32_t tallest = 0;
    for (const Run& run : runs) {
        const Metrics& metrics = faces.fonts[static_cast<size_t>(run.font)]->metrics;
        descent = std::max(descent, metrics.descent);
        tallest = std::max(tallest, metrics.ascent + metrics.descent);
    }
    const unsigned ruleWidth = RuleWidth(advance);
    const unsigned ruleHeight = RuleHeight(tallest);
    const double penY =
        ruleHeight - std::max(kBaseline, std::ceil(static_cast<double>(descent) / kUnitsPerPixel));

    Box ink;
    int64_t extentLeft = 0, extentRight = 0;
    bool anyExtent = false;
    for (const PlacedGlyph& glyph : glyphs) {
        const GlyphImage& image = ImageOf(*glyph.font, glyph.glyph);
        const long x = Rounded(static_cast<double>(glyph.x) / kUnitsPerPixel);
        const long y = Rounded(penY + static_cast<double>(glyph.y) / kUnitsPerPixel);
        ink.Add(image.ink.Moved(x, y));
        if (image.extentRight > image.extentLeft) {
            const int64_t from = glyph.x + image.extentLeft, to = glyph.x + image.extentRight;
            extentLeft = anyExtent ? std::min(extentLeft, from) : from;
            extentRight = anyExtent ? std::max(extentRight, to) : to;
            anyExtent = true;
        }
    }
    const Metrics& first = faces.fonts[0]->metrics;
    const int64_t start = std::min<int64_t>(extentLeft, 0);
    const int64_t length = std::max(anyExtent ? extentRight - extentLeft : 0, advance);
    const double underlineTop =
        penY - static_cast<double>(first.underlinePosition) / kUnitsPerPixel;
    Bar underline{static_cast<double>(start) / kUnitsPerPixel, underlineTop,
                  static_cast<double>(start + length) / kUnitsPerPixel,
                  underlineTop + static_cast<double>(first.underlineThickness) / kUnitsPerPixel};
    const double strikeY = ruleHeight - static_cast<double>(ruleHeight / 2);
    Bar strike{0, strikeY - 0.5, ruleWidth - kMargin, strikeY + 0.5};
    if (markup.underline)
        ink.Add(InkOf(underline));
    if (markup.strikeline)
        ink.Add(InkOf(strike));

    const long growLeft = ink.Empty() ? 0 : Grown(-ink.left);
    const long growTop = ink.Empty() ? 0 : Grown(-ink.top);
    const long growRight = ink.Empty() ? 0 : Grown(ink.right - ruleWidth);
    const long growBottom = ink.Empty() ? 0 : Grown(ink.bottom - ruleHeight);
    if (!Canvas(static_cast<unsigned>(ruleWidth + growLeft + growRight),
                static_cast<unsigned>(ruleHeight + growTop + growBottom)))
        return;

    const double penX = static_cast<double>(growLeft);
    const double pen = penY + static_cast<double>(growTop);
    long drawnRight = std::numeric_limits<long>::min();
    for (const PlacedGlyph& glyph : glyphs) {
        const GlyphImage& image = ImageOf(*glyph.font, glyph.glyph);
        if (image.pixels.empty())
            continue;
        const long x = Rounded(penX + static_cast<double>(glyph.x) / kUnitsPerPixel) + image.left;
        const long y = Rounded(pen + static_cast<double>(glyph.y) / kUnitsPerPixel) + image.top;
        Lay(image, x, y, drawnRight);
        drawnRight = std::max(drawnRight, x + image.width);
    }
    const uint32_t solid = Premultiplied(markup.colour);
    for (Bar* bar : {&underline, &strike}) {
        bar->left += penX, bar->right += penX;
        bar->top += static_cast<double>(growTop), bar->bottom += static_cast<double>(growTop);
    }
    if (markup.underline)
        Fill(underline, solid);
    if (markup.strikeline)
        Fill(strike, solid);
}

FloorText::FloorText() : engine_(std::make_unique<Engine>())
{
    FcInit();
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    engine_->library.reset(library);
}

FloorText::~FloorText() = default;

bool FloorText::Render(std::string_view markup)
{
    Engine& engine = *engine_;
    if (!ReadMarkup(markup, engine.markup))
        return false;
    FaceFonts& faces = engine.FacesFor(engine.markup);
    if (faces.fonts.empty())
        return false;
    engine.ChooseFonts(faces);
    engine.Levels();
    engine.MakeRuns();
    const int64_t advance = engine.Shape(faces);
    engine.Draw(faces, advance);
    return true;
}

FloorPicture FloorText::Picture() const
{
    return engine_->picture;
}

void FloorText::WriteOver()
{
    if (engine_->block)
        std::memset(engine_->block.get(), 0x5A, engine_->blockBytes);
}

} // namespace marquill_bench
