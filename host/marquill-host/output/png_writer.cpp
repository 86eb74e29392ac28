#include "output/png_writer.h"

#include <cairo.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/errors.h"

namespace marquill_host {
namespace {

struct DestroySurface {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, DestroySurface>;

// Pixel format 30 is cairo's ARGB32 on a little-endian machine: premultiplied, B, G, R, A.
SurfacePtr WrapPixels(unsigned char* pixels, int width, int height, int stride)
{
    SurfacePtr surface(
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride));
    // cairo reports failure through the surface's status, not a null pointer. The surface is
    // already owned here, so the throw releases it.
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw HostError("preparing the PNG picture", cairo_status_to_string(status));
    return surface;
}

// The rows of `picture` packed at cairo's stride.
std::vector<unsigned char> CopyRows(const FrameView& picture, size_t stride)
{
    std::vector<unsigned char> rows(stride * picture.height);
    // Only width * 4 bytes of each row are copied, so padding in the source is left behind.
    for (uint32_t y = 0; y < picture.height; ++y)
        std::memcpy(rows.data() + stride * y, picture.pixels + size_t{picture.pitch} * y,
                    size_t{picture.width} * 4);
    return rows;
}

} // namespace

void WritePng(const FrameView& picture, const std::string& path)
{
    const int width = static_cast<int>(picture.width);
    const int height = static_cast<int>(picture.height);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // cairo returns -1 for a width it cannot handle, which must be caught before the casts to
    // unsigned types below.
    if (stride < 0)
        throw HostError("preparing the PNG picture",
                        "a width of " + std::to_string(picture.width) + " is too large");
    // cairo only reads the pixels when it writes a PNG; the cast lends them without a copy.
    std::vector<unsigned char> packed;
    unsigned char* pixels = const_cast<unsigned char*>(picture.pixels);
    if (picture.pitch != static_cast<uint32_t>(stride)) {
        packed = CopyRows(picture, static_cast<size_t>(stride));
        pixels = packed.data();
    }
    // Declared after `packed`, so the surface is destroyed before the rows it points into.
    const SurfacePtr surface = WrapPixels(pixels, width, height, stride);
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        throw HostError("writing " + path, cairo_status_to_string(status));
}

} // namespace marquill_host
