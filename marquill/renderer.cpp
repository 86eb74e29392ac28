#include "renderer.h"

#include "clip_defaults.h"
#include "entry_guard.h"
#include "font_tag.h"
#include "render_limits.h"
#include "text_rasteriser.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace TavrinBased {

namespace {

constexpr unsigned kBytesPerPixel = 4;
constexpr uint32_t kPixelAlignment = 128;
// What the standard string library says of a string made from a null pointer; a null markup
// fails with it, as a string made from it would.
constexpr const char* kNullStringText = "basic_string: construction from null is not valid";

// A rasteriser's bitmap: its pixel memory is freed first, then the context is released.
struct BitmapRelease {
    void operator()(BitmapContextRef context) const
    {
        std::free(BitmapContextGetData(context));
        BitmapContextRelease(context);
    }
};
using TextBitmap = std::unique_ptr<std::remove_pointer_t<BitmapContextRef>, BitmapRelease>;

void checkLimits(unsigned int fontSize, const std::string& text)
{
    if (fontSize > kMaxFontSize)
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::InvalidArgument,
                                 "Font size " + std::to_string(fontSize) +
                                     " is beyond the limit of " + std::to_string(kMaxFontSize));
    if (text.size() > kMaxTextBytes)
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::InvalidArgument,
                                 "Text of " + std::to_string(text.size()) +
                                     " bytes is beyond the limit of " +
                                     std::to_string(kMaxTextBytes));
}

[[noreturn]] void throwNoBitmap(unsigned width, unsigned height)
{
    if (!FitsBitmapLimits(width, height))
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::InvalidArgument,
                                 "Text picture of " + std::to_string(width) + " x " +
                                     std::to_string(height) +
                                     " pixels is beyond the limit of " +
                                     std::to_string(kMaxBitmapWidth) + " x " +
                                     std::to_string(kMaxBitmapHeight) + " and 256 MiB");
    ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::NoMemory, ZelkorBased::errmNoMemory);
}

} // namespace

CSimpleHTMLRender::CSimpleHTMLRender()
    : frame_(false, kClipPixelFormat, kClipWidth, kClipHeight, true),
      pixels_(kClipWidth * kClipHeight * kBytesPerPixel, kPixelAlignment)
{
    std::memset(pixels_.get(), 0, pixels_.size());
    CRawVideoFrame::FrameBuffer& plane = frame_.GetBuffer(0);
    plane.data = pixels_.get();
    plane.pitch = kClipWidth * kBytesPerPixel;
}

void CSimpleHTMLRender::SetHTML(const char* html)
{
    ZelkorBased::Guarded([&] {
        if (html == nullptr)
            throw std::logic_error(kNullStringText);
        draw(html);
    });
}

// parse -> draw -> copy into the frame.
void CSimpleHTMLRender::draw(const std::string& markup)
{
    std::string face;
    std::string text;
    color_t color{};
    unsigned int flags = 0;
    unsigned int fontSize = ParseFontTag(markup, face, text, color, flags);
    if (text.empty())
        text = " ";
    if (fontSize == 0)
        fontSize = kDefaultFontSize;
    checkLimits(fontSize, text);

    unsigned width = 0;
    unsigned height = 0;
    const TextBitmap bitmap(
        CreateBitmapContextAndDrawText2(flags, fontSize, text, face, color, width, height));
    if (!bitmap)
        throwNoBitmap(width, height);

    // The new buffer is complete before the frame lets go of the old one, so a failure leaves
    // the previous picture in place.
    aligned_res_keeper pixels(kPixelAlignment);
    const uint64_t bytes = uint64_t{width} * height * kBytesPerPixel;  // within the limits
    pixels.allocate(static_cast<uint32_t>(bytes));
    std::memcpy(pixels.get(), BitmapContextGetData(bitmap.get()), static_cast<size_t>(bytes));
    show(pixels, width, height);
}

void CSimpleHTMLRender::show(aligned_res_keeper& pixels, unsigned width, unsigned height)
{
    frame_.SetSize(width, height);
    CRawVideoFrame::FrameBuffer& plane = frame_.GetBuffer(0);
    plane.data = pixels.get();
    plane.pitch = width * kBytesPerPixel;
    pixels_.swap(pixels);  // the previous buffer goes with `pixels`
}

} // namespace TavrinBased
