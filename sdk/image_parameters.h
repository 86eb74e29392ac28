// The host library tavrin: the plane geometry of pixel formats and its byte copy.
#pragma once

#include <cstddef>
#include <cstdint>

// Pixel formats that the host library describes.
enum TavrinPixelFormat : uint32_t {
    TavrinPixelFormatI420 = 1,    // planar 4:2:0: Y, then U and V at half width and height
    TavrinPixelFormatNV12 = 2,    // planar 4:2:0: Y, then interleaved UV at half height
    TavrinPixelFormatYUY2 = 10,   // packed 4:2:2: Y0 U Y1 V
    TavrinPixelFormatUYVY = 11,   // packed 4:2:2: U Y0 V Y1
    TavrinPixelFormatRGB24 = 20,  // packed 24-bit: B, G, R
    TavrinPixelFormatARGB32 = 30, // packed 32-bit premultiplied ARGB: B, G, R, A in memory
};

// The geometry of one pixel format at one size: 48 bytes, little-endian.
struct ImageParameters {
    uint32_t pixelFormat;    // 0: the format asked for
    uint32_t width;          // 4
    uint32_t height;         // 8
    uint32_t planeCount;     // 12
    uint8_t bitsPerPixel;    // 16
    uint8_t packed;          // 17: non-zero when all components lie in one plane
    uint16_t rows[4];        // 18
    uint16_t rowBytes[4];    // 26
    uint8_t cropRatio[4][2]; // 34: per plane numerator n, then denominator d
    uint8_t cropDivisor[4];  // 42: per plane k; a right crop of c pixels removes n*c/(d/k) bytes
    uint8_t reserved[2];     // 46
};
static_assert(sizeof(ImageParameters) == 48);
static_assert(offsetof(ImageParameters, planeCount) == 12);
static_assert(offsetof(ImageParameters, packed) == 17);
static_assert(offsetof(ImageParameters, rows) == 18);
static_assert(offsetof(ImageParameters, rowBytes) == 26);
static_assert(offsetof(ImageParameters, cropRatio) == 34);
static_assert(offsetof(ImageParameters, cropDivisor) == 42);

extern "C" {
// Fills `params` for `pixelFormat` at width x height. False, and `params` untouched, when the
// format is unknown, a size is 0 or a plane's rows or row bytes do not fit their 16 bits.
bool GetImageParameters(uint32_t pixelFormat, uint32_t width, uint32_t height,
                        ImageParameters* params);
// Copies `size` bytes from `src` to `dst`; the ranges do not overlap.
void TavrinBasedMemCopy(void* dst, const void* src, uint32_t size);
}
