// The raw video frame: geometry from the host library's table, crop, plane access, attributes,
// interface lookup, and deep copies that own their pixels.

#include "frame_memory.h"
#include "tavrin_crawvideoframe.h"

#include "image_parameters.h"
#include "interface_names.h"
#include "zelkor_exception.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using TavrinBased::CRawVideoFrame;
using TavrinBased::IMVCRawVideoFrame;
using TavrinBased::IRawVideoFrame;

// A pixel of this format takes 4 bytes, so the 80 x 20 frame used in many tests has rows of 320
// bytes and needs 6400 bytes in all.
constexpr unsigned kARGB = TavrinPixelFormatARGB32;
constexpr unsigned kI420 = TavrinPixelFormatI420;
// Errors thrown or recorded by the frame must name this path as their source. The tests compare
// the whole string, so it has to change together with the path the frame reports.
const char* const kFrameSource = "tavrin/tavrin_srcutils/tavrin_crawvideoframe.cpp";

// One plane as the four-argument GetBuffer describes it, with the crop applied. The one-argument
// GetBuffer gives the stored record instead, whose row bytes and rows stay uncropped.
struct PlaneView {
    unsigned char* data;
    unsigned rowBytes;
    unsigned pitch;
    unsigned rows;
};

// Asks through the interface, so it works on clones as well as on local frames. The view starts
// zeroed because GetBuffer writes nothing for an index out of range; such a call then yields null
// and zeros instead of stray values.
PlaneView PlaneOf(IRawVideoFrame& frame, unsigned index)
{
    PlaneView view{};
    view.data = frame.GetBuffer(index, &view.rowBytes, &view.pitch, &view.rows);
    return view;
}

// A frame of another implementation that counts the Free calls on it and on its clones; a
// clone is destroyed by its Free. Its Clone fails, recording an error, when `failClone` is set.
class CountingFrame final : public IRawVideoFrame {
public:
    // Shared by reference between a source and its direct and indirect clones, so it must outlive
    // every one of them: a clone still increments `frees` while it is being released.
    struct Counters {
        int frees = 0;
        int clones = 0;
        bool failClone = false;
    };

    // `onHeap` decides whether Free deletes the object. It must be false for a frame declared as a
    // local variable, and Clone passes true for the ones it makes with new.
    CountingFrame(Counters& counters, bool onHeap) : counters_(counters), onHeap_(onHeap) {}

    unsigned GetPixelFormat() override { return kARGB; }
    void GetDimension(unsigned* width, unsigned* height) override
    {
        if (width != nullptr)
            *width = 1;
        if (height != nullptr)
            *height = 1;
    }
    int GetTimeStamp() override { return 0; }
    void SetTimeStamp(int) override {}
    bool IsTopDown() override { return true; }
    bool IsPacked() override { return true; }
    unsigned GetBufferCount() override { return 0; }
    unsigned GetTotalSize() override { return 0; }
    unsigned char* GetBuffer(unsigned, unsigned*, unsigned*, unsigned*) override { return nullptr; }
    double GetDAR() override { return 0.0; }
    bool CropRightAndBottom(unsigned, unsigned) override { return false; }
    // The count goes up before the delete because `counters_` is reached through the object
    // itself; after `delete this` no member may be touched.
    void Free() override
    {
        ++counters_.frees;
        if (onHeap_)
            delete this;
    }
    unsigned GetDuration() override { return 1; }
    void SetDuration(unsigned) override {}
    unsigned GetDuplicatedCount(unsigned*) override { return 1; }
    void SetDuplicatedCount(unsigned, unsigned) override {}
    IRawVideoFrame* Clone() override
    {
        if (counters_.failClone) {
            GetZelkorException()->SetException(10021007, "No enough memory", 7, "counting");
            return nullptr;
        }
        ++counters_.clones;
        // The copy is on the heap even when this frame is a local variable, so whoever receives it
        // has to end it with Free.
        return new CountingFrame(counters_, true);
    }
    bool CanBeModified() override { return true; }
    void SetCanBeModified(bool) override {}
    bool IsInterlaced() override { return false; }
    void SetInterlaced(bool) override {}
    bool IsTopFieldFirst() override { return false; }
    void SetTopFieldFirst(bool) override {}
    void SetBorderData(void*, int) override {}
    void GetBorderData(void** data, int* length) override
    {
        *data = nullptr;
        *length = 0;
    }
    void* GetInterface(const char*) override { return nullptr; }

private:
    Counters& counters_;
    bool onHeap_;
};

// Ends a frame the way a host does.
struct FreeFrame {
    // Calls Free rather than delete, since the frame itself decides whether Free destroys it.
    // unique_ptr skips the deleter for null, so a failed Clone can be stored in a FramePtr and
    // then tested.
    void operator()(IRawVideoFrame* frame) const { frame->Free(); }
};
using FramePtr = std::unique_ptr<IRawVideoFrame, FreeFrame>;

// An unchecked downcast: valid only for a frame that really is a CRawVideoFrame, such as the clone
// of one, and not for a CountingFrame.
CRawVideoFrame* AsFrame(IRawVideoFrame* frame)
{
    return static_cast<CRawVideoFrame*>(frame);
}

// Returns a std::string so that EXPECT_EQ compares the text, not the address; the line number
// comes back through `line`.
std::string LastErrorSource(int* line)
{
    return GetZelkorException()->GetExceptionSource(line);
}

TEST(RawVideoFrame, StartsWithFormat30GeometryAndNoMemory)
{
    // The leading false means that Free does not delete the frame, as a local variable needs. The
    // last argument says whether the top row comes first.
    CRawVideoFrame frame(false, kARGB, 80, 20, true);

    EXPECT_EQ(frame.GetPixelFormat(), kARGB);
    EXPECT_TRUE(frame.IsPacked());
    EXPECT_TRUE(frame.IsTopDown());
    ASSERT_EQ(frame.GetBufferCount(), 1u);
    const CRawVideoFrame::FrameBuffer& plane = frame.GetBuffer(0);
    EXPECT_EQ(plane.data, nullptr);
    // No pitch is set until memory is attached. The total size is pitch times rows, hence 0 below,
    // while the required size is row bytes times rows: 320 * 20 = 6400.
    EXPECT_EQ(plane.pitch, 0u);
    EXPECT_EQ(plane.rowBytes, 320u);
    EXPECT_EQ(plane.rows, 20u);
    // The ratio packs two numbers: bytes in the low 16 bits and the pixels they cover in the high
    // 16 bits. Here 4 bytes cover 1 pixel.
    EXPECT_EQ(plane.cropRatio, 4u + 1u * 65536u);
    EXPECT_EQ(plane.cropDivisor, 1u);
    EXPECT_EQ(frame.GetTotalSize(), 0u);
    EXPECT_EQ(frame.GetRequireSize(), 6400u);
}

TEST(RawVideoFrame, StartsWithTheDefaultAttributes)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);

    unsigned width = 0, height = 0;
    frame.GetDimension(&width, &height);
    EXPECT_EQ(width, 80u);
    EXPECT_EQ(height, 20u);
    EXPECT_EQ(frame.GetTimeStamp(), 0);
    EXPECT_EQ(frame.GetDAR(), 0.0);
    EXPECT_EQ(frame.GetDuration(), 1u);
    // Starts at a value other than the expected 0, so that the check fails if the call writes
    // nothing. `border` and `length` below are preset for the same reason.
    unsigned extra = 99;
    EXPECT_EQ(frame.GetDuplicatedCount(&extra), 1u);
    EXPECT_EQ(extra, 0u);
    EXPECT_TRUE(frame.CanBeModified());
    EXPECT_FALSE(frame.IsInterlaced());
    EXPECT_FALSE(frame.IsTopFieldFirst());
    EXPECT_EQ(frame.GetViewID(), 0);
    void* border = &extra;
    int length = -1;
    frame.GetBorderData(&border, &length);
    EXPECT_EQ(border, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(frame.GetInterface(kInterfaceSubsetFrame), nullptr);
}

// Odd sizes round up in the halved planes: 61 x 33 gives chroma planes of 31 x 17. The required
// size is the sum over the planes, 2013 + 527 + 527 = 3067 bytes for that case.
TEST(RawVideoFrame, PlanarFormatHasOneRecordPerPlane)
{
    struct Record {
        // `cropRatio` is written as bytes + pixels * 65536, so 1 + 2 * 65536 means that one byte
        // of the row covers two pixels of the picture.
        unsigned rowBytes, rows, cropRatio;
    };
    const struct {
        const char* name;
        unsigned format, width, height;
        std::vector<Record> planes;
    } cases[] = {
        {"I420 61x33",
         kI420,
         61,
         33,
         {{61, 33, 1 + 1 * 65536}, {31, 17, 1 + 2 * 65536}, {31, 17, 1 + 2 * 65536}}},
        {"NV12 4x4", TavrinPixelFormatNV12, 4, 4, {{4, 4, 1 + 1 * 65536}, {4, 2, 1 + 1 * 65536}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRawVideoFrame frame(false, c.format, c.width, c.height, true);
        EXPECT_FALSE(frame.IsPacked());
        ASSERT_EQ(frame.GetBufferCount(), c.planes.size());
        unsigned required = 0;
        for (unsigned i = 0; i < c.planes.size(); ++i) {
            SCOPED_TRACE(i);
            const CRawVideoFrame::FrameBuffer& plane = frame.GetBuffer(i);
            EXPECT_EQ(plane.data, nullptr);
            EXPECT_EQ(plane.pitch, 0u);
            EXPECT_EQ(plane.rowBytes, c.planes[i].rowBytes);
            EXPECT_EQ(plane.rows, c.planes[i].rows);
            EXPECT_EQ(plane.cropRatio, c.planes[i].cropRatio);
            EXPECT_EQ(plane.cropDivisor, 1u);
            required += c.planes[i].rowBytes * c.planes[i].rows;
        }
        EXPECT_EQ(frame.GetRequireSize(), required);
    }
}

TEST(RawVideoFrame, SetSizeFollowsTheSizeAndKeepsAttachedMemory)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    // One byte is enough because this test only compares the address and never reads or writes
    // pixels through it.
    unsigned char memory[1];
    frame.GetBuffer(0).data = memory;
    frame.GetBuffer(0).pitch = 320;

    // Row bytes and rows follow the new size, but data and pitch stay as attached. The two sizes
    // then differ: 400 * 30 = 12000 bytes required, against 320 * 30 = 9600 described by the old
    // pitch.
    frame.SetSize(100, 30);

    unsigned width = 0, height = 0;
    frame.GetDimension(&width, &height);
    EXPECT_EQ(width, 100u);
    EXPECT_EQ(height, 30u);
    EXPECT_EQ(frame.GetPixelFormat(), kARGB);
    ASSERT_EQ(frame.GetBufferCount(), 1u);
    const CRawVideoFrame::FrameBuffer& plane = frame.GetBuffer(0);
    EXPECT_EQ(plane.rowBytes, 400u);
    EXPECT_EQ(plane.rows, 30u);
    EXPECT_EQ(plane.data, memory);
    EXPECT_EQ(plane.pitch, 320u);
    EXPECT_EQ(frame.GetRequireSize(), 12000u);
    EXPECT_EQ(frame.GetTotalSize(), 320u * 30);
}

TEST(RawVideoFrame, SetSizeUpdatesEveryPlaneOfAPlanarFormat)
{
    CRawVideoFrame frame(false, kI420, 60, 50, true);
    // The chroma planes get half of 21 x 11 rounded up, which is 11 x 6.
    frame.SetSize(21, 11);
    ASSERT_EQ(frame.GetBufferCount(), 3u);
    EXPECT_EQ(frame.GetBuffer(0).rowBytes, 21u);
    EXPECT_EQ(frame.GetBuffer(0).rows, 11u);
    EXPECT_EQ(frame.GetBuffer(2).rowBytes, 11u);
    EXPECT_EQ(frame.GetBuffer(2).rows, 6u);
}

TEST(RawVideoFrame, SetSizeClearsTheCropEvenAtTheSameSize)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    ASSERT_TRUE(frame.CropRightAndBottom(5, 3));
    // Setting the size the frame already has is not a no-op: it drops the crop, so the dimensions
    // go back from 75 x 17 to 80 x 20.
    frame.SetSize(80, 20);
    unsigned width = 0, height = 0;
    frame.GetDimension(&width, &height);
    EXPECT_EQ(width, 80u);
    EXPECT_EQ(height, 20u);
}

TEST(RawVideoFrame, RefusedSizeKeepsTheSizeAndThePlanesItHad)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    unsigned char memory[1];
    frame.GetBuffer(0).data = memory;
    frame.GetBuffer(0).pitch = 320;
    ASSERT_TRUE(frame.CropRightAndBottom(5, 3));
    // 20000 pixels of 4 bytes do not fit the table's 16-bit row bytes.
    try {
        frame.SetSize(20000, 20);
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below sees only what SetSize threw.
        FAIL() << "SetSize accepted a row the table cannot describe";
    } catch (CBaseException& e) {
        EXPECT_EQ(e.GetCode(), 10021010);
        EXPECT_STREQ(e.GetMsg(), "Bad pixel format");
        int line = 0;
        EXPECT_STREQ(e.GetExceptionSource(&line), kFrameSource);
    }
    // The size and the planes still describe the same memory; only the crop is gone.
    unsigned width = 0, height = 0;
    frame.GetDimension(&width, &height);
    EXPECT_EQ(width, 80u);
    EXPECT_EQ(height, 20u);
    EXPECT_TRUE(frame.IsPacked());
    ASSERT_EQ(frame.GetBufferCount(), 1u);
    const CRawVideoFrame::FrameBuffer& plane = frame.GetBuffer(0);
    EXPECT_EQ(plane.rowBytes, 320u);
    EXPECT_EQ(plane.rows, 20u);
    EXPECT_EQ(plane.data, memory);
    EXPECT_EQ(plane.pitch, 320u);

    // A refused planar size keeps every plane too, and the frame resizes normally afterwards.
    CRawVideoFrame planar(false, kI420, 60, 50, true);
    // The luma plane needs one byte per pixel, so a width of 70000 is beyond the 65535 that 16
    // bits can hold.
    EXPECT_THROW(planar.SetSize(70000, 50), CBaseException);
    planar.GetDimension(&width, &height);
    EXPECT_EQ(width, 60u);
    EXPECT_EQ(height, 50u);
    // The old geometry is intact: 60 * 50 = 3000 bytes of luma and twice 30 * 25 = 750 of chroma.
    // After the resize to 20 x 10 it is 200 + 50 + 50 = 300.
    EXPECT_EQ(planar.GetRequireSize(), 4500u);
    planar.SetSize(20, 10);
    EXPECT_EQ(planar.GetRequireSize(), 300u);
}

// Each crop must be strictly smaller than its side, so at least one pixel remains: 79,19 leaves 1
// x 1, while 80,0 is refused. When one side is out of range neither crop is applied.
TEST(RawVideoFrame, CropIsAcceptedOnlyInsideTheUncroppedSize)
{
    const struct {
        unsigned right, bottom;
        bool accepted;
        unsigned width, height; // GetDimension afterwards
    } cases[] = {
        {0, 0, true, 80, 20},   {79, 19, true, 1, 1},  {80, 0, false, 80, 20},
        {0, 20, false, 80, 20}, {10, 5, true, 70, 15}, {200, 200, false, 80, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.right) + "," + std::to_string(c.bottom));
        CRawVideoFrame frame(false, kARGB, 80, 20, true);
        EXPECT_EQ(frame.CropRightAndBottom(c.right, c.bottom), c.accepted);
        unsigned width = 0, height = 0;
        frame.GetDimension(&width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(RawVideoFrame, CropReplacesTheEarlierCropAndARefusalKeepsIt)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    ASSERT_TRUE(frame.CropRightAndBottom(10, 4));
    // Crops do not add up. Each is measured from the uncropped 80 x 20, so this one gives 77 x 18
    // and not 67 x 14; the refused call after it changes nothing.
    ASSERT_TRUE(frame.CropRightAndBottom(3, 2));
    EXPECT_FALSE(frame.CropRightAndBottom(80, 0));
    unsigned width = 0, height = 0;
    frame.GetDimension(&width, &height);
    EXPECT_EQ(width, 77u);
    EXPECT_EQ(height, 18u);
}

TEST(RawVideoFrame, GetDimensionWritesOnlyThroughNonNullPointers)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    unsigned width = 0, height = 0;
    frame.GetDimension(&width, nullptr);
    EXPECT_EQ(width, 80u);
    frame.GetDimension(nullptr, &height);
    EXPECT_EQ(height, 20u);
    // With both pointers null there is no result to check; the test only needs the call to return.
    frame.GetDimension(nullptr, nullptr);
}

TEST(RawVideoFrame, RightCropIsScaledPerPlaneAndBottomCropIsNot)
{
    CRawVideoFrame frame(false, kI420, 60, 50, true);
    std::vector<unsigned char> memory;
    // Gives each plane its part of `memory` with no padding, so the pitches equal the uncropped
    // row bytes, 60, 30 and 30. The vector has to stay alive and unresized while the planes are
    // used.
    marquill_test::AttachTightly(frame, memory);
    ASSERT_TRUE(frame.CropRightAndBottom(10, 4));

    const struct {
        unsigned rowBytes, pitch, rows;
    } expected[] = {{50, 60, 46}, {25, 30, 21}, {25, 30, 21}};
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PlaneView plane = PlaneOf(frame, i);
        EXPECT_EQ(plane.data, frame.GetBuffer(i).data);
        EXPECT_EQ(plane.rowBytes, expected[i].rowBytes);
        EXPECT_EQ(plane.pitch, expected[i].pitch);
        EXPECT_EQ(plane.rows, expected[i].rows);
    }
}

TEST(RawVideoFrame, CropLargerThanASmallerPlaneLeavesItEmptyInsteadOfWrapping)
{
    // I420 at 60 x 50 has chroma planes of 25 rows; a bottom crop of 40 rows is accepted for
    // the picture but is more than a chroma plane holds.
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        CRawVideoFrame frame(false, kI420, 60, 50, topDown);
        std::vector<unsigned char> memory;
        marquill_test::AttachTightly(frame, memory);
        ASSERT_TRUE(frame.CropRightAndBottom(0, 40));
        EXPECT_EQ(PlaneOf(frame, 0).rows, 10u);
        const PlaneView chroma = PlaneOf(frame, 1);
        // 25 - 40 in unsigned arithmetic would be a huge row count, and a caller looping over it
        // would run far outside the plane; the count stops at 0 instead.
        EXPECT_EQ(chroma.rows, 0u);
        // One past the last byte of the chroma plane, 750 bytes from its start. In a bottom-up
        // picture the crop moves the start forward, and 40 rows of 30 bytes would be 1200, so the
        // skip has to be limited as well.
        const unsigned char* end = frame.GetBuffer(1).data + 30 * 25;
        EXPECT_LE(chroma.data, end);
    }
}

TEST(RawVideoFrame, PlaneAndBorderQueriesWriteOnlyThroughNonNullPointers)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    unsigned rows = 0;
    // Each output is optional on its own: a caller may ask for the rows alone or, with three
    // nulls, for just the plane's address.
    frame.GetBuffer(0, nullptr, nullptr, &rows);
    EXPECT_EQ(rows, 20u);
    frame.GetBuffer(0, nullptr, nullptr, nullptr);
    unsigned char border[2] = {1, 2};
    frame.SetBorderData(border, 2);
    int length = 0;
    frame.GetBorderData(nullptr, &length);
    EXPECT_EQ(length, 2);
    frame.GetBorderData(nullptr, nullptr);
}

TEST(RawVideoFrame, RightCropOfAPlaneWithoutARatioLeavesItsRowBytes)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    ASSERT_TRUE(frame.CropRightAndBottom(10, 0));
    // A ratio covering zero pixels would mean a division by zero, and a divisor of 0 or 2 also
    // turns the crop off for the plane. With the proper ratio the 10 pixels would take 40 bytes
    // and leave 280.
    const struct {
        uint32_t ratio, divisor;
    } cases[] = {{4 + 0 * 65536, 1}, {4 + 1 * 65536, 0}, {4 + 1 * 65536, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ratio) + "/" + std::to_string(c.divisor));
        frame.GetBuffer(0).cropRatio = c.ratio;
        frame.GetBuffer(0).cropDivisor = c.divisor;
        EXPECT_EQ(PlaneOf(frame, 0).rowBytes, 320u);
    }
}

TEST(RawVideoFrame, GetBufferOutOfRangeGivesNullAndWritesNothing)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    // Distinct values that no plane of this frame has, so that any write by the refused calls
    // shows.
    unsigned rowBytes = 7, pitch = 8, rows = 9;
    EXPECT_EQ(frame.GetBuffer(1, &rowBytes, &pitch, &rows), nullptr);
    EXPECT_EQ(frame.GetBuffer(1000, &rowBytes, &pitch, &rows), nullptr);
    EXPECT_EQ(rowBytes, 7u);
    EXPECT_EQ(pitch, 8u);
    EXPECT_EQ(rows, 9u);
}

TEST(RawVideoFrame, BottomCropSkipsTheFirstRowsOfABottomUpPicture)
{
    // In a bottom-up picture the last picture row comes first in memory. Cropping 2 rows from the
    // bottom therefore moves the start by 2 * 320 = 640 bytes; in a top-down picture the start
    // stays and only the row count falls to 18.
    const struct {
        bool topDown;
        size_t offset;
    } cases[] = {{true, 0}, {false, 2 * 320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topDown ? "top-down" : "bottom-up");
        CRawVideoFrame frame(false, kARGB, 80, 20, c.topDown);
        std::vector<unsigned char> memory;
        marquill_test::AttachTightly(frame, memory);
        ASSERT_TRUE(frame.CropRightAndBottom(0, 2));
        const PlaneView plane = PlaneOf(frame, 0);
        EXPECT_EQ(plane.data, memory.data() + c.offset);
        EXPECT_EQ(plane.rows, 18u);
        EXPECT_EQ(plane.rowBytes, 320u);
        EXPECT_EQ(plane.pitch, 320u);
    }
}

TEST(RawVideoFrame, SetTopDownChangesTheRowOrder)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    frame.SetTopDown(false);
    EXPECT_FALSE(frame.IsTopDown());
}

TEST(RawVideoFrame, BorderDataIsAnOwnCopy)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    unsigned char bytes[] = {1, 2, 3, 4, 5};
    frame.SetBorderData(bytes, 5);
    // Changed after the call: the stored copy must still begin with 1, so the caller may reuse or
    // release its buffer at once.
    bytes[0] = 42;

    void* data = nullptr;
    int length = 0;
    frame.GetBorderData(&data, &length);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, static_cast<void*>(bytes));
    ASSERT_EQ(length, 5);
    EXPECT_EQ(static_cast<unsigned char*>(data)[0], 1);
    EXPECT_EQ(static_cast<unsigned char*>(data)[4], 5);
}

TEST(RawVideoFrame, BorderDataIgnoresNullDataAndNegativeLengths)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    unsigned char first[] = {1, 2, 3};
    frame.SetBorderData(first, 3);
    // The address is kept as well as the length, because an ignored call must leave the very same
    // block in place and not store an equal copy.
    void* kept = nullptr;
    int keptLength = 0;
    frame.GetBorderData(&kept, &keptLength);

    unsigned char other[] = {9, 9, 9, 9, 9};
    const struct {
        void* data;
        // Null data with length 0 is ignored too, so that call cannot be used to remove border
        // data once it is set.
        int length;
    } ignored[] = {{nullptr, 5}, {nullptr, 0}, {other, -1}, {other, -1000}};
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.length);
        frame.SetBorderData(c.data, c.length);
        void* data = nullptr;
        int length = 0;
        frame.GetBorderData(&data, &length);
        EXPECT_EQ(data, kept);
        EXPECT_EQ(length, keptLength);
        EXPECT_EQ(static_cast<unsigned char*>(data)[2], 3);
    }
}

TEST(RawVideoFrame, BorderDataReplacesTheEarlierCopy)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    unsigned char first[] = {1, 2, 3};
    unsigned char second[] = {7, 8};
    frame.SetBorderData(first, 3);
    frame.SetBorderData(second, 2);
    void* data = nullptr;
    int length = 0;
    frame.GetBorderData(&data, &length);
    ASSERT_EQ(length, 2);
    EXPECT_EQ(static_cast<unsigned char*>(data)[0], 7);
    EXPECT_EQ(static_cast<unsigned char*>(data)[1], 8);
}

TEST(RawVideoFrame, GetInterfaceMatchesWholeNamesExactly)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    // The class has both interfaces as bases, at different addresses. GetInterface returns void*,
    // which loses the type, so the expected pointers are converted to the right base first and to
    // void* afterwards.
    void* const asRaw = static_cast<IRawVideoFrame*>(&frame);
    void* const asMVC = static_cast<IMVCRawVideoFrame*>(&frame);
    // If the two addresses were equal, the table below could not notice one interface being
    // returned in place of the other.
    ASSERT_NE(asRaw, asMVC);
    // Names must match in case and in full: a changed case, a trailing space or a mere prefix
    // gives null, as do an empty and a null name. The subset name gives null here because this
    // frame holds no subset frame.
    const struct {
        const char* name;
        void* expected;
    } cases[] = {
        {kInterfaceRawVideo, asRaw},
        {kInterfaceMVC, asMVC},
        {"rawvideointerfacemvc", nullptr},
        {"RAWVIDEOINTERFACERAWVIDEO", nullptr},
        {"RawVideoInterfaceMVC ", nullptr},
        {"RawVideoInterface", nullptr},
        {kInterfaceSubsetFrame, nullptr},
        {"isubsetrawframe", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(frame.GetInterface(c.name), c.expected);
    }
}

TEST(RawVideoFrame, ViewIdIsSetThroughTheMultiViewInterface)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    // The void* points at the multi-view base, so it must be cast to exactly that interface. A
    // cast to CRawVideoFrame or IRawVideoFrame would compile but use a wrong address.
    auto* mvc = static_cast<IMVCRawVideoFrame*>(frame.GetInterface(kInterfaceMVC));
    ASSERT_NE(mvc, nullptr);
    EXPECT_TRUE(mvc->SetViewID(3));
    EXPECT_EQ(mvc->GetViewID(), 3);
    EXPECT_EQ(frame.GetViewID(), 3);
}

TEST(RawVideoFrame, FreeLeavesAFrameMadeWithoutDeleteOnFreeUsable)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    IRawVideoFrame& asHost = frame;
    // Free does nothing lasting to a frame built with false, so it may be called more than once
    // and the frame can still be resized afterwards.
    asHost.Free();
    asHost.Free();
    EXPECT_EQ(asHost.GetPixelFormat(), kARGB);
    frame.SetSize(10, 10);
    EXPECT_EQ(frame.GetRequireSize(), 400u);
}

TEST(RawVideoFrame, DuplicatedCountKeepsItsExtraValue)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    EXPECT_EQ(frame.GetDuplicatedCount(nullptr), 1u);
    frame.SetDuplicatedCount(5, 7);
    EXPECT_EQ(frame.GetDuplicatedCount(nullptr), 5u);
    unsigned extra = 0;
    EXPECT_EQ(frame.GetDuplicatedCount(&extra), 5u);
    EXPECT_EQ(extra, 7u);
}

TEST(RawVideoFrame, UnknownPixelFormatThrowsBadPixelFormat)
{
    try {
        // The constructor itself throws, so no half-built frame exists. SetSize reports a size the
        // table cannot describe with the same code and message.
        CRawVideoFrame frame(false, 999, 80, 20, true);
        FAIL() << "a frame of an unknown pixel format was made";
    } catch (CBaseException& e) {
        EXPECT_EQ(e.GetCode(), 10021010);
        EXPECT_STREQ(e.GetMsg(), "Bad pixel format");
        int line = 0;
        EXPECT_STREQ(e.GetExceptionSource(&line), kFrameSource);
        EXPECT_GT(line, 0);
    }
}

TEST(RawVideoFrame, ZeroSizeIsRefusedAsABadPixelFormat)
{
    // A zero in either dimension is refused while the frame is being constructed, so an empty
    // picture cannot exist even briefly.
    EXPECT_THROW(CRawVideoFrame(false, kARGB, 0, 20, true), CBaseException);
    EXPECT_THROW(CRawVideoFrame(false, kARGB, 80, 0, true), CBaseException);
}

// The renderer's picture: 80 x 20 pixels of format 30, pitch 320, top row first.
class RendererFrame : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared below. The frame only borrows the
    // bytes of `pixels`; the vector remains their owner.
    RendererFrame() : frame(false, kARGB, 80, 20, true), pixels(6400)
    {
        // The pattern makes misplaced copies visible: byte 0 is 3, byte 6399 is 252, and each row
        // starts 192 further on (modulo 256) than the row before it.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i * 7 + 3);
        frame.GetBuffer(0).data = pixels.data();
        frame.GetBuffer(0).pitch = 320;
    }

    // Declared before the frame: a subset frame the frame holds reports to it until the end.
    CountingFrame::Counters counters;
    CRawVideoFrame frame;
    std::vector<unsigned char> pixels;
};

TEST_F(RendererFrame, CloneOwnsAnAlignedCopyOfThePixels)
{
    FramePtr clone(frame.Clone());
    ASSERT_NE(clone, nullptr);

    ASSERT_EQ(clone->GetBufferCount(), 1u);
    EXPECT_EQ(clone->GetTotalSize(), 6400u);
    const PlaneView plane = PlaneOf(*clone, 0);
    ASSERT_NE(plane.data, nullptr);
    EXPECT_NE(plane.data, pixels.data());
    // The first plane of a clone starts at a multiple of 128 bytes, which an ordinary vector such
    // as the source's need not do.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(plane.data) % 128, 0u);
    EXPECT_EQ(plane.pitch, 320u);
    EXPECT_EQ(plane.rows, 20u);
    EXPECT_EQ(std::memcmp(plane.data, pixels.data(), 6400), 0);

    // Overwrites the source after cloning; the clone must keep the old bytes. The size stays the
    // same, so the vector keeps its block and the address held by the frame remains valid.
    pixels.assign(pixels.size(), 0);
    EXPECT_EQ(plane.data[0], 3);
    EXPECT_EQ(plane.data[6399], static_cast<unsigned char>(6399 * 7 + 3));
}

TEST_F(RendererFrame, CloneCarriesTheAttributes)
{
    frame.SetTimeStamp(1234);
    frame.SetDAR(1.5);
    ASSERT_TRUE(frame.CropRightAndBottom(4, 2));
    frame.SetDuration(40);
    frame.SetDuplicatedCount(3, 9);
    frame.SetInterlaced(true);
    frame.SetTopFieldFirst(true);
    frame.SetViewID(2);
    frame.SetCanBeModified(false);
    unsigned char border[] = {5, 6, 7};
    frame.SetBorderData(border, 3);

    FramePtr clone(frame.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetPixelFormat(), kARGB);
    EXPECT_TRUE(clone->IsTopDown());
    EXPECT_TRUE(clone->IsPacked());
    EXPECT_EQ(clone->GetTimeStamp(), 1234);
    EXPECT_EQ(clone->GetDAR(), 1.5);
    unsigned width = 0, height = 0;
    clone->GetDimension(&width, &height);
    // The crop travels as an attribute: 80 - 4 = 76 and 20 - 2 = 18.
    EXPECT_EQ(width, 76u);
    EXPECT_EQ(height, 18u);
    EXPECT_EQ(clone->GetDuration(), 40u);
    unsigned extra = 0;
    EXPECT_EQ(clone->GetDuplicatedCount(&extra), 3u);
    EXPECT_EQ(extra, 9u);
    EXPECT_TRUE(clone->IsInterlaced());
    EXPECT_TRUE(clone->IsTopFieldFirst());
    EXPECT_EQ(AsFrame(clone.get())->GetViewID(), 2);
    // The one attribute here that is not carried over: the source was set to false, but the clone
    // has pixels of its own and starts out modifiable.
    EXPECT_TRUE(clone->CanBeModified());

    void* data = nullptr;
    int length = 0;
    clone->GetBorderData(&data, &length);
    void* sourceData = nullptr;
    int sourceLength = 0;
    frame.GetBorderData(&sourceData, &sourceLength);
    ASSERT_EQ(length, 3);
    // The border bytes are copied as well; sharing the block would tie the clone's border data to
    // the life of its source.
    EXPECT_NE(data, sourceData);
    EXPECT_EQ(std::memcmp(data, border, 3), 0);
}

TEST_F(RendererFrame, FreeDestroysTheCloneAndItsSubsetFrame)
{
    CountingFrame subsetSource(counters, false);
    ASSERT_NE(frame.CopySubsetFrame(&subsetSource), nullptr);

    IRawVideoFrame* clone = frame.Clone();
    ASSERT_NE(clone, nullptr);
    // CopySubsetFrame made the first clone, for the fixture's frame, and Clone made the second,
    // for the new frame. Freeing the new frame then releases only its own subset frame, so `frees`
    // is 1 and not 2.
    EXPECT_EQ(counters.clones, 2);
    EXPECT_EQ(counters.frees, 0);
    clone->Free();
    EXPECT_EQ(counters.frees, 1);
}

TEST_F(RendererFrame, CloneOfACloneIsIndependent)
{
    FramePtr first(frame.Clone());
    ASSERT_NE(first, nullptr);
    FramePtr second(first->Clone());
    ASSERT_NE(second, nullptr);
    const PlaneView a = PlaneOf(*first, 0);
    const PlaneView b = PlaneOf(*second, 0);
    EXPECT_NE(a.data, b.data);
    // Writes into the first clone and then destroys it; the second must show neither, although it
    // was made from the first and not from the fixture's frame.
    a.data[0] = 0xEE;
    EXPECT_EQ(b.data[0], 3);
    first.reset();
    EXPECT_EQ(b.data[6399], static_cast<unsigned char>(6399 * 7 + 3));
}

TEST_F(RendererFrame, CloneThatCannotHaveItsPixelStoreGivesNullAndNoMemory)
{
    // Clears any error left by an earlier test, so the code and message checked below can only
    // come from this Clone.
    GetZelkorException()->Clear();
    // 0x10000000 bytes a row for 20 rows is more than one block can hold.
    frame.GetBuffer(0).pitch = 0x10000000;
    // The size would be 0x10000000 * 20 = 5368709120 bytes, more than 32 bits can hold. Clone
    // reports this by returning null and recording an error, unlike the constructor and SetSize,
    // which throw.
    EXPECT_EQ(frame.Clone(), nullptr);
    EXPECT_EQ(GetZelkorException()->GetExceptionCode(), 10021007);
    EXPECT_STREQ(GetZelkorException()->GetExceptionMsg(), "No enough memory");
    int line = 0;
    EXPECT_EQ(LastErrorSource(&line), kFrameSource);
}

TEST_F(RendererFrame, CloneFailsWhenItsSubsetFrameCannotBeCloned)
{
    CountingFrame subsetSource(counters, false);
    ASSERT_NE(frame.CopySubsetFrame(&subsetSource), nullptr);
    // Set only now because CopySubsetFrame above clones the source itself and would otherwise fail
    // before the frame held anything.
    counters.failClone = true;
    GetZelkorException()->Clear();

    EXPECT_EQ(frame.Clone(), nullptr);
    EXPECT_EQ(GetZelkorException()->GetExceptionCode(), 10021007);
    int line = 0;
    // The error is the one the subset frame recorded. Clone passes it on without replacing it by
    // one of its own, so the first cause stays visible.
    EXPECT_EQ(LastErrorSource(&line), "counting");
    EXPECT_EQ(line, 7);
}

TEST(RawVideoFrameClone, PlacesPlanesOneAfterAnotherOn16ByteBoundaries)
{
    // I420 at 60 x 50: planes of 3000, 750 and 750 bytes.
    CRawVideoFrame frame(false, kI420, 60, 50, true);
    std::vector<unsigned char> memory;
    marquill_test::AttachTightly(frame, memory);
    // The remainder by 251 gives the three planes different first bytes, 0, 239 and 236, so a copy
    // taken from the wrong plane does not compare equal.
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<unsigned char>(i % 251);

    FramePtr clone(frame.Clone());
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetBufferCount(), 3u);
    const PlaneView y = PlaneOf(*clone, 0);
    const PlaneView u = PlaneOf(*clone, 1);
    const PlaneView v = PlaneOf(*clone, 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(y.data) % 128, 0u);
    // 3000 rounds up to 3008, the next multiple of 16. The second plane ends at 3008 + 750 = 3758,
    // so the third starts at 3760. The total size counts pitch times rows alone and leaves this
    // padding out: 4500.
    EXPECT_EQ(u.data - y.data, 3008);
    EXPECT_EQ(v.data - y.data, 3760);
    EXPECT_EQ(clone->GetTotalSize(), 4500u);
    EXPECT_EQ(std::memcmp(y.data, memory.data(), 3000), 0);
    EXPECT_EQ(std::memcmp(u.data, memory.data() + 3000, 750), 0);
    EXPECT_EQ(std::memcmp(v.data, memory.data() + 3750, 750), 0);
}

TEST(RawVideoFrameClone, PlanesWithoutMemoryTakeNoSpace)
{
    CRawVideoFrame frame(false, kI420, 60, 50, true);
    FramePtr clone(frame.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTotalSize(), 0u);
    // The geometry is still copied, so the clone knows how much memory it would need although it
    // has none.
    EXPECT_EQ(AsFrame(clone.get())->GetRequireSize(), frame.GetRequireSize());
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(PlaneOf(*clone, i).pitch, 0u);
}

TEST(RawVideoFrameClone, PlaneWithAPitchButNoMemoryIsZeroInTheClone)
{
    const struct {
        const char* what;
        unsigned format;
        // One pitch per plane. The I420 pitches of 96 and 48 exceed the row bytes of 80 and 40, so
        // the padding at the end of each row is tested too.
        std::vector<unsigned> pitches;
    } cases[] = {{"ARGB", kARGB, {320}}, {"I420", kI420, {96, 48, 48}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRawVideoFrame frame(false, c.format, 80, 20, true);
        for (unsigned i = 0; i < c.pitches.size(); ++i)
            frame.GetBuffer(i).pitch = c.pitches[i];
        // A clone of the same size full of other bytes goes first, so that its freed block, if
        // handed out again as it was, shows through.
        CRawVideoFrame filled(false, c.format, 80, 20, true);
        // All planes of `filled` may point at this one block, since they are only read while
        // cloning and none needs more than 6400 bytes.
        std::vector<unsigned char> memory(320 * 20, 0xAB); // the largest plane: 320 x 20
        for (unsigned i = 0; i < c.pitches.size(); ++i) {
            filled.GetBuffer(i).data = memory.data();
            filled.GetBuffer(i).pitch = c.pitches[i];
        }
        // The clone is destroyed at once, before the frame under test is cloned; kept alive, it
        // would hold on to its block and stale bytes could not come back.
        FramePtr(filled.Clone()).reset();

        FramePtr clone(frame.Clone());
        ASSERT_NE(clone, nullptr);
        for (unsigned i = 0; i < c.pitches.size(); ++i) {
            SCOPED_TRACE(i);
            const PlaneView plane = PlaneOf(*clone, i);
            // Space in the clone depends on the pitch and not on the source having memory: with a
            // pitch set and null data the plane is allocated and zeroed.
            ASSERT_NE(plane.data, nullptr);
            EXPECT_EQ(plane.pitch, c.pitches[i]);
            // Covers whole rows with their padding, 96 * 20 = 1920 bytes for the I420 luma plane,
            // so every byte of the plane must be zero.
            const size_t bytes = size_t{plane.pitch} * plane.rows;
            EXPECT_EQ(std::count(plane.data, plane.data + bytes, 0), static_cast<ptrdiff_t>(bytes));
        }
    }
}

TEST(RawVideoFrameClone, SubsetFrameIsClonedToo)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    CRawVideoFrame subsetSource(false, kARGB, 8, 2, true);
    std::vector<unsigned char> subsetPixels(64, 0x11);
    subsetSource.GetBuffer(0).data = subsetPixels.data();
    subsetSource.GetBuffer(0).pitch = 32;

    // The frame keeps a clone of the source and returns that clone. The pointer is borrowed: it
    // stays owned by the frame, so the caller must not free it.
    IRawVideoFrame* subset = frame.CopySubsetFrame(&subsetSource);
    ASSERT_NE(subset, nullptr);
    EXPECT_EQ(frame.GetInterface(kInterfaceSubsetFrame), subset);
    EXPECT_NE(PlaneOf(*subset, 0).data, subsetPixels.data());

    FramePtr clone(frame.Clone());
    ASSERT_NE(clone, nullptr);
    auto* cloneSubset = static_cast<IRawVideoFrame*>(clone->GetInterface(kInterfaceSubsetFrame));
    ASSERT_NE(cloneSubset, nullptr);
    EXPECT_NE(cloneSubset, subset);
    // Changes the original's subset pixels after cloning. The clone's subset must still read 0x11,
    // which shows that the copy goes down to the pixels of the nested frame.
    PlaneOf(*subset, 0).data[0] = 0x22;
    EXPECT_EQ(PlaneOf(*cloneSubset, 0).data[0], 0x11);
}

TEST(RawVideoFrameSubset, SecondCopyReleasesTheFirstWithItsFree)
{
    CountingFrame::Counters counters;
    CountingFrame source(counters, false);
    {
        CRawVideoFrame frame(false, kARGB, 80, 20, true);
        IRawVideoFrame* first = frame.CopySubsetFrame(&source);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(counters.frees, 0);

        IRawVideoFrame* second = frame.CopySubsetFrame(&source);
        ASSERT_NE(second, nullptr);
        // The new clone is made while the old one still exists, so the two addresses must differ.
        EXPECT_NE(second, first);
        EXPECT_EQ(counters.frees, 1);
        EXPECT_EQ(frame.GetInterface(kInterfaceSubsetFrame), second);
    }
    // Each of the two clones is released exactly once, the first on replacement and the second
    // with the frame. The source is never freed, as the frame only copied it.
    EXPECT_EQ(counters.clones, 2);
    EXPECT_EQ(counters.frees, 2);
}

TEST(RawVideoFrameSubset, CopyOfTheHeldSubsetFrameReplacesIt)
{
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    CRawVideoFrame source(false, kARGB, 8, 2, true);
    IRawVideoFrame* first = frame.CopySubsetFrame(&source);
    ASSERT_NE(first, nullptr);
    // The source here is the very frame about to be replaced, so it has to be cloned before it is
    // released; the other order would read a destroyed frame.
    IRawVideoFrame* second = frame.CopySubsetFrame(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(frame.GetInterface(kInterfaceSubsetFrame), second);
    EXPECT_EQ(second->GetPixelFormat(), kARGB);
}

TEST(RawVideoFrameSubset, FailedCopyKeepsTheSubsetFrameHeld)
{
    CountingFrame::Counters counters;
    CountingFrame source(counters, false);
    CRawVideoFrame frame(false, kARGB, 80, 20, true);
    IRawVideoFrame* held = frame.CopySubsetFrame(&source);
    ASSERT_NE(held, nullptr);

    counters.failClone = true;
    // A clone that fails and a null source both give null and leave the held frame in place. Its
    // address is unchanged and `frees` is still 0, so the pointer returned earlier stays usable.
    EXPECT_EQ(frame.CopySubsetFrame(&source), nullptr);
    EXPECT_EQ(frame.CopySubsetFrame(nullptr), nullptr);
    EXPECT_EQ(frame.GetInterface(kInterfaceSubsetFrame), held);
    EXPECT_EQ(counters.frees, 0);
}

} // namespace
