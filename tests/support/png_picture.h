// A PNG file read back with cairo, for the tests of what the host program writes: the picture's
// size and its premultiplied B, G, R, A pixels.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace marquill_test {

struct DestroySurface {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, DestroySurface>;

// The picture of a PNG file as cairo reads it (premultiplied B, G, R, A), or none.
struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // rows of width * 4 bytes

    uint8_t Alpha(int x, int y) const { return pixels[(size_t(y) * width + x) * 4 + 3]; }
};

inline std::optional<PngPicture> ReadPng(const std::filesystem::path& path)
{
    const SurfacePtr surface(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    PngPicture picture;
    picture.width = cairo_image_surface_get_width(surface.get());
    picture.height = cairo_image_surface_get_height(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const uint8_t* data = cairo_image_surface_get_data(surface.get());
    for (int y = 0; y < picture.height; ++y)
        picture.pixels.insert(picture.pixels.end(), data + size_t(y) * stride,
                              data + size_t(y) * stride + size_t(picture.width) * 4);
    return picture;
}

} // namespace marquill_test
