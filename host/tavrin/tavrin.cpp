// The host library tavrin: the pixel-format table behind GetImageParameters, and the byte copy.
// Each format is one row of a constant table; the geometry of a size is worked out from it in
// 64-bit arithmetic and refused when a plane does not fit the record's 16-bit fields.

#include "image_parameters.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

namespace {

constexpr uint32_t kMaxPlanes = 4;
constexpr uint64_t kMaxPlaneField = 0xFFFF;

// One plane of a format. A plane row holds ceil(width / pixelsPerGroup) groups of bytesPerGroup
// bytes, and the plane holds ceil(height / rowDivisor) rows, so odd sizes round up. A right crop
// of c pixels removes (cropN * c) / (cropD / cropK) bytes from a row.
struct PlaneLayout {
    uint8_t pixelsPerGroup;
    uint8_t bytesPerGroup;
    uint8_t rowDivisor;
    uint8_t cropN;
    uint8_t cropD;
    uint8_t cropK;
};

struct FormatLayout {
    uint32_t pixelFormat;
    uint8_t bitsPerPixel;
    bool packed;
    uint32_t planeCount;
    PlaneLayout planes[kMaxPlanes]; // entries past planeCount stay zero
};

//                         pixels, bytes, row divisor, crop n, d, k
constexpr PlaneLayout kLuma{1, 1, 1, 1, 1, 1};
constexpr PlaneLayout kChroma420{2, 1, 2, 1, 2, 1}; // U or V: half width, half height
constexpr PlaneLayout kUV420{2, 2, 2, 1, 1, 1};     // interleaved U and V: c pixels, c bytes
constexpr PlaneLayout kPacked422{2, 4, 1, 2, 1, 1}; // two pixels in four bytes
constexpr PlaneLayout kRGB24{1, 3, 1, 3, 1, 1};
constexpr PlaneLayout kARGB32{1, 4, 1, 4, 1, 1};

constexpr FormatLayout kFormats[] = {
    {TavrinPixelFormatI420, 12, false, 3, {kLuma, kChroma420, kChroma420}},
    {TavrinPixelFormatNV12, 12, false, 2, {kLuma, kUV420}},
    {TavrinPixelFormatYUY2, 16, true, 1, {kPacked422}},
    {TavrinPixelFormatUYVY, 16, true, 1, {kPacked422}},
    {TavrinPixelFormatRGB24, 24, true, 1, {kRGB24}},
    {TavrinPixelFormatARGB32, 32, true, 1, {kARGB32}},
};

const FormatLayout* FindFormat(uint32_t pixelFormat)
{
    const auto* found =
        std::find_if(std::begin(kFormats), std::end(kFormats),
                     [&](const FormatLayout& f) { return f.pixelFormat == pixelFormat; });
    return found != std::end(kFormats) ? found : nullptr;
}

uint64_t DivideRoundingUp(uint64_t value, uint64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

// The record for `format` at width x height, or nothing when a plane's rows or row bytes do not
// fit in 16 bits (a larger frame would otherwise be described wrongly).
std::optional<ImageParameters> Describe(const FormatLayout& format, uint32_t width, uint32_t height)
{
    ImageParameters params{};
    params.pixelFormat = format.pixelFormat;
    params.width = width;
    params.height = height;
    params.planeCount = format.planeCount;
    params.bitsPerPixel = format.bitsPerPixel;
    params.packed = format.packed ? 1 : 0;
    for (uint32_t i = 0; i < format.planeCount; ++i) {
        const PlaneLayout& plane = format.planes[i];
        const uint64_t rows = DivideRoundingUp(height, plane.rowDivisor);
        const uint64_t rowBytes =
            DivideRoundingUp(width, plane.pixelsPerGroup) * plane.bytesPerGroup;
        if (rows > kMaxPlaneField || rowBytes > kMaxPlaneField)
            return std::nullopt;
        params.rows[i] = static_cast<uint16_t>(rows);
        params.rowBytes[i] = static_cast<uint16_t>(rowBytes);
        params.cropRatio[i][0] = plane.cropN;
        params.cropRatio[i][1] = plane.cropD;
        params.cropDivisor[i] = plane.cropK;
    }
    return params;
}

} // namespace

extern "C" {

bool GetImageParameters(uint32_t pixelFormat, uint32_t width, uint32_t height,
                        ImageParameters* params)
{
    const FormatLayout* format = FindFormat(pixelFormat);
    if (format == nullptr || params == nullptr || width == 0 || height == 0)
        return false;
    const std::optional<ImageParameters> described = Describe(*format, width, height);
    if (!described)
        return false;
    *params = *described;
    return true;
}

void TavrinBasedMemCopy(void* dst, const void* src, uint32_t size)
{
    // memcpy wants valid pointers even for no bytes; an empty plane may have none.
    if (size != 0)
        std::memcpy(dst, src, size);
}

} // extern "C"
