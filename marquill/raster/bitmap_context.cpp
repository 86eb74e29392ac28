#include "bitmap_context.h"

#include "platform_text.h"
#include "render_limits.h"

#include <cstdint>
#include <cstdlib>

namespace TavrinBased {

namespace {

constexpr uint64_t kBytesPerPixel = 4;

} // namespace

BitmapContextRef CreateARGBBitmapContext(unsigned width, unsigned height)
{
    if (width == 0 || height == 0 || !FitsBitmapLimits(width, height))
        return nullptr;
    // CAIRO_FORMAT_ARGB32 keeps each pixel as one native 32-bit word A R G B, premultiplied:
    // on a little-endian machine the bytes B, G, R, A of pixel format 30. Rows are width x 4
    // bytes with no slack, which is also what cairo asks for this format.
    const int cairoWidth = static_cast<int>(width);
    const int cairoHeight = static_cast<int>(height);
    const int stride = static_cast<int>(width * kBytesPerPixel);
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, cairoWidth) != stride)
        return nullptr;

    // One zero-filled (fully transparent) block from the C heap; calloc is malloc's zero-filled
    // form, and the caller frees the block with free().
    const size_t bytes = size_t{width} * kBytesPerPixel * height;
    HeapBlockPtr pixels(static_cast<unsigned char*>(std::calloc(bytes, 1)));
    if (!pixels)
        return nullptr;

    CairoSurfacePtr surface(cairo_image_surface_create_for_data(
        pixels.get(), CAIRO_FORMAT_ARGB32, cairoWidth, cairoHeight, stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    // The context holds its own reference to the surface; ours goes when `surface` does.
    CairoContextPtr context(cairo_create(surface.get()));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;

    // From here the caller owns both the context and the pixel block.
    pixels.release();
    return context.release();
}

void* BitmapContextGetData(BitmapContextRef context)
{
    if (context == nullptr)
        return nullptr;
    cairo_surface_t* target = cairo_get_target(context);
    cairo_surface_flush(target);
    return cairo_image_surface_get_data(target);
}

void BitmapContextRelease(BitmapContextRef context)
{
    if (context != nullptr)
        cairo_destroy(context);
}

void FreeBitmapContext(BitmapContextRef context)
{
    if (context == nullptr)
        return;
    std::free(BitmapContextGetData(context));
    BitmapContextRelease(context);
}

} // namespace TavrinBased
