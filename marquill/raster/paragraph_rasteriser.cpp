#include "paragraph_rasteriser.h"

#include "ink_growth.h"
#include "laid_out_text.h"
#include "line_drawing.h"
#include "line_placing.h"
#include "paragraph_split.h"
#include "rasterisation.h"
#include "render_limits.h"
#include "text_colour.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace TavrinBased {

namespace {

// The margin right of the widest line and below the last one.
constexpr double kMargin = 16;
// The measuring pass breaks lines in a box this wide and tall.
constexpr int64_t kMeasuringSide = 4096;
// Neither side of the bitmap is smaller.
constexpr int64_t kMinimumSide = 16;
// The measuring pass starts its widest line at this width.
constexpr float kNarrowestLine = 1.0f;
// The face used when no installed face has the full name asked for.
constexpr const char* kFallbackFullName = "Times New Roman";
// The largest value either size output takes: what a 16-bit signed box side can hold.
constexpr int64_t kLargestReportedSide = 32767;

// The box of a pass in pixels: the measuring pass writes the block's size into it.
struct TextBox {
    int64_t top = 0;
    int64_t left = 0;
    int64_t bottom = 0;
    int64_t right = 0;
};

// Pixels the bitmap grows by on each side so that no ink is cut; the pen moves with it.
struct Growth {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// Each paragraph shaped once, and broken into the lines the measuring pass measures; the
// drawing pass draws these same lines.
struct LaidOutParagraph {
    ShapedText shaped;
    std::vector<PlacedLine> lines;
};
using ParagraphLayouts = std::vector<LaidOutParagraph>;

// What a pass measures the lines' glyphs by.
enum class InkFrom {
    // Their images, drawn where the engine keeps none.
    Images,
    // The kept images and, for the glyphs without one, the least ink their outlines' control
    // boxes allow (LeastGlyphInk); nothing is drawn.
    ControlBoxes,
    // Likewise, with the outlines' exact bounds.
    ExactBounds,
};

// What a pass found of the glyphs it measured.
struct GlyphsSeen {
    bool toDraw = false;         // some glyph had no kept image
    bool beyondRenderer = false; // FreeType refuses to draw some glyph for its size
};

// What a pass draws with: the engine, the style and, when it draws, the picture and colour.
struct PassTarget {
    TextEngine& engine;
    unsigned flags;
    const TargetView* picture = nullptr; // null: nothing is drawn
    uint32_t solid = 0;
    PixelBox* ink = nullptr; // receives the ink of the lines gone over
    int64_t pictureHeight = 0;
    // Whether lines are measured by their glyph images' ink; when not, by their advance, for a
    // block already too tall for any picture, whose images would be drawn for nothing.
    bool measureInk = true;
    InkFrom inkFrom = InkFrom::Images;
    GlyphsSeen* seen = nullptr; // receives what was found of the glyphs measured, when given
};

// The height the measuring pass gives `layouts`: the sum of the lines' ascents and descents,
// added as the pass adds them, + 16.
double BlockHeight(const ParagraphLayouts& layouts);

// One paragraph per Paragraph of `text`, each without its separator, broken into lines at
// `lineWidth` pixels.
ParagraphLayouts LayOut(TextEngine& engine, const std::string& text, FallbackFonts& fonts,
                        unsigned size, int64_t lineWidth)
{
    ParagraphLayouts layouts;
    for (const Paragraph& paragraph : SplitParagraphs(text)) {
        const std::string_view content(text.data() + paragraph.begin,
                                       paragraph.contentEnd - paragraph.begin);
        LaidOutParagraph laidOut;
        laidOut.shaped = ShapeText(engine, content, fonts, size);
        size_t begin = 0;
        for (const size_t end :
             BreakLines(engine, content, laidOut.shaped, lineWidth * kUnitsPerPixel)) {
            laidOut.lines.push_back(PlaceLine(laidOut.shaped, begin, end));
            begin = end;
        }
        layouts.push_back(std::move(laidOut));
    }
    return layouts;
}

double Pixels(int64_t units)
{
    return static_cast<double>(units) / kUnitsPerPixel;
}

// `y` + `step` in double precision, narrowed to float.
float Advanced(float y, double step)
{
    return static_cast<float>(static_cast<double>(y) + step);
}

// The underline and the strike line of `line` as its style asks, with the pen at (x, y).
std::vector<Bar> BarsOf(const ShapedText& text, const PlacedLine& line, unsigned flags, double x,
                        double y)
{
    std::vector<Bar> bars;
    if ((flags & StyleUnderline) != 0)
        bars.push_back(UnderlineOf(text, line, x, y));
    if ((flags & StyleStrikeline) != 0)
        bars.push_back(StrikeOf(text, line, x, y));
    return bars;
}

// The images of `line`'s glyphs, drawn where the engine keeps none, into `images`; a glyph
// FreeType refuses to draw for its size is recorded in the target's `seen`.
void ResolveLine(const PassTarget& target, const ShapedText& text, const PlacedLine& line,
                 LineImages& images)
{
    ResolveImages(target.engine, text, line, images);
    if (target.seen == nullptr)
        return;
    for (const GlyphImage* image : images)
        target.seen->beyondRenderer =
            target.seen->beyondRenderer || (image != nullptr && image->beyondRenderer);
}

// The kept images of `line`'s glyphs and the bounds of the others, as the target's inkFrom
// asks, drawing none; what was found is recorded in the target's `seen`.
void BoundLine(const PassTarget& target, const ShapedText& text, const PlacedLine& line,
               LineImages& images, LineBounds& bounds)
{
    BoundImages(target.engine, text, line, images, bounds);
    if (target.inkFrom == InkFrom::ExactBounds && bounds.toDraw)
        ExactBounds(text, line, images, bounds);
    if (target.seen == nullptr)
        return;
    target.seen->toDraw = target.seen->toDraw || bounds.toDraw;
    target.seen->beyondRenderer = target.seen->beyondRenderer || bounds.beyondRenderer;
}

// One pass over the paragraphs' lines. Measuring (draw false) never stops and writes the
// block's size into `box`: bottom = the sum of the lines' ascents and descents + 16, right =
// the widest line's image + 16 (at least 17), both truncated. Drawing (draw true) stops at the
// first line whose baseline or descent passes the box's bottom; it draws into the target's
// picture with the pen moved by `pen`, or only goes over what would be drawn when the target
// has none. The target's `ink`, when given, receives the pixels of the lines gone over.
void InteralCalcTextSizeOrDraw(const PassTarget& target, const ParagraphLayouts& layouts, bool draw,
                               TextBox* box, Growth pen = {})
{
    const auto limit = static_cast<float>(box->bottom);
    // The images of one line at a time: a paragraph's glyphs may pass the cache's budget.
    LineImages images;
    LineBounds bounds;
    float y = 0.0f;
    float widest = kNarrowestLine;
    for (const LaidOutParagraph& paragraph : layouts) {
        for (const PlacedLine& line : paragraph.lines) {
            y = Advanced(y, Pixels(line.ascent));
            if (y > limit && draw)
                return;
            // The baseline lies y pixels below the box's top, the box's bottom at the bottom of
            // the picture less the pen's move.
            const double penX = static_cast<double>(pen.left);
            const double penY =
                static_cast<double>(target.pictureHeight - pen.bottom - box->bottom) +
                static_cast<double>(y);
            const std::vector<Bar> bars = BarsOf(paragraph.shaped, line, target.flags, penX, penY);
            const bool drawn = y <= limit && draw && target.picture != nullptr;
            if (target.inkFrom != InkFrom::Images && target.measureInk)
                BoundLine(target, paragraph.shaped, line, images, bounds);
            else if (drawn || target.measureInk)
                ResolveLine(target, paragraph.shaped, line, images);
            if (drawn) {
                DrawGlyphs(target.engine, images, line, penX, penY, *target.picture, target.solid,
                           255);
                for (const Bar& bar : bars)
                    DrawBar(*target.picture, bar, target.solid);
            }
            if (!target.measureInk) {
                widest = std::max(widest, static_cast<float>(std::ceil(Pixels(line.advance))));
                y = Advanced(y, Pixels(line.descent));
                continue;
            }
            PixelBox ink = target.inkFrom == InkFrom::Images
                               ? GlyphInk(images, line, penX, penY)
                               : LeastGlyphInk(images, bounds, paragraph.shaped, line, penX, penY);
            for (const Bar& bar : bars)
                ink.Add(BarInk(bar));
            if (target.ink != nullptr)
                target.ink->Add(ink);
            // The image's right edge in whole pixels from the line's origin.
            if (!ink.Empty())
                widest =
                    std::max(widest, static_cast<float>(static_cast<double>(ink.right) - penX));
            y = Advanced(y, Pixels(line.descent));
            if (y > limit && draw)
                return;
        }
    }
    if (!draw) {
        box->top = 0;
        box->left = 0;
        box->bottom = static_cast<int64_t>(static_cast<double>(y) + kMargin);
        box->right = static_cast<int64_t>(widest) + static_cast<int64_t>(kMargin);
    }
}

double BlockHeight(const ParagraphLayouts& layouts)
{
    float y = 0.0f;
    for (const LaidOutParagraph& paragraph : layouts) {
        for (const PlacedLine& line : paragraph.lines) {
            y = Advanced(y, Pixels(line.ascent));
            y = Advanced(y, Pixels(line.descent));
        }
    }
    return static_cast<double>(y) + kMargin;
}

// ---- The picture.

// Scales all four bytes of every pixel by alpha / 255, rounded: (byte x alpha + 127) / 255 in
// integers. Alpha 255 keeps the pixels as drawn, alpha 0 clears them, and since every byte is
// scaled alike a colour byte never exceeds its pixel's alpha.
void ApplyColourAlpha(unsigned char* pixels, size_t bytes, uint8_t alpha)
{
    if (alpha == 255)
        return;
    for (size_t i = 0; i < bytes; ++i)
        pixels[i] = static_cast<unsigned char>((pixels[i] * alpha + 127u) / 255u);
}

unsigned Reported(int64_t side)
{
    return static_cast<unsigned>(std::clamp<int64_t>(side, 0, kLargestReportedSide));
}

// The block's picture as a pass measures it: the block's box, its size (at least the minimum),
// its growth so that no ink is cut, and the picture's size with the padding.
struct BlockPicture {
    TextBox box;
    int64_t blockWidth = 0;
    int64_t blockHeight = 0;
    InkGrowth grown;
    Growth growth; // the growth with the padding
    int64_t width = 0;
    int64_t height = 0;
    GlyphsSeen seen;

    bool Fits() const
    {
        return FitsBitmapLimits(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
    }
};

// Measures the block with its glyphs' ink taken `from` where it says, and grows it where ink
// would be cut; `padding` clear pixels more go on every side.
BlockPicture MeasureBlock(TextEngine& engine, const ParagraphLayouts& layouts, unsigned flags,
                          unsigned padding, InkFrom from)
{
    BlockPicture picture;
    picture.box = TextBox{0, 0, kMeasuringSide, kMeasuringSide};
    PassTarget measuring{engine, flags};
    measuring.measureInk = BlockHeight(layouts) <= static_cast<double>(kMaxBitmapHeight);
    measuring.inkFrom = from;
    measuring.seen = &picture.seen;
    InteralCalcTextSizeOrDraw(measuring, layouts, false, &picture.box);
    picture.blockWidth = std::max(picture.box.right, kMinimumSide);
    picture.blockHeight = std::max(picture.box.bottom, kMinimumSide);

    // The lines as they will be drawn in the measured box (not the minimum's), and the pixels
    // their ink covers in the block's picture.
    // A block that the rules already make too large is refused as it is, its ink unlooked at.
    PixelBox ink;
    const bool fits = FitsBitmapLimits(static_cast<uint64_t>(picture.blockWidth),
                                       static_cast<uint64_t>(picture.blockHeight));
    if (fits) {
        PassTarget inkOnly{engine, flags};
        inkOnly.ink = &ink;
        inkOnly.pictureHeight = picture.blockHeight;
        inkOnly.inkFrom = from;
        inkOnly.seen = &picture.seen;
        InteralCalcTextSizeOrDraw(inkOnly, layouts, true, &picture.box);
    }
    picture.grown = fits ? GrowthForInk(ink, picture.blockWidth, picture.blockHeight) : InkGrowth{};
    picture.growth =
        Growth{int64_t{picture.grown.left} + padding, int64_t{picture.grown.top} + padding,
               int64_t{picture.grown.right} + padding, int64_t{picture.grown.bottom} + padding};
    picture.width = picture.blockWidth + picture.growth.left + picture.growth.right;
    picture.height = picture.blockHeight + picture.growth.top + picture.growth.bottom;
    return picture;
}

// The block's picture as its glyphs' images make it, measured first by what is known before
// the images the engine keeps none of are drawn: a picture refused already by that (the least
// ink those glyphs can have, by their control boxes and then by their exact bounds), or holding
// a glyph FreeType refuses to draw for its size, is given back with `refused` set, and nothing
// is drawn for it.
BlockPicture MeasureBlockBeforeDrawing(TextEngine& engine, const ParagraphLayouts& layouts,
                                       unsigned flags, unsigned padding, bool& refused)
{
    BlockPicture least = MeasureBlock(engine, layouts, flags, padding, InkFrom::ControlBoxes);
    // With every image kept, the least ink is the images' own: the picture is measured.
    refused = least.seen.beyondRenderer;
    if (refused || !least.seen.toDraw)
        return least;
    if (!least.Fits())
        least = MeasureBlock(engine, layouts, flags, padding, InkFrom::ExactBounds);
    refused = least.seen.beyondRenderer || !least.Fits();
    if (refused)
        return least;
    BlockPicture picture = MeasureBlock(engine, layouts, flags, padding, InkFrom::Images);
    refused = picture.seen.beyondRenderer;
    return picture;
}

// Measures the block, grows it where ink would be cut, makes its bitmap (checked against the
// limits before anything large is allocated, and before the glyphs are drawn), draws the lines
// opaque in the colour and applies the colour's alpha; `padding` clear pixels more go on every
// side. Returns why there is no bitmap, or None.
RasterRefusal DrawBlock(TextRaster& raster, TextEngine& engine, const ParagraphLayouts& layouts,
                        unsigned flags, color_t color, unsigned padding)
{
    bool refused = false;
    BlockPicture block = MeasureBlockBeforeDrawing(engine, layouts, flags, padding, refused);
    raster.grown = {Reported(block.grown.left), Reported(block.grown.top),
                    Reported(block.grown.right), Reported(block.grown.bottom)};
    raster.width = Reported(block.width);
    raster.height = Reported(block.height);
    if (refused || !block.Fits())
        return RasterRefusal::BeyondBitmapLimits;

    raster.bitmap.reset(CreateARGBBitmapContext(raster.width, raster.height));
    if (!raster.bitmap)
        return RasterRefusal::NoMemory;
    // Opaque in the colour; the colour's alpha is applied to the finished pixels.
    const TargetView picture = BitmapTarget(raster.bitmap.get());
    PassTarget drawing{engine, flags, &picture, SolidOf(color, true)};
    drawing.pictureHeight = block.height;
    InteralCalcTextSizeOrDraw(drawing, layouts, true, &block.box, block.growth);
    ApplyColourAlpha(reinterpret_cast<unsigned char*>(picture.pixels),
                     size_t{raster.width} * raster.height * 4, color.alpha);
    BitmapDrawn(raster.bitmap.get());
    return RasterRefusal::None;
}

// The paragraphs of `text` drawn with `padding` clear pixels more on every side.
TextRaster RasterisePadded(unsigned flags, unsigned fontSize, const std::string& text,
                           const std::string& faceName, color_t color, unsigned padding)
{
    return Rasterise(fontSize, text, [&](TextEngine& engine, unsigned size, TextRaster& raster) {
        std::string scratch;
        const std::string& laidOut = LaidOutText(text, scratch, LineBreaks::Kept);
        const ResolvedFace& face = engine.FullNameFace(
            faceName, kFallbackFullName, (flags & StyleBold) != 0, (flags & StyleItalic) != 0);
        const ParagraphLayouts layouts =
            LayOut(engine, laidOut, engine.FontsFor(face), size, kMeasuringSide);
        raster.refusal = DrawBlock(raster, engine, layouts, flags, color, padding);
    });
}

} // namespace

TextRaster RasteriseParagraphs(unsigned flags, unsigned fontSize, const std::string& text,
                               const std::string& faceName, color_t color)
{
    return RasterisePadded(flags, fontSize, text, faceName, color, 0);
}

TextRaster RasteriseParagraphsForTesting(unsigned flags, unsigned fontSize, const std::string& text,
                                         const std::string& faceName, color_t color,
                                         unsigned padding)
{
    return RasterisePadded(flags, fontSize, text, faceName, color, padding);
}

BitmapContextRef CreateBitmapContextAndDrawText(unsigned flags, unsigned fontSize,
                                                const std::string& text,
                                                const std::string& faceName, color_t color,
                                                unsigned& width, unsigned& height)
{
    return RasteriseParagraphs(flags, fontSize, text, faceName, color).HandOver(width, height);
}

} // namespace TavrinBased
