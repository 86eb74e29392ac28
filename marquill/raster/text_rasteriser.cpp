#include "text_rasteriser.h"

#include "ink_growth.h"
#include "laid_out_text.h"
#include "line_drawing.h"
#include "line_placing.h"
#include "rasterisation.h"
#include "render_limits.h"
#include "text_colour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace TavrinBased {

namespace {

// The margin added to the text's advance and to its vertical advance.
constexpr double kMargin = 16;
// The baseline's height above the bottom edge; raised only for fonts whose descent is deeper.
constexpr double kBaseline = 10;
// Only the low 8 bits of the style flags are read.
constexpr unsigned kReadFlags = 0xFF;

double Pixels(int64_t units)
{
    return static_cast<double>(units) / kUnitsPerPixel;
}

// width = total advance + 16, clamped to 0 ... 4294967295 and truncated toward zero.
unsigned BitmapWidth(double advance)
{
    const double width = advance + kMargin;
    if (!(width > 0))
        return 0;
    if (width >= static_cast<double>(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(width);
}

// height = largest vertical advance + 16 in single precision, truncated.
unsigned BitmapHeight(float verticalAdvance)
{
    const float height = std::max(verticalAdvance, 0.0f) + static_cast<float>(kMargin);
    if (height >= static_cast<float>(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(height);
}

// A side of the picture with the growth before and after it, within 32 bits.
unsigned GrownSide(unsigned size, unsigned before, unsigned after)
{
    const uint64_t grown = uint64_t{size} + before + after;
    return static_cast<unsigned>(std::min<uint64_t>(grown, std::numeric_limits<unsigned>::max()));
}

// The baseline of the rules: 10 pixels above the bottom edge, or at the fonts' descent rounded
// up where that is deeper, so that the descenders fit.
double RuleBaseline(double descent)
{
    return std::max(kBaseline, std::ceil(descent));
}

// Where the line goes in its picture, in device pixels (y downward).
struct LinePlacement {
    unsigned ruleWidth = 0; // the picture's size by the rules
    unsigned ruleHeight = 0;
    InkGrowth grown; // what the picture grows by so that no ink is cut
    double penX = 0; // the line's origin in the grown picture
    double penY = 0;
    Bar underline;
    Bar strike;   // by the rules: at height / 2, 1 pixel, across the advance
    PixelBox ink; // the pixels drawn into, in the grown picture
};

// The rules' picture for `line`, grown where the ink of its glyphs (`glyphInk(penX, penY)`, the
// pixels they cover with the pen at (penX, penY)), underline and strike line would be cut, with
// everything moved by the growth at the left and at the top. A picture that the rules already
// make too large for the bitmap limits is refused as it is, unmeasured for ink.
template <typename GlyphInkAt>
LinePlacement PlaceLineInPicture(const ShapedText& text, const PlacedLine& line, unsigned flags,
                                 GlyphInkAt glyphInk)
{
    LinePlacement placement;
    placement.ruleWidth = BitmapWidth(Pixels(line.advance));
    placement.ruleHeight = BitmapHeight(static_cast<float>(Pixels(line.tallestFont)));
    const double ruleBaseline = RuleBaseline(Pixels(line.runDescent));
    // In the rules' picture: the pen on the baseline at x = 0; the strike line from x = 0
    // across the text's advance (width - 16, not the right margin) at the integer half of the
    // height from the bottom, one pixel wide, centred on that height.
    const double penY = placement.ruleHeight - ruleBaseline;
    const double strikeY = placement.ruleHeight - static_cast<double>(placement.ruleHeight / 2);
    const double strikeLength = static_cast<double>(placement.ruleWidth) - kMargin;
    // The underline's length follows the glyphs' outlines: it is measured only when drawn.
    if ((flags & StyleUnderline) != 0)
        placement.underline = UnderlineOf(text, line, 0, penY);
    placement.strike = Bar{0, strikeY - 0.5, strikeLength, strikeY + 0.5};
    if (FitsBitmapLimits(placement.ruleWidth, placement.ruleHeight)) {
        placement.ink = glyphInk(0.0, penY);
        if ((flags & StyleUnderline) != 0)
            placement.ink.Add(BarInk(placement.underline));
        if ((flags & StyleStrikeline) != 0)
            placement.ink.Add(BarInk(placement.strike));
        placement.grown = GrowthForInk(placement.ink, placement.ruleWidth, placement.ruleHeight);
    }
    const double dx = placement.grown.left;
    const double dy = placement.grown.top;
    placement.ink = placement.ink.Moved(placement.grown.left, placement.grown.top);
    placement.penX = dx;
    placement.penY = penY + dy;
    for (Bar* bar : {&placement.underline, &placement.strike}) {
        bar->left += dx, bar->right += dx;
        bar->top += dy, bar->bottom += dy;
    }
    return placement;
}

// Whether the rules' picture of `line` fits the bitmap limits; when it does not, it is refused
// as it is, before any glyph is looked at, and its size is set in `raster`.
bool RulesPictureFits(const PlacedLine& line, TextRaster& raster)
{
    const unsigned width = BitmapWidth(Pixels(line.advance));
    const unsigned height = BitmapHeight(static_cast<float>(Pixels(line.tallestFont)));
    if (FitsBitmapLimits(width, height))
        return true;
    raster.grown = InkGrowth{};
    raster.width = width;
    raster.height = height;
    return false;
}

// Sets the size of `raster` to that of the picture `placement` makes.
void SizeByPlacement(TextRaster& raster, const LinePlacement& placement)
{
    raster.grown = placement.grown;
    raster.width = GrownSide(placement.ruleWidth, raster.grown.left, raster.grown.right);
    raster.height = GrownSide(placement.ruleHeight, raster.grown.top, raster.grown.bottom);
}

// Whether the picture of `line` is refused before the images of its glyphs missing from the
// cache are drawn (`images` and `bounds` as BoundImages found them): where a glyph is one
// FreeType refuses to draw for its size, or where the least ink its glyphs can have takes the
// picture beyond the bitmap limits, by their control boxes and then by their exact bounds. A
// refused picture's size is set in `raster` as that least ink makes it.
bool RefusedBeforeDrawing(TextRaster& raster, const LineImages& images, LineBounds& bounds,
                          const ShapedText& text, const PlacedLine& line, unsigned flags)
{
    if (!bounds.toDraw && !bounds.beyondRenderer)
        return false;
    const auto leastPlacement = [&] {
        return PlaceLineInPicture(text, line, flags, [&](double penX, double penY) {
            return LeastGlyphInk(images, bounds, text, line, penX, penY);
        });
    };
    SizeByPlacement(raster, leastPlacement());
    if (bounds.beyondRenderer)
        return true;
    if (FitsBitmapLimits(raster.width, raster.height))
        return false;
    ExactBounds(text, line, images, bounds);
    SizeByPlacement(raster, leastPlacement());
    return bounds.beyondRenderer || !FitsBitmapLimits(raster.width, raster.height);
}

// The pixels of a picture of `width` x `height` in `memory`, zero-filled; a view of nothing
// when the memory cannot be had. (Writing each pixel once, zeroing only what no glyph is copied
// onto, measured slower than clearing the block and drawing over it, at every size from 12 to
// 288 pixels.)
TargetView PictureIn(BitmapMemory& memory, unsigned width, unsigned height)
{
    const size_t bytes = size_t{width} * 4 * height;
    auto* pixels = reinterpret_cast<uint32_t*>(memory.ZeroFilled(bytes));
    if (pixels == nullptr)
        return TargetView{};
    return TargetView{pixels, static_cast<int>(width), static_cast<int>(height),
                      static_cast<ptrdiff_t>(width) * 4};
}

// Draws the line, its underline and its strike line when asked into `target`, which is clear.
void DrawLine(TextEngine& engine, const LineImages& images, const PlacedLine& line,
              const LinePlacement& placement, unsigned flags, color_t color, TargetView target)
{
    const uint32_t solid = SolidOf(color);
    DrawGlyphs(engine, images, line, placement.penX, placement.penY, target, solid, color.alpha,
               true);
    if ((flags & StyleUnderline) != 0)
        DrawBar(target, placement.underline, solid);
    if ((flags & StyleStrikeline) != 0)
        DrawBar(target, placement.strike, solid);
}

// Makes the bitmap of raster.width x raster.height (checked against the limits before anything
// large is allocated), in new memory or in `memory` when it is given, and draws the line into
// it. Returns why there is no bitmap, or None.
RasterRefusal DrawLineBitmap(TextRaster& raster, BitmapMemory* memory, TextEngine& engine,
                             const LineImages& images, const PlacedLine& line,
                             const LinePlacement& placement, unsigned flags, color_t color)
{
    if (!FitsBitmapLimits(raster.width, raster.height))
        return RasterRefusal::BeyondBitmapLimits;
    if (memory == nullptr) {
        raster.bitmap.reset(CreateARGBBitmapContext(raster.width, raster.height));
        if (!raster.bitmap)
            return RasterRefusal::NoMemory;
        DrawLine(engine, images, line, placement, flags, color, BitmapTarget(raster.bitmap.get()));
        BitmapDrawn(raster.bitmap.get());
        return RasterRefusal::None;
    }
    const TargetView target = PictureIn(*memory, raster.width, raster.height);
    if (target.pixels == nullptr)
        return RasterRefusal::NoMemory;
    DrawLine(engine, images, line, placement, flags, color, target);
    // Only the ink's pixels became other than zero: the next picture need clear no more.
    const PixelBox& ink = placement.ink;
    if (!ink.Empty() && ink.left >= 0 && ink.top >= 0)
        memory->Drawn(raster.width, static_cast<unsigned>(ink.left), static_cast<unsigned>(ink.top),
                      static_cast<unsigned>(std::min<long>(ink.right, raster.width)),
                      static_cast<unsigned>(std::min<long>(ink.bottom, raster.height)));
    return RasterRefusal::None;
}

// The text being drawn, laid out, shaped and placed, and the images of its glyphs, kept for
// the next line of this thread.
struct LineScratch {
    std::string laidOut;
    ShapedText shaped;
    PlacedLine line;
    LineImages images;
    LineBounds bounds;
};

// Reached through a call that is not inlined: in a loadable module every access to a
// thread's own storage is a call into the dynamic loader, and code that holds the reference this
// returns makes that call once instead of at every use.
[[gnu::noinline]] LineScratch& ThisThreadsLine()
{
    thread_local LineScratch scratch;
    return scratch;
}

} // namespace

TextRaster RasteriseTextLine(unsigned flags, unsigned fontSize, const std::string& text,
                             const std::string& faceName, color_t color, BitmapMemory* memory)
{
    flags &= kReadFlags;
    return Rasterise(fontSize, text, [&](TextEngine& engine, unsigned size, TextRaster& raster) {
        LineScratch& scratch = ThisThreadsLine();
        const std::string& laidOut = LaidOutText(text, scratch.laidOut, LineBreaks::AsBlanks);
        const ResolvedFace& face =
            engine.LineFace(faceName, (flags & StyleBold) != 0, (flags & StyleItalic) != 0);
        ShapedText& shaped = scratch.shaped;
        ShapeText(engine, laidOut, engine.FontsFor(face), size, shaped);
        PlacedLine& line = scratch.line;
        PlaceLine(shaped, 0, laidOut.size(), line);
        if (!RulesPictureFits(line, raster)) {
            raster.refusal = RasterRefusal::BeyondBitmapLimits;
            return;
        }
        LineImages& images = scratch.images;
        BoundImages(engine, shaped, line, images, scratch.bounds);
        if (RefusedBeforeDrawing(raster, images, scratch.bounds, shaped, line, flags) ||
            !DrawMissingImages(engine, shaped, line, images)) {
            raster.refusal = RasterRefusal::BeyondBitmapLimits;
            return;
        }
        const LinePlacement placement =
            PlaceLineInPicture(shaped, line, flags, [&](double penX, double penY) {
                return GlyphInk(images, line, penX, penY);
            });
        SizeByPlacement(raster, placement);
        raster.refusal =
            DrawLineBitmap(raster, memory, engine, images, line, placement, flags, color);
    });
}

BitmapContextRef CreateBitmapContextAndDrawText2(unsigned flags, unsigned fontSize,
                                                 const std::string& text,
                                                 const std::string& faceName, color_t color,
                                                 unsigned& width, unsigned& height)
{
    return RasteriseTextLine(flags, fontSize, text, faceName, color).HandOver(width, height);
}

} // namespace TavrinBased
