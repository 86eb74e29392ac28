#include "renderer.h"

#include "clip_defaults.h"
#include "entry_guard.h"
#include "font_tag.h"
#include "limit_refusal.h"
#include "markup_limits.h"
#include "render_limits.h"
#include "text_rasteriser.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace TavrinBased {

namespace {

constexpr unsigned kBytesPerPixel = 4;
constexpr uint32_t kPixelAlignment = 128;
// The frame can take over the block a picture was drawn in.
static_assert(kBitmapMemoryAlignment % kPixelAlignment == 0);
// What the standard string library says of a string made from a null pointer; a null markup
// fails with it, as a string made from it would.
constexpr const char* kNullStringText = "basic_string: construction from null is not valid";

[[noreturn]] void ThrowTextBeyondLimit(size_t bytes)
{
    ThrowBeyondLimit("Text of " + std::to_string(bytes) + " bytes", std::to_string(kMaxTextBytes));
}

[[noreturn]] void ThrowMarksBeyondLimit()
{
    ThrowBeyondLimit("Text with more than " + std::to_string(kMaxClusterMarks) +
                     " combining marks in a row");
}

void CheckMarkupLimit(const std::string& markup)
{
    if (markup.size() > kMaxMarkupBytes)
        ThrowBeyondLimit("Markup of " + std::to_string(markup.size()) + " bytes",
                         std::to_string(kMaxMarkupBytes));
}

// The limits of the text and face as read from the markup, checked before anything is drawn:
// the text's bytes, which the markup bounds, and the face's bytes, which only the text engine
// would otherwise bound. The rasteriser checks the rest of the text (its marks and its size).
void CheckTextLimits(const std::string& text, const std::string& face)
{
    if (text.size() > kMaxTextBytes)
        ThrowTextBeyondLimit(text.size());
    // The face is looked up as written, and every name looked up is kept by the thread's
    // text engine for a while.
    if (face.size() > kMaxFaceBytes)
        ThrowBeyondLimit("Face name of " + std::to_string(face.size()) + " bytes",
                         std::to_string(kMaxFaceBytes));
}

// Throws why the rasteriser made no bitmap for `text` at `fontSize`.
[[noreturn]] void ThrowRefusal(const TextRaster& raster, unsigned fontSize, const std::string& text)
{
    switch (raster.refusal) {
    case RasterRefusal::FontSizeBeyondLimit:
        // The size as the markup held it, a signed number.
        ThrowBeyondLimit("Font size " + std::to_string(static_cast<int>(fontSize)),
                         std::to_string(kMaxFontSize));
    case RasterRefusal::TextTooLong:
        ThrowTextBeyondLimit(text.size());
    case RasterRefusal::MarksBeyondLimit:
        ThrowMarksBeyondLimit();
    case RasterRefusal::BeyondBitmapLimits:
        ThrowBeyondLimit("Text picture of " + std::to_string(raster.width) + " x " +
                             std::to_string(raster.height) + " pixels",
                         std::to_string(kMaxBitmapWidth) + " x " +
                             std::to_string(kMaxBitmapHeight) + " and " +
                             BytesText(kMaxBitmapBytes));
    case RasterRefusal::None:
    case RasterRefusal::NoMemory:
        break;
    }
    ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::NoMemory, ZelkorBased::errmNoMemory);
}

// Width x height x 4, for a picture within the limits.
uint64_t PictureBytes(unsigned width, unsigned height)
{
    return uint64_t{width} * height * kBytesPerPixel;
}

// Whether the block a frame gives back, of `spareBytes`, is kept to draw the next picture in,
// the frame now showing a picture of `shownBytes`: not when either passes the kept size (a
// source showing a larger picture holds it alone), and not when the block is much larger than
// the picture shown (the rule of BlockWorthKeeping, less its room: a block somewhat too small
// is kept, and let go only if the next picture turns out not to fit).
bool SpareWorthKeeping(uint64_t spareBytes, uint64_t shownBytes)
{
    return spareBytes <= kMaxKeptPictureBytes && shownBytes <= kMaxKeptPictureBytes &&
           (spareBytes <= kAlwaysKeptBlockBytes || shownBytes >= spareBytes / 4);
}

} // namespace

CSimpleHTMLRender::CSimpleHTMLRender()
    : frame_(false, kClipPixelFormat, kClipWidth, kClipHeight, true),
      pixels_(kClipWidth * kClipHeight * kBytesPerPixel, kPixelAlignment)
{
    std::memset(pixels_.get(), 0, pixels_.size());
    PointFrameAtPixels(kClipWidth);
}

void CSimpleHTMLRender::SetHTML(const char* html)
{
    ZelkorBased::Guarded([&] {
        if (html == nullptr)
            throw std::logic_error(kNullStringText);
        try {
            Draw(html);
        } catch (const std::bad_alloc&) {
            // Memory running out anywhere on the way is the one failure the host is told of.
            ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::NoMemory, ZelkorBased::errmNoMemory);
        }
    });
}

// parse -> draw -> show in the frame.
void CSimpleHTMLRender::Draw(const std::string& markup)
{
    const bool again = shown_ && markup == shownMarkup_;
    if (again && kept_) {
        // The same markup draws the same picture: the kept copy goes back into the frame.
        KeepTinyXmlWhiteSpace();
        ShowKept();
        return;
    }

    CheckMarkupLimit(markup);
    std::string face;
    std::string text;
    color_t color{};
    unsigned int flags = 0;
    const unsigned int fontSize = ParseFontTag(markup, face, text, color, flags);
    if (text.empty())
        text = " ";
    CheckTextLimits(text, face);

    // Whatever drawn_ held is drawn over from here on. The rasteriser checks the marks and then
    // the font size, and makes 0 into 12.
    kept_ = false;
    const TextRaster raster = RasteriseTextLine(flags, fontSize, text, face, color, &drawn_);
    if (raster.refusal != RasterRefusal::None)
        ThrowRefusal(raster, fontSize, text);
    if (again && KeepDrawn(raster.width, raster.height))
        return;
    // Copied before the frame changes: without memory for it the frame keeps its picture.
    std::string shownMarkup = markup;
    ShowDrawn(raster.width, raster.height);
    shownMarkup_.swap(shownMarkup);
    shown_ = true;
}

bool CSimpleHTMLRender::KeepDrawn(unsigned width, unsigned height)
{
    const uint64_t bytes = PictureBytes(width, height);
    // The frame's pixels hold this markup's picture already, so they have room for it; a
    // picture above the kept size is not kept.
    if (bytes > kMaxKeptPictureBytes || bytes > pixels_.size())
        return false;
    frame_.SetSize(width, height);
    std::memcpy(pixels_.get(), drawn_.Data(), static_cast<size_t>(bytes));
    PointFrameAtPixels(width);
    keptWidth_ = width;
    keptHeight_ = height;
    kept_ = true;
    return true;
}

void CSimpleHTMLRender::ShowDrawn(unsigned width, unsigned height)
{
    const uint64_t bytes = PictureBytes(width, height);
    frame_.SetSize(width, height);
    // The frame takes the block the picture was drawn in, whole: no pixel is copied. Its old
    // block comes back for the next picture to be drawn in, or is let go at once when it is not
    // worth keeping for a picture like this one; either way no more than the two pictures live.
    if (SpareWorthKeeping(pixels_.size(), bytes))
        drawn_.Exchange(pixels_);
    else
        drawn_.HandOver(pixels_);
    PointFrameAtPixels(width);
}

void CSimpleHTMLRender::ShowKept()
{
    // The frame's pixels are those the picture was copied into when it was kept, and only
    // ShowDrawn changes them (and clears kept_ first).
    const uint64_t bytes = PictureBytes(keptWidth_, keptHeight_);
    frame_.SetSize(keptWidth_, keptHeight_);
    std::memcpy(pixels_.get(), drawn_.Data(), static_cast<size_t>(bytes));
    PointFrameAtPixels(keptWidth_);
}

void CSimpleHTMLRender::PointFrameAtPixels(unsigned width)
{
    CRawVideoFrame::FrameBuffer& plane = frame_.GetBuffer(0);
    plane.data = pixels_.get();
    plane.pitch = width * kBytesPerPixel;
}

} // namespace TavrinBased
