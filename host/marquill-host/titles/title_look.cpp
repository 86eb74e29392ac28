#include "titles/title_look.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "subtitles/subtitle_text.h"

namespace marquill_host {
namespace {

// The sliding maxima of every row of a `width` x `height` coverage plane: for half-width h,
// each byte's largest neighbour within h columns of it on its row (bytes beyond the row count as
// 0). Each half-width comes from the one below it in one pass, h + 1 at x being the largest of
// h at x - 1, x and x + 1, a loop the compiler turns into vector instructions.
class RowMaxima {
public:
    RowMaxima(const std::vector<uint8_t>& plane, uint32_t width, uint32_t height)
        : width_(width), height_(height)
    {
        byHalf_.push_back(plane);
    }

    const std::vector<uint8_t>& For(uint32_t half)
    {
        while (byHalf_.size() <= half) {
            const std::vector<uint8_t>& narrower = byHalf_.back();
            std::vector<uint8_t> wider(narrower.size());
            for (uint32_t y = 0; y < height_ && width_ > 0; ++y) {
                const uint8_t* in = &narrower[size_t{y} * width_];
                uint8_t* out = &wider[size_t{y} * width_];
                if (width_ == 1) {
                    out[0] = in[0];
                    continue;
                }
                out[0] = std::max(in[0], in[1]);
                for (uint32_t x = 1; x + 1 < width_; ++x)
                    out[x] = std::max({in[x - 1], in[x], in[x + 1]});
                out[width_ - 1] = std::max(in[width_ - 2], in[width_ - 1]);
            }
            byHalf_.push_back(std::move(wider));
        }
        return byHalf_[half];
    }

private:
    uint32_t width_, height_;
    std::vector<std::vector<uint8_t>> byHalf_;
};

// The coverage plane grown by the disc of whole radius `radius`: the offsets (dx, dy) with
// dx^2 + dy^2 <= (radius + 1/2)^2, which makes small discs round rather than square. Each
// output row is the largest, over dy, of row y + dy's sliding maximum of that dy's half-width.
std::vector<uint8_t> DiscMax(RowMaxima& maxima, const std::vector<uint8_t>& plane, uint32_t width,
                             uint32_t height, uint32_t radius)
{
    if (radius == 0)
        return plane;
    const double reach = radius + 0.5;
    std::vector<uint8_t> grown(plane.size(), 0);
    for (int dy = -int(radius); dy <= int(radius); ++dy) {
        const uint32_t half =
            static_cast<uint32_t>(std::floor(std::sqrt(reach * reach - double(dy) * dy)));
        const std::vector<uint8_t>& rows = maxima.For(half);
        const uint32_t first = static_cast<uint32_t>(std::max(0, -dy));
        const uint32_t last =
            static_cast<uint32_t>(std::min<int64_t>(height, int64_t{height} - dy));
        for (uint32_t y = first; y < last; ++y) {
            uint8_t* out = &grown[size_t{y} * width];
            const uint8_t* in = &rows[size_t(int64_t{y} + dy) * width];
            for (uint32_t x = 0; x < width; ++x)
                out[x] = std::max(out[x], in[x]);
        }
    }
    return grown;
}

// The coverage plane grown by `radius`, a fractional radius blending the two whole discs
// around it.
std::vector<uint8_t> GrownCoverage(const std::vector<uint8_t>& plane, uint32_t width,
                                   uint32_t height, double radius)
{
    if (radius <= 0.0)
        return plane;
    RowMaxima maxima(plane, width, height);
    const uint32_t whole = static_cast<uint32_t>(std::floor(radius));
    const unsigned fraction = static_cast<unsigned>(std::lround((radius - whole) * 256));
    std::vector<uint8_t> grown = DiscMax(maxima, plane, width, height, whole);
    if (fraction >= 4) {
        const std::vector<uint8_t> wider = DiscMax(maxima, plane, width, height, whole + 1);
        for (size_t i = 0; i < grown.size(); ++i)
            grown[i] =
                static_cast<uint8_t>(grown[i] + ((wider[i] - grown[i]) * fraction + 128) / 256);
    }
    return grown;
}

// Lays `colour` over `base` where `coverage` (a plane of base's size) says, shifted by
// (dx, dy): premultiplied "over" of the colour at alpha coverage x colour alpha.
void CompositeCoverage(Image& base, const std::vector<uint8_t>& coverage, Colour colour, int32_t dx,
                       int32_t dy)
{
    const uint32_t width = base.width(), height = base.height();
    const auto multiply = [](unsigned x, unsigned y) {
        const unsigned product = x * y + 128;
        return (product + (product >> 8)) >> 8;
    };
    const unsigned blue = multiply(colour.blue, colour.alpha);
    const unsigned green = multiply(colour.green, colour.alpha);
    const unsigned red = multiply(colour.red, colour.alpha);
    for (uint32_t y = 0; y < height; ++y) {
        const int64_t sourceRow = int64_t{y} - dy;
        if (sourceRow < 0 || sourceRow >= height)
            continue;
        const uint8_t* in = &coverage[size_t(sourceRow) * width];
        uint8_t* out = base.Row(y);
        const uint32_t first = static_cast<uint32_t>(std::max(0, dx));
        const uint32_t last = static_cast<uint32_t>(std::min<int64_t>(width, int64_t{width} + dx));
        for (uint32_t x = first; x < last; ++x) {
            const unsigned cover = in[x - static_cast<uint32_t>(dx)];
            if (cover == 0)
                continue;
            const unsigned alpha = multiply(colour.alpha, cover);
            const unsigned keep = 255 - alpha;
            uint8_t* pixel = out + size_t{x} * 4;
            pixel[0] = static_cast<uint8_t>(
                std::min(255u, multiply(blue, cover) + multiply(pixel[0], keep)));
            pixel[1] = static_cast<uint8_t>(
                std::min(255u, multiply(green, cover) + multiply(pixel[1], keep)));
            pixel[2] = static_cast<uint8_t>(
                std::min(255u, multiply(red, cover) + multiply(pixel[2], keep)));
            pixel[3] = static_cast<uint8_t>(std::min(255u, alpha + multiply(pixel[3], keep)));
        }
    }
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
    for (uint32_t y = 0; y < image.height(); ++y)
        std::memcpy(framed.Row(y + border) + size_t{border} * 4, image.Row(y),
                    size_t{image.width()} * 4);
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
    const uint32_t shadow =
        static_cast<uint32_t>(std::max(std::abs(look.shadowX), std::abs(look.shadowY)));
    const uint32_t box = look.box ? look.boxPadding : 0;
    return std::max(static_cast<uint32_t>(std::ceil(outline)) + 1 + shadow, box);
}

Image Dilated(const Image& shape, double radius)
{
    return FromPlane(GrownCoverage(AlphaPlane(shape), shape.width(), shape.height(), radius),
                     shape.width(), shape.height());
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
    const std::vector<uint8_t> coverage = AlphaPlane(framed);
    const std::vector<uint8_t> shape =
        outlined ? GrownCoverage(coverage, framed.width(), framed.height(), look.outline)
                 : coverage;
    if (look.shadowX != 0 || look.shadowY != 0)
        CompositeCoverage(dressed, shape, look.shadowColour, look.shadowX, look.shadowY);
    if (outlined)
        CompositeCoverage(dressed, shape, look.outlineColour, 0, 0);
    CompositeOver(dressed, framed, 0, 0);
    return dressed;
}

} // namespace marquill_host
