// The floor the module's drawing is measured against: a minimal program that does only the
// work a title's picture cannot do without, straight on HarfBuzz and FreeType, with its fonts
// found once through fontconfig. It reads one `<font ...>text</font>` and sizes and places the
// picture by the module's rules, so that the two draw pictures of the same size and ink.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace marquill_bench {

// A picture the floor drew: `height` rows of `width` x 4 bytes (B, G, R, A, premultiplied),
// with no slack between them.
struct FloorPicture {
    const uint8_t* pixels = nullptr;
    unsigned width = 0;
    unsigned height = 0;
};

// Draws markups of one shape, `<font face="..." color="..." size="..." fontstyle="...">text
// </font>`, as cheaply as it can: per character a font from a flat table (the face asked for,
// then the fallback fonts fontconfig sorts for it, resolved when the face is first asked for),
// fribidi only for text with right-to-left characters, each run shaped with a kept HarfBuzz
// font and a reused buffer, glyphs from a flat per-font array of images kept tinted in the
// title's colour, and the picture written whole (cleared, then drawn) into one kept block. Not a
// product: no tabs, no boxes for characters no font has (the first font's missing glyph is drawn),
// no limits.
class FloorText {
public:
    FloorText();
    FloorText(const FloorText&) = delete;
    FloorText& operator=(const FloorText&) = delete;
    ~FloorText();

    // Draws `markup` (UTF-8) into the kept block; false, with the previous picture kept, when
    // the markup holds no `<font` element.
    bool Render(std::string_view markup);

    // The last picture drawn; valid until the next Render. Empty before the first.
    FloorPicture Picture() const;

    // Writes over every byte of the kept block, as a host may write over the frame it was
    // handed; the next Render must draw as if it had not.
    void WriteOver();

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

} // namespace marquill_bench
