// Feeds arbitrary text, style, size, face and colour to the paragraph rasteriser. Its picture
// must keep the rules its header gives whatever the text: a size of at least 16 x 16 within the
// bitmap limits, reported as drawn; a null picture only past those limits, with the size
// measured (0 x 0 past the font size limit); premultiplied pixels whose colour bytes never pass
// their alpha, and no alpha above the colour's own (every byte is scaled by it).

#include "bitmap_context.h"
#include "paragraph_rasteriser.h"
#include "render_limits.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace TavrinBased;

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Faces the input chooses among: one the test fonts hold, another style of its family, and a
// name no font has (drawn in the fallback face).
const char* const kFaces[] = {"DejaVu Sans", "DejaVu Serif Bold Italic", "No Such Face"};

} // namespace

// Bytes 0-6: style flags, font size (0 to 95, 0 meaning 12), face, colour R, G, B, A; the rest
// is the text, at most 2 KiB so that each input stays quick.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kHead = 7;
    if (size < kHead || size - kHead > 2048)
        return 0;
    const unsigned flags = data[0] & 0xF;
    const unsigned fontSize = data[1] % 96;
    const std::string face = kFaces[data[2] % 3];
    const color_t colour{data[3], data[4], data[5], data[6]};
    const std::string text(reinterpret_cast<const char*>(data) + kHead, size - kHead);
    unsigned width = 1;
    unsigned height = 1;
    const OwnedBitmapContext picture(
        CreateBitmapContextAndDrawText(flags, fontSize, text, face, colour, width, height));
    Check(width <= 32767 && height <= 32767);
    if (!picture) {
        Check(!FitsBitmapLimits(width, height));
        return 0;
    }
    Check(width >= 16 && height >= 16 && FitsBitmapLimits(width, height));
    const auto* pixels = static_cast<const uint8_t*>(BitmapContextGetData(picture.get()));
    Check(pixels != nullptr);
    // Rows of width x 4 bytes, B, G, R, A; every byte is read, so the sanitizer sees any outside.
    for (size_t i = 0; i < size_t{width} * height * 4; i += 4) {
        const uint8_t alpha = pixels[i + 3];
        Check(pixels[i] <= alpha && pixels[i + 1] <= alpha && pixels[i + 2] <= alpha);
        Check(alpha <= colour.alpha);
    }
    return 0;
}
