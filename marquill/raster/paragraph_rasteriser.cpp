#include "paragraph_rasteriser.h"

#include "line_ink.h"
#include "paragraph_split.h"
#include "platform_text.h"
#include "rasterisation.h"
#include "render_limits.h"
#include "sysutils/utf8_repair.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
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

using ParagraphLayouts = std::vector<PangoLayoutPtr>;

// The box of a pass in pixels: the measuring pass writes the block's size into it.
struct TextBox {
    int64_t top = 0;
    int64_t left = 0;
    int64_t bottom = 0;
    int64_t right = 0;
};

// Where the ink of the drawn lines lies, in pixels from the box's top-left corner, y downward.
struct BlockInk {
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;

    void Add(double x0, double y0, double x1, double y1)
    {
        if (!any) {
            any = true;
            left = x0, top = y0, right = x1, bottom = y1;
            return;
        }
        left = std::min(left, x0), top = std::min(top, y0);
        right = std::max(right, x1), bottom = std::max(bottom, y1);
    }
};

// Pixels the bitmap grows by on each side so that no ink is cut; the pen moves with it.
struct Growth {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// ---- The text and its style.

// Italic, strikethrough, underline and bold as attributes over the whole text.
AttrListPtr StyleAttributes(unsigned flags)
{
    AttrListPtr attributes(pango_attr_list_new());
    if ((flags & StyleItalic) != 0)
        pango_attr_list_insert(attributes.get(), pango_attr_style_new(PANGO_STYLE_ITALIC));
    if ((flags & StyleStrikeline) != 0)
        pango_attr_list_insert(attributes.get(), pango_attr_strikethrough_new(TRUE));
    if ((flags & StyleUnderline) != 0)
        pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if ((flags & StyleBold) != 0)
        pango_attr_list_insert(attributes.get(), pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    return attributes;
}

// The text that the paragraphs are laid out from: bytes outside well-formed UTF-8 become U+FFFD
// (one each), where Pango would warn on stderr, and so does NUL, which Pango cannot lay out.
// Returns `text` itself when nothing needs changing, else `scratch` filled with the copy.
const std::string& LaidOutText(const std::string& text, std::string& scratch)
{
    std::string repaired;
    const std::string& source = ZelkorBased::RepairUtf8(text, repaired);
    if (source.find('\0') == std::string::npos)
        return &source == &text ? text : (scratch = std::move(repaired));
    scratch.clear();
    for (const char byte : source) {
        if (byte == '\0')
            scratch.append(ZelkorBased::kUtf8Replacement);
        else
            scratch.push_back(byte);
    }
    return scratch;
}

// One layout per paragraph on the engine's context, in text order, each holding its paragraph
// without the separator: Pango would lay out an empty extra line after a trailing one. The
// layouts are the caller's and must go before the engine's KeepCachesBounded().
ParagraphLayouts MakeLayouts(TextEngine& engine, const std::string& text,
                             const PangoFontDescription& font, PangoAttrList* attributes)
{
    ParagraphLayouts layouts;
    for (const Paragraph& paragraph : SplitParagraphs(text)) {
        PangoLayoutPtr layout(pango_layout_new(engine.Context()));
        pango_layout_set_font_description(layout.get(), &font);
        pango_layout_set_attributes(layout.get(), attributes);
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_text(layout.get(), text.data() + paragraph.begin,
                              static_cast<int>(paragraph.contentEnd - paragraph.begin));
        layouts.push_back(std::move(layout));
    }
    return layouts;
}

// ---- The two passes.

double Pixels(int units) { return static_cast<double>(units) / PANGO_SCALE; }

// `y` + `step` in double precision, narrowed to float.
float Advanced(float y, double step) { return static_cast<float>(static_cast<double>(y) + step); }

// One pass over the paragraphs. Measuring (draw false) breaks lines at the box's width, never
// stops, and writes the block's size into `box`: bottom = the sum of the lines' ascents and
// descents + 16, right = the widest line's ink + 16 (at least 17), both truncated. Drawing
// (draw true) breaks lines at the box's width too and stops at the first line whose baseline or
// descent passes the box's bottom; it draws into `context` with the pen moved by `pen`, or only
// goes over what would be drawn when `context` is null. `ink`, when given, receives the ink of
// the lines the pass goes over.
void InteralCalcTextSizeOrDraw(cairo_t* context, const ParagraphLayouts& layouts, bool draw,
                               TextBox* box, BlockInk* ink = nullptr, Growth pen = {})
{
    const int64_t lineWidth = box->right - box->left;
    const auto limit = static_cast<float>(box->bottom);
    float y = 0.0f;
    float widest = kNarrowestLine;
    for (const PangoLayoutPtr& layout : layouts) {
        pango_layout_set_width(layout.get(), static_cast<int>(std::min<int64_t>(
                                                 lineWidth * PANGO_SCALE, INT_MAX)));
        for (GSList* lines = pango_layout_get_lines_readonly(layout.get()); lines != nullptr;
             lines = lines->next) {
            auto* line = static_cast<PangoLayoutLine*>(lines->data);
            PangoRectangle inkRect;
            PangoRectangle logical;
            pango_layout_line_get_extents(line, &inkRect, &logical);
            y = Advanced(y, Pixels(-logical.y));  // the line's ascent
            if (y > limit && draw)
                return;
            if (y <= limit && draw && context != nullptr) {
                // Drawing coordinates put the baseline y pixels below the box's top.
                const DevicePoint at =
                    DeviceFromDrawing(context, static_cast<double>(pen.left),
                                      static_cast<double>(box->bottom + pen.bottom) - y);
                cairo_move_to(context, at.x, at.y);
                pango_cairo_show_layout_line(context, line);
            }
            if (inkRect.width > 0 && inkRect.height > 0 && ink != nullptr)
                ink->Add(Pixels(inkRect.x), y + Pixels(inkRect.y),
                         Pixels(inkRect.x + inkRect.width), y + Pixels(inkRect.y + inkRect.height));
            // The image's right edge in whole pixels, as the line's ink covers them.
            const double imageRight = std::ceil(Pixels(inkRect.x + inkRect.width));
            widest = std::max(widest, static_cast<float>(imageRight));
            y = Advanced(y, Pixels(logical.y + logical.height));  // the line's descent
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

// ---- Growth where ink would be cut.

// The pixels with ink that the lines, drawn in `box` as the drawing pass draws them, put
// inside `window` but outside the `width` x `height` picture at the box's corner: the lines go,
// opaque, into a scratch bitmap that covers the window, so the pixels are exactly those the
// picture would get; only those outside the picture are looked at. An empty window when there
// are none; std::nullopt when the scratch bitmap cannot be had.
std::optional<PixelBox> DrawnInkOutside(const ParagraphLayouts& layouts, TextBox box,
                                        const PixelBox& window, int64_t width,
                                           int64_t height)
{
    if (window.Empty())
        return PixelBox{};
    const auto scratchWidth = static_cast<uint64_t>(window.right - window.left);
    const auto scratchHeight = static_cast<uint64_t>(window.bottom - window.top);
    if (!FitsBitmapLimits(scratchWidth, scratchHeight))
        return std::nullopt;
    const OwnedBitmapContext scratch(CreateARGBBitmapContext(
        static_cast<unsigned>(scratchWidth), static_cast<unsigned>(scratchHeight)));
    if (!scratch)
        return std::nullopt;
    cairo_set_source_rgb(scratch.get(), 0, 0, 0);
    // The pen that puts the box's point (x, y) at the scratch bitmap's (x - left, y - top).
    const Growth pen{-window.left, 0, 0, window.bottom - box.bottom};
    InteralCalcTextSizeOrDraw(scratch.get(), layouts, true, &box, nullptr, pen);

    const auto* pixels = static_cast<const uint8_t*>(BitmapContextGetData(scratch.get()));
    PixelBox ink{window.right, window.bottom, window.left, window.top};
    const auto look = [&](int64_t y, int64_t fromX, int64_t toX) {
        const uint8_t* row = pixels + static_cast<uint64_t>(y - window.top) * scratchWidth * 4;
        for (int64_t x = fromX; x < toX; ++x) {
            if (row[static_cast<uint64_t>(x - window.left) * 4 + 3] == 0)
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x + 1);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    };
    for (int64_t y = window.top; y < window.bottom; ++y) {
        if (y < 0 || y >= height) {
            look(y, window.left, window.right);
        } else {
            look(y, window.left, std::min<int64_t>(0, window.right));
            look(y, std::max(width, window.left), window.right);
        }
    }
    return ink.Empty() ? PixelBox{} : ink;
}

// What the picture must add on each side of `width` x `height` so that no ink of the lines
// drawn in `box` is cut, 0 on each side where the ink lies inside. The ink extents the layout
// reports (`ink`) say whether ink may pass an edge at all; they add up unrounded glyph
// positions and outlines while the drawn pixels are hinted and anti-aliased, so they may be a
// pixel or so off. Where they come within that slack of an edge, the lines are drawn into a
// scratch bitmap that holds all of their ink, and the pixels outside the picture count. The scratch bitmap covers
// the whole block rather than the strips beyond its edges: the drawing library (cairo 1.16)
// can lose a row of a glyph whose image a bitmap's edge cuts, which a strip's inner edge would
// do. Where the scratch bitmap cannot be had, the extents' overhang and the slack count.
Growth GrowthFor(const ParagraphLayouts& layouts, const TextBox& box, const BlockInk& ink,
                 int64_t width, int64_t height)
{
    Growth growth;
    if (!ink.any)
        return growth;
    // Where the drawn ink can be at all.
    const PixelBox reach{static_cast<int64_t>(std::floor(ink.left)) - kInkSlack,
                            static_cast<int64_t>(std::floor(ink.top)) - kInkSlack,
                            static_cast<int64_t>(std::ceil(ink.right)) + kInkSlack,
                            static_cast<int64_t>(std::ceil(ink.bottom)) + kInkSlack};
    if (reach.left >= 0 && reach.top >= 0 && reach.right <= width && reach.bottom <= height)
        return growth;
    const PixelBox window{std::min<int64_t>(reach.left, 0), std::min<int64_t>(reach.top, 0),
                             std::max(reach.right, width), std::max(reach.bottom, height)};
    const PixelBox drawn =
        DrawnInkOutside(layouts, box, window, width, height).value_or(reach);
    if (drawn.Empty())
        return growth;
    // A side that grows keeps one clear pixel past its outermost ink, for the same loss of a
    // row at an edge that cuts a glyph's image.
    const auto grown = [](int64_t pixels) { return pixels > 0 ? pixels + kEdgeClearance : 0; };
    growth.left = grown(-drawn.left);
    growth.top = grown(-drawn.top);
    growth.right = grown(drawn.right - width);
    growth.bottom = grown(drawn.bottom - height);
    return growth;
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

// Measures the block, grows it where ink would be cut, makes its bitmap (checked against the
// limits before anything large is allocated), draws the lines opaque in the colour and applies
// the colour's alpha; `padding` clear pixels more go on every side. Returns why there is no
// bitmap, or None.
RasterRefusal DrawBlock(TextRaster& raster, const ParagraphLayouts& layouts, color_t color,
                        unsigned padding)
{
    TextBox box{0, 0, kMeasuringSide, kMeasuringSide};
    InteralCalcTextSizeOrDraw(nullptr, layouts, false, &box);
    const int64_t blockWidth = std::max(box.right, kMinimumSide);
    const int64_t blockHeight = std::max(box.bottom, kMinimumSide);

    // The lines as they will be drawn in the measured box (not the minimum's), and what their
    // ink needs.
    BlockInk ink;
    InteralCalcTextSizeOrDraw(nullptr, layouts, true, &box, &ink);
    // A block that the rules already make too large is refused as it is.
    Growth growth;
    if (FitsBitmapLimits(static_cast<uint64_t>(blockWidth), static_cast<uint64_t>(blockHeight)))
        growth = GrowthFor(layouts, box, ink, blockWidth, blockHeight);
    raster.grown = {Reported(growth.left), Reported(growth.top), Reported(growth.right),
                    Reported(growth.bottom)};
    growth.left += padding, growth.top += padding;
    growth.right += padding, growth.bottom += padding;
    const int64_t pictureWidth = blockWidth + growth.left + growth.right;
    const int64_t pictureHeight = blockHeight + growth.top + growth.bottom;
    raster.width = Reported(pictureWidth);
    raster.height = Reported(pictureHeight);
    if (!FitsBitmapLimits(static_cast<uint64_t>(pictureWidth),
                          static_cast<uint64_t>(pictureHeight)))
        return RasterRefusal::BeyondBitmapLimits;

    raster.bitmap.reset(CreateARGBBitmapContext(raster.width, raster.height));
    if (!raster.bitmap)
        return RasterRefusal::NoMemory;
    cairo_t* context = raster.bitmap.get();
    // Opaque in the colour, each channel / 255 in double precision narrowed to float; the
    // colour's alpha is applied to the finished pixels.
    const auto channel = [](uint8_t value) { return static_cast<float>(value / 255.0); };
    cairo_set_source_rgb(context, channel(color.red), channel(color.green), channel(color.blue));
    InteralCalcTextSizeOrDraw(context, layouts, true, &box, nullptr, growth);
    ApplyColourAlpha(static_cast<unsigned char*>(BitmapContextGetData(context)),
                     size_t{raster.width} * raster.height * 4, color.alpha);
    cairo_surface_mark_dirty(cairo_get_target(context));
    return RasterRefusal::None;
}

// Tells the engine what the lines of `layouts` have put in its font map.
void NoteLaidOut(TextEngine& engine, const ParagraphLayouts& layouts)
{
    for (const PangoLayoutPtr& layout : layouts) {
        for (GSList* lines = pango_layout_get_lines_readonly(layout.get()); lines != nullptr;
             lines = lines->next)
            engine.NoteDrawn(static_cast<PangoLayoutLine*>(lines->data));
    }
}

} // namespace

TextRaster RasteriseParagraphs(unsigned flags, unsigned fontSize, const std::string& text,
                               const std::string& faceName, color_t color,
                               unsigned padding)
{
    return Rasterise(fontSize, text, [&](TextEngine& engine, unsigned size, TextRaster& raster) {
        std::string scratch;
        const std::string& laidOut = LaidOutText(text, scratch);
        const FontDescriptionPtr font = engine.FullNameFont(faceName, kFallbackFullName, size);
        const AttrListPtr attributes = StyleAttributes(flags);
        const ParagraphLayouts layouts = MakeLayouts(engine, laidOut, *font, attributes.get());
        raster.refusal = DrawBlock(raster, layouts, color, padding);
        NoteLaidOut(engine, layouts);
    });
}

BitmapContextRef CreateBitmapContextAndDrawText(unsigned flags, unsigned fontSize,
                                                const std::string& text,
                                                const std::string& faceName, color_t color,
                                                unsigned& width, unsigned& height)
{
    return RasteriseParagraphs(flags, fontSize, text, faceName, color).HandOver(width, height);
}

} // namespace TavrinBased
