#include "titles/title_look.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "subtitles/subtitle_text.h"

namespace marquill_host {
namespace {

// The largest byte of each window of 2 * half + 1 bytes of `row`, centred on each position;
// bytes beyond the row count as 0. Van Herk and Gil-Werman: the window's maximum is the larger
// of a suffix maximum of the block it starts in and a prefix maximum of the block it ends in,
// blocks being one window long, so each byte costs three comparisons whatever the window.
void SlidingMax(const uint8_t* row, uint32_t width, uint32_t half, uint8_t* out,
                std::vector<uint8_t>& prefix, std::vector<uint8_t>& suffix)
{
    if (half == 0) {
        std::copy(row, row + width, out);
        return;
    }
    const size_t window = size_t{half} * 2 + 1;
    const size_t padded = width + size_t{half} * 2;
    const size_t blocks = (padded + window - 1) / window;
    prefix.assign(blocks * window, 0);
    suffix.assign(blocks * window, 0);
    for (size_t i = 0; i < width; ++i)
        prefix[i + half] = suffix[i + half] = row[i];
    for (size_t start = 0; start < prefix.size(); start += window) {
        for (size_t i = start + 1; i < start + window; ++i)
            prefix[i] = std::max(prefix[i], prefix[i - 1]);
        for (size_t i = start + window - 1; i-- > start;)
            suffix[i] = std::max(suffix[i], suffix[i + 1]);
    }
    // The window centred on x covers padded positions x ... x + window - 1.
    for (size_t x = 0; x < width; ++x)
        out[x] = std::max(suffix[x], prefix[x + window - 1]);
}

// The coverage plane of `shape` grown by the disc of whole radius `radius`: the offsets (dx, dy)
// with dx^2 + dy^2 <= (radius + 1/2)^2, which makes small discs round rather than square.
std::vector<uint8_t> DiscMax(const std::vector<uint8_t>& plane, uint32_t width, uint32_t height,
                             uint32_t radius)
{
    if (radius == 0)
        return plane;
    const double reach = radius + 0.5;
    std::vector<uint32_t> halves(size_t{radius} * 2 + 1);
    for (int dy = -int(radius); dy <= int(radius); ++dy)
        halves[size_t(dy + int(radius))] =
            static_cast<uint32_t>(std::floor(std::sqrt(reach * reach - double(dy) * dy)));
    // Each row's sliding maxima, one plane per half-width that the disc uses.
    std::vector<std::vector<uint8_t>> byHalf(radius + 1);
    std::vector<uint8_t> prefix, suffix;
    for (const uint32_t half : halves) {
        if (!byHalf[half].empty())
            continue;
        byHalf[half].resize(plane.size());
        for (uint32_t y = 0; y < height; ++y)
            SlidingMax(&plane[size_t{y} * width], width, half, &byHalf[half][size_t{y} * width],
                       prefix, suffix);
    }
    std::vector<uint8_t> grown(plane.size(), 0);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = &grown[size_t{y} * width];
        for (int dy = -int(radius); dy <= int(radius); ++dy) {
            const int64_t source = int64_t{y} + dy;
            if (source < 0 || source >= height)
                continue;
            const uint8_t* in = &byHalf[halves[size_t(dy + int(radius))]][size_t(source) * width];
            for (uint32_t x = 0; x < width; ++x)
                out[x] = std::max(out[x], in[x]);
        }
    }
    return grown;
}

std::vector<uint8_t> AlphaPlane(const Image& image)
{
    std::vector<uint8_t> plane(size_t{image.width()} * image.height());
    for (uint32_t y = 0; y < image.height(); ++y) {
        const uint8_t* row = image.Row(y);
        for (uint32_t x = 0; x < image.width(); ++x)
            plane[size_t{y} * image.width() + x] = row[size_t{x} * 4 + 3];
    }
    return plane;
}

// A picture of `image`'s size and `plane`'s coverage, in white.
Image FromPlane(const std::vector<uint8_t>& plane, uint32_t width, uint32_t height)
{
    Image image(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image.Row(y);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t coverage = plane[size_t{y} * width + x];
            row[size_t{x} * 4] = row[size_t{x} * 4 + 1] = row[size_t{x} * 4 + 2] =
                row[size_t{x} * 4 + 3] = coverage;
        }
    }
    return image;
}

// `image` inside a transparent border of `border` pixels.
Image Bordered(const Image& image, uint32_t border)
{
    Image framed(image.width() + border * 2, image.height() + border * 2);
    CompositeOver(framed, image, border, border);
    return framed;
}

} // namespace

std::optional<Colour> ReadColour(std::string_view text)
{
    // The subtitle reader's colour values: names, #RGB, #RRGGBB and #AARRGGBB, as "#" and
    // upper-case hexadecimal digits.
    const std::string hex = ReadColorValue(text);
    if (hex.empty())
        return std::nullopt;
    const auto byte = [&](size_t at) {
        return static_cast<uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16));
    };
    if (hex.size() == 7)
        return Colour{byte(1), byte(3), byte(5), 255};
    return Colour{byte(3), byte(5), byte(7), byte(1)};
}

TitleLook DefaultLook(uint32_t frameHeight)
{
    TitleLook look;
    look.outline = frameHeight / 288.0;
    return look;
}

TitleLook LookFor(uint32_t frameHeight, const LookOptions& options)
{
    TitleLook look = DefaultLook(frameHeight);
    look.outline = options.outline.value_or(look.outline);
    look.outlineColour = options.outlineColour.value_or(look.outlineColour);
    look.shadowX = look.shadowY = options.shadow.value_or(look.shadowX);
    look.shadowColour = options.shadowColour.value_or(look.shadowColour);
    look.box = options.box;
    look.boxPadding = (frameHeight + 50) / 100;
    return look;
}

uint32_t LookBleed(const TitleLook& look)
{
    const double outline = std::max(0.0, look.outline);
    const uint32_t shadow = static_cast<uint32_t>(std::max(std::abs(look.shadowX),
                                                           std::abs(look.shadowY)));
    const uint32_t box = look.box ? look.boxPadding : 0;
    return std::max(static_cast<uint32_t>(std::ceil(outline)) + 1 + shadow, box);
}

Image Dilated(const Image& shape, double radius)
{
    const uint32_t width = shape.width();
    const uint32_t height = shape.height();
    const std::vector<uint8_t> plane = AlphaPlane(shape);
    if (radius <= 0.0)
        return FromPlane(plane, width, height);
    const uint32_t whole = static_cast<uint32_t>(std::floor(radius));
    const double fraction = radius - whole;
    std::vector<uint8_t> grown = DiscMax(plane, width, height, whole);
    if (fraction > 1.0 / 64) {
        const std::vector<uint8_t> wider = DiscMax(plane, width, height, whole + 1);
        for (size_t i = 0; i < grown.size(); ++i)
            grown[i] = static_cast<uint8_t>(std::lround(grown[i] + (wider[i] - grown[i]) * fraction));
    }
    return FromPlane(grown, width, height);
}

Image Dressed(const Image& text, const std::vector<TextBox>& lines, const TitleLook& look,
              uint32_t bleed)
{
    const Image framed = Bordered(text, bleed);
    Image dressed(framed.width(), framed.height());
    if (look.box) {
        for (const TextBox& line : lines)
            dressed.Fill(line.left + bleed - look.boxPadding, line.top + bleed,
                         line.right + bleed + look.boxPadding, line.bottom + bleed, *look.box);
    }
    // The shape the shadow is cast by: the text with its outline.
    const bool outlined = look.outline > 0.0;
    const Image shape = outlined ? Dilated(framed, look.outline) : Image();
    if (look.shadowX != 0 || look.shadowY != 0)
        CompositeOver(dressed, Tinted(outlined ? shape : framed, look.shadowColour), look.shadowX,
                      look.shadowY);
    if (outlined)
        CompositeOver(dressed, Tinted(shape, look.outlineColour), 0, 0);
    CompositeOver(dressed, framed, 0, 0);
    return dressed;
}

} // namespace marquill_host
