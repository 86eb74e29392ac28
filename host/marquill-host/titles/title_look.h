// How a title stands out from the picture under it: an outline grown from the text's coverage, a
// shadow of the text and its outline, and a box behind each line. The module draws only the
// text; the look is built here from the picture it draws and laid beneath it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/image.h"
#include "base/title_options.h"

namespace marquill_host {

struct TitleLook {
    double outline = 0.0; // the outline's width in pixels beyond the glyphs' edges; 0: none
    Colour outlineColour{0, 0, 0, 255};
    int32_t shadowX = 0; // the shadow's offset in pixels, right and down; 0 and 0: none
    int32_t shadowY = 0;
    Colour shadowColour{0, 0, 0, 160};
    std::optional<Colour> box; // the colour of a box behind each line; none: no box
    uint32_t boxPadding = 0;   // pixels of box left and right of each line's text

    bool operator==(const TitleLook&) const = default;
};

// A colour as the command line writes it: "#RRGGBB" or "RRGGBB" (opaque), "#AARRGGBB", "#RGB",
// or one of the HTML colour names. Nothing for anything else.
std::optional<Colour> ReadColour(std::string_view text);

// The look a title has when the command line asks for nothing else, for frames `frameHeight`
// rows high: a black outline of frameHeight / 288 pixels (3.75 at 1080 rows, as subtitle tools
// draw one of 1 unit on their 288-row reference), no shadow, no box.
TitleLook DefaultLook(uint32_t frameHeight);

// DefaultLook(frameHeight) with what `options` sets. A box gets frameHeight / 100 pixels of
// padding (11 at 1080 rows).
TitleLook LookFor(uint32_t frameHeight, const LookOptions& options);

// How many pixels the look reaches beyond the text picture on any side.
uint32_t LookBleed(const TitleLook& look);

// The coverage of `shape` (its alpha) grown by `radius` pixels in every direction: each pixel
// takes the largest coverage within a disc around it, so antialiased edges stay antialiased. A
// fractional radius blends the two whole discs around it.
Image Dilated(const Image& shape, double radius);

// A rectangle of a text picture, [left, right) x [top, bottom).
struct TextBox {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};

// The text picture `text` dressed in `look`: a picture `bleed` pixels larger on every side with,
// from the bottom up, the box of each of `lines` (padded left and right), the shadow, the
// outline and the text. `bleed` is at least LookBleed(look).
Image Dressed(const Image& text, const std::vector<TextBox>& lines, const TitleLook& look,
              uint32_t bleed);

} // namespace marquill_host
