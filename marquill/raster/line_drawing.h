// A placed line drawn into a picture: its glyph images, looked up once for the line,
// composited at their pens' pixels (each position rounded to a whole pixel), glyphs whose
// images overlap through one coverage mask, and the bars of an underline or a strike line; and
// the box of the pixels this will touch, found from the same glyph images, so that a picture can
// grow before it is drawn; and, before any image missing from the cache is drawn, the least box
// those pixels can take, from the glyphs' outlines, so that a picture beyond the limits is
// refused before its glyphs are drawn.
#pragma once

#include "compositor.h"
#include "font_face.h"
#include "line_placing.h"
#include "text_engine.h"

#include <vector>

namespace TavrinBased {

// The image of each glyph of a placed line, in the line's order: null where the glyph draws
// nothing (its font could not be opened).
using LineImages = std::vector<const GlyphImage*>;

// Looks up the image of every glyph of `line` in `engine` once, into `images` (its earlier
// contents replaced; its memory reused). The images stay valid until the engine's next
// PinFromHere or KeepCachesBounded, which this call starts a span with.
void ResolveImages(TextEngine& engine, const ShapedText& text, const PlacedLine& line,
                   LineImages& images);

// What is known of a line's glyphs before the images missing from the cache are drawn: for each
// glyph without a kept image, its fate and box as its face finds them (FontFace::BoundsOfGlyph).
struct LineBounds {
    std::vector<GlyphBounds> glyphs; // in the line's order; read where no image is kept
    bool toDraw = false;             // some glyph has no kept image
    bool beyondRenderer = false;     // some glyph is one FreeType refuses to draw for its size
};

// Looks up the kept image of every glyph of `line` in `engine` into `images` (null where none is
// kept, or nothing draws), drawing none, and the bounds of the others into `bounds`, from their
// outlines' control boxes. Both are replaced, their memory reused. Starts a span as
// ResolveImages does; DrawMissingImages then completes the images in the same span.
void BoundImages(TextEngine& engine, const ShapedText& text, const PlacedLine& line,
                 LineImages& images, LineBounds& bounds);

// The bounds of the glyphs of `line` without a kept image found again from their outlines' exact
// bounds, which take longer than the control boxes and lie within them.
void ExactBounds(const ShapedText& text, const PlacedLine& line, const LineImages& images,
                 LineBounds& bounds);

// The least box the pixels of `line`'s glyphs that are not clear can take with the pen at
// (penX, penY): the kept images' ink, and for each outline yet to be drawn its box less
// OutlineInkShortfall on each side (antialiasing, rounding and contours that draw nothing may
// leave the edges of a drawn image clear); a strike's box adds nothing, for its bitmap may have
// clear margins. GlyphInk of the drawn images holds it whenever each drawn outline's ink reaches
// to within that shortfall of its bounds.
PixelBox LeastGlyphInk(const LineImages& images, const LineBounds& bounds, const ShapedText& text,
                       const PlacedLine& line, double penX, double penY);

// Draws, into `images`, the image of every glyph of `line` that BoundImages found none kept for,
// in the same span. Returns false when FreeType refused one for its size (beyondRenderer).
bool DrawMissingImages(TextEngine& engine, const ShapedText& text, const PlacedLine& line,
                       LineImages& images);

// A filled rectangle in device pixels (y downward), fractional edges anti-aliased.
struct Bar {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The underline of `line` with its pen at device point (penX, penY): one bar under the whole
// advance, at the position and thickness of the face asked for.
Bar UnderlineOf(const ShapedText& text, const PlacedLine& line, double penX, double penY);

// The strike line of `line` likewise, at the face's strike position and thickness.
Bar StrikeOf(const ShapedText& text, const PlacedLine& line, double penX, double penY);

// The pixels of `line`'s glyphs, whose images are `images`, with the pen at (penX, penY) that
// are not clear.
PixelBox GlyphInk(const LineImages& images, const PlacedLine& line, double penX, double penY);

// The pixels `bar` covers.
PixelBox BarInk(const Bar& bar);

// Draws the glyphs of `line`, whose images are `images` (from `engine`), with the pen at (penX,
// penY) into `target` in `solid` (a premultiplied word); colour glyphs keep their own colours,
// scaled by `colourAlpha`. Within a run, grey glyphs whose images overlap add their coverage
// in one mask before the colour is laid over once; the others are composited one by one, which
// gives the same pixels. With `targetClear`, nothing has been drawn into the target yet: a
// grey glyph whose image starts right of everything drawn before it is copied in, already in its
// colour.
void DrawGlyphs(TextEngine& engine, const LineImages& images, const PlacedLine& line, double penX,
                double penY, TargetView target, uint32_t solid, uint8_t colourAlpha,
                bool targetClear = false);

// Draws `bar` into `target` in `solid`.
void DrawBar(TargetView target, const Bar& bar, uint32_t solid);

} // namespace TavrinBased
