// The plane geometry of pixel formats, through the host library's own table (libtavrin.so). How
// a frame unpacks it into its plane records is tested with the frame.

#include "image_parameters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Checks how GetImageParameters turns a pixel format and a size into row counts, row bytes and
// crop figures for up to four planes, and how TavrinBasedMemCopy copies bytes. The accepted inputs
// sit in one table beside the values expected for them, and a single test walks that table. The
// refused inputs have a table of their own, where the record must come back unchanged. Records are
// filled with a nonzero byte before each of these calls, so a field left unwritten cannot pass for
// a zero.
struct PlaneGeometry {
    uint16_t rows;
    uint16_t rowBytes;
    // Compared in this order with cropRatio[i][0], cropRatio[i][1] and cropDivisor[i].
    uint8_t n, d, k;
};

struct GeometryCase {
    const char* name;
    uint32_t format;
    uint32_t width, height;
    uint32_t planeCount;
    bool packed;
    uint8_t bitsPerPixel;
    std::array<PlaneGeometry, 4> planes; // planes past the count are all zero
};

// For NV12 at 61x33 the second plane has 17 rows, half of 33 rounded up, and 62 row bytes, which
// is 31 rounded-up columns of two bytes each. For YUY2 the width 61 becomes 62 pixels of two
// bytes, so 124.
const GeometryCase kGeometry[] = {
    {"ARGB32 80x20", TavrinPixelFormatARGB32, 80, 20, 1, true, 32, {{{20, 320, 4, 1, 1}}}},
    {"ARGB32 1x1", TavrinPixelFormatARGB32, 1, 1, 1, true, 32, {{{1, 4, 4, 1, 1}}}},
    {"I420 640x480",
     TavrinPixelFormatI420,
     640,
     480,
     3,
     false,
     12,
     {{{480, 640, 1, 1, 1}, {240, 320, 1, 2, 1}, {240, 320, 1, 2, 1}}}},
    // Odd sizes: chroma planes round half the width and height up.
    {"I420 61x33",
     TavrinPixelFormatI420,
     61,
     33,
     3,
     false,
     12,
     {{{33, 61, 1, 1, 1}, {17, 31, 1, 2, 1}, {17, 31, 1, 2, 1}}}},
    {"I420 1x1",
     TavrinPixelFormatI420,
     1,
     1,
     3,
     false,
     12,
     {{{1, 1, 1, 1, 1}, {1, 1, 1, 2, 1}, {1, 1, 1, 2, 1}}}},
    {"NV12 640x480",
     TavrinPixelFormatNV12,
     640,
     480,
     2,
     false,
     12,
     {{{480, 640, 1, 1, 1}, {240, 640, 1, 1, 1}}}},
    {"NV12 61x33",
     TavrinPixelFormatNV12,
     61,
     33,
     2,
     false,
     12,
     {{{33, 61, 1, 1, 1}, {17, 62, 1, 1, 1}}}},
    {"YUY2 640x10", TavrinPixelFormatYUY2, 640, 10, 1, true, 16, {{{10, 1280, 2, 1, 1}}}},
    // Row bytes of a 4:2:2 format cover an even number of pixels.
    {"YUY2 61x10", TavrinPixelFormatYUY2, 61, 10, 1, true, 16, {{{10, 124, 2, 1, 1}}}},
    {"UYVY 61x10", TavrinPixelFormatUYVY, 61, 10, 1, true, 16, {{{10, 124, 2, 1, 1}}}},
    {"RGB24 61x10", TavrinPixelFormatRGB24, 61, 10, 1, true, 24, {{{10, 183, 3, 1, 1}}}},
    // The largest sizes whose planes still fit 16-bit fields.
    {"ARGB32 16383x65535",
     TavrinPixelFormatARGB32,
     16383,
     65535,
     1,
     true,
     32,
     {{{65535, 65532, 4, 1, 1}}}},
    {"I420 65535x65535",
     TavrinPixelFormatI420,
     65535,
     65535,
     3,
     false,
     12,
     {{{65535, 65535, 1, 1, 1}, {32768, 32768, 1, 2, 1}, {32768, 32768, 1, 2, 1}}}},
};

ImageParameters FilledWith(unsigned char byte)
{
    ImageParameters params;
    std::memset(&params, byte, sizeof params);
    return params;
}

TEST(GetImageParameters, DescribesEveryFormatOfTheTable)
{
    for (const GeometryCase& c : kGeometry) {
        SCOPED_TRACE(c.name);
        ImageParameters params = FilledWith(0xAB);
        // A failed call ends the whole test here, because the fields checked below would still
        // hold the fill byte.
        ASSERT_TRUE(GetImageParameters(c.format, c.width, c.height, &params));
        EXPECT_EQ(params.pixelFormat, c.format);
        EXPECT_EQ(params.width, c.width);
        EXPECT_EQ(params.height, c.height);
        EXPECT_EQ(params.planeCount, c.planeCount);
        EXPECT_EQ(params.packed != 0, c.packed);
        EXPECT_EQ(params.bitsPerPixel, c.bitsPerPixel);
        // Goes through all four planes whatever planeCount says, so the planes past the count must
        // have been written as zero.
        for (unsigned i = 0; i < 4; ++i) {
            SCOPED_TRACE("plane " + std::to_string(i));
            EXPECT_EQ(params.rows[i], c.planes[i].rows);
            EXPECT_EQ(params.rowBytes[i], c.planes[i].rowBytes);
            EXPECT_EQ(params.cropRatio[i][0], c.planes[i].n);
            EXPECT_EQ(params.cropRatio[i][1], c.planes[i].d);
            EXPECT_EQ(params.cropDivisor[i], c.planes[i].k);
        }
    }
}

TEST(GetImageParameters, RefusesWithoutTouchingTheRecord)
{
    // Most sizes sit just past a 16-bit limit. ARGB32 at 16384 needs 16384 * 4 = 65536 bytes, one
    // too many. YUY2 at 32767 would fit unrounded with 65534 bytes, but the even width 32768 gives
    // 65536. The huge sizes catch 32-bit wrap-around: 0xFFFFFFFF + 1 is 0, so a rounded half
    // worked out that way would look small.
    const struct {
        const char* name;
        uint32_t format, width, height;
    } refused[] = {
        {"unknown format 0", 0, 80, 20},
        {"unknown format 31", 31, 80, 20},
        {"unknown format 0xFFFFFFFF", 0xFFFFFFFF, 80, 20},
        {"zero width", TavrinPixelFormatARGB32, 0, 20},
        {"zero height", TavrinPixelFormatI420, 80, 0},
        {"ARGB32 row bytes 65536", TavrinPixelFormatARGB32, 16384, 1},
        {"ARGB32 rows 65536", TavrinPixelFormatARGB32, 1, 65536},
        {"I420 luma row bytes 65536", TavrinPixelFormatI420, 65536, 2},
        {"RGB24 row bytes 65538", TavrinPixelFormatRGB24, 21846, 1},
        {"YUY2 row bytes 65536", TavrinPixelFormatYUY2, 32767, 1},
        {"ARGB32 huge width", TavrinPixelFormatARGB32, 0xFFFFFFFF, 1},
        {"NV12 huge height", TavrinPixelFormatNV12, 2, 0xFFFFFFFF},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ImageParameters params = FilledWith(0xAB);
        const ImageParameters before = params;
        EXPECT_FALSE(GetImageParameters(c.format, c.width, c.height, &params));
        // Compares the whole record, so a partial write before the refusal shows up in whichever
        // field it lands.
        EXPECT_EQ(std::memcmp(&params, &before, sizeof params), 0);
    }
}

TEST(GetImageParameters, RefusesANullRecord)
{
    // Format and size are valid ones from the table above, which leaves the null pointer as the
    // one reason to refuse.
    EXPECT_FALSE(GetImageParameters(TavrinPixelFormatARGB32, 80, 20, nullptr));
}

TEST(TavrinBasedMemCopy, CopiesTheGivenBytes)
{
    const unsigned char source[] = {1, 2, 3, 4, 5, 6};
    unsigned char destination[] = {9, 9, 9, 9, 9, 9};
    // Copies four of the six bytes; the two trailing nines show that nothing is written past the
    // given length.
    TavrinBasedMemCopy(destination, source, 4);
    const unsigned char expected[] = {1, 2, 3, 4, 9, 9};
    EXPECT_EQ(std::memcmp(destination, expected, sizeof expected), 0);
    // A zero length with null pointers must simply return; getting past this call is the whole
    // check.
    TavrinBasedMemCopy(nullptr, nullptr, 0);
}

} // namespace
