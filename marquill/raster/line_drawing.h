// A placed line drawn into a picture: its glyph images, looked up once for the line,
// composited at their pens' pixels (each position rounded to a whole pixel), glyphs whose
// images overlap through one coverage mask, and the bars of an underline or a strike line; and
// the box of the pixels this will touch, found from the same glyph images, so that a picture can
// grow before it is drawn.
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
