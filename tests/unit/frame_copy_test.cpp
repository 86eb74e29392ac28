// Copies of one frame's pixels into another (CopyVideoFrame) and the red-cyan merge of two
// stereo views (MergeYUVRedBlue).

#include "tavrin_crawvideoframe.h"

#include "image_parameters.h"
#include "interface_names.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using TavrinBased::CRawVideoFrame;
using TavrinBased::IRawVideoFrame;

// Builds frames whose planes lie in a vector owned by the test, with filler after each row, so the
// bytes show what a copy touched. AttachedFrame writes the picture pattern, GiveAttributes sets
// the attributes a copy can carry, and SnapshotOf captures them with the memory. Tests then
// compare source with destination, or a destination before and after a refused call. The merge
// tests need no frames: Merge passes one sample of each view, and ExpectWithinOne compares the
// result with the colour expected.
constexpr unsigned kARGB = TavrinPixelFormatARGB32;
constexpr unsigned kI420 = TavrinPixelFormatI420;
constexpr unsigned kNV12 = TavrinPixelFormatNV12;
// Filler for the slack after a row; where a slack byte changes, the copy wrote beyond the picture
// bytes.
constexpr unsigned char kUntouched = 0xEE;
// Compared whole with the source recorded by a failing copy, so it has to follow the
// implementation file if that moves.
const char* const kFrameSource = "tavrin/tavrin_srcutils/tavrin_crawvideoframe.cpp";

// A frame of this system that does not answer "RawVideoInterfaceMVC", as a frame of another
// implementation without views.
class FrameWithoutViews : public CRawVideoFrame {
public:
    using CRawVideoFrame::CRawVideoFrame;
    // Hides just the one name; other requests go to the base class, so the frame still works for
    // whatever else the copy asks of it.
    void* GetInterface(const char* name) override
    {
        // A null name must not reach strcmp, so it is passed on to the base class.
        if (name != nullptr && std::strcmp(name, kInterfaceMVC) == 0)
            return nullptr;
        return CRawVideoFrame::GetInterface(name);
    }
};

// A frame with memory attached: every plane at pitch = row bytes + `slack`, one after another.
// Picture bytes follow a pattern of `seed`; the slack after each row holds kUntouched.
struct AttachedFrame {
    AttachedFrame(unsigned format, unsigned width, unsigned height, unsigned slack,
                  unsigned char seed, bool topDown = true)
        : frame(std::make_unique<CRawVideoFrame>(false, format, width, height, topDown))
    {
        Attach(slack, seed);
    }
    // Takes over a frame the caller made, which lets a test attach memory to a derived class such
    // as FrameWithoutViews.
    AttachedFrame(std::unique_ptr<CRawVideoFrame> made, unsigned slack, unsigned char seed)
        : frame(std::move(made))
    {
        Attach(slack, seed);
    }

    void Attach(unsigned slack, unsigned char seed)
    {
        // The total is needed first because the planes will point into the vector, and a later
        // growth could move its bytes. An ARGB frame of 80 x 20 with slack 16 has a pitch of 320 +
        // 16 = 336 and needs 336 * 20 = 6720 bytes.
        size_t total = 0;
        for (unsigned i = 0; i < frame->GetBufferCount(); ++i)
            total += size_t{frame->GetBuffer(i).rowBytes + slack} * frame->GetBuffer(i).rows;
        memory.assign(total, kUntouched);
        size_t offset = 0;
        for (unsigned i = 0; i < frame->GetBufferCount(); ++i) {
            CRawVideoFrame::FrameBuffer& plane = frame->GetBuffer(i);
            plane.data = memory.data() + offset;
            plane.pitch = plane.rowBytes + slack;
            // Plane, row and column each shift the value, so bytes from a wrong place tend to
            // differ. With seed 1, plane 0, row 1 and byte 2 hold 1 + 13 + 14 = 28.
            for (unsigned row = 0; row < plane.rows; ++row)
                for (unsigned x = 0; x < plane.rowBytes; ++x)
                    plane.data[size_t{row} * plane.pitch + x] =
                        static_cast<unsigned char>(seed + i * 71 + row * 13 + x * 7);
            offset += size_t{plane.pitch} * plane.rows;
        }
    }

    std::unique_ptr<CRawVideoFrame> frame;
    // The frame's planes point into this vector, so it must not be resized after Attach. Moving
    // the struct is fine, because a moved vector keeps its buffer.
    std::vector<unsigned char> memory;
};

// Everything of a frame that a copy may change.
struct Snapshot {
    int timeStamp;
    bool interlaced;
    int viewId;
    std::vector<unsigned char> border;
    std::vector<unsigned char> memory;

    // The defaulted comparison covers each member, so a field added to the struct is compared
    // without further work.
    bool operator==(const Snapshot&) const = default;
};

Snapshot SnapshotOf(AttachedFrame& attached)
{
    CRawVideoFrame& frame = *attached.frame;
    void* border = nullptr;
    int length = 0;
    // The border bytes are copied into the snapshot, so later changes to the frame cannot alter
    // what was captured. A length of 0 gives an empty vector.
    frame.GetBorderData(&border, &length);
    const auto* bytes = static_cast<const unsigned char*>(border);
    return {frame.GetTimeStamp(), frame.IsInterlaced(), frame.GetViewID(),
            std::vector<unsigned char>(bytes, bytes + length), attached.memory};
}

// The border vector ends with this call, yet SnapshotOf reads the bytes later, so the tests rely
// on SetBorderData keeping its own copy.
void GiveAttributes(CRawVideoFrame& frame, int timeStamp, bool interlaced, int viewId,
                    std::vector<unsigned char> border)
{
    frame.SetTimeStamp(timeStamp);
    frame.SetInterlaced(interlaced);
    frame.SetViewID(viewId);
    frame.SetBorderData(border.data(), static_cast<int>(border.size()));
}

struct PlaneView {
    const unsigned char* data;
    unsigned rowBytes, pitch, rows;
};

PlaneView PlaneOf(IRawVideoFrame& frame, unsigned index)
{
    // Reads the plane through the interface's getter, which fills in row bytes, pitch and rows,
    // instead of the FrameBuffer reference that Attach writes to.
    PlaneView view{};
    view.data = frame.GetBuffer(index, &view.rowBytes, &view.pitch, &view.rows);
    return view;
}

TEST(CopyVideoFrame, CopiesThePixelsAndTheAttributesItCarries)
{
    AttachedFrame source(kARGB, 80, 20, 16, 1);
    // A different seed makes the two pictures differ beforehand, so equal memory afterwards can
    // come only from the copy.
    AttachedFrame destination(kARGB, 80, 20, 16, 99);
    GiveAttributes(*source.frame, 1234, true, 2, {5, 6, 7});
    GiveAttributes(*destination.frame, 1, false, 9, {1});
    // The attributes set from here on are ones a copy does not carry. They get unusual values on
    // the destination, and the checks at the end expect these unchanged.
    destination.frame->SetDuration(40);
    destination.frame->SetDAR(1.5);
    destination.frame->SetTopFieldFirst(true);
    destination.frame->SetDuplicatedCount(3, 4);
    // A frame marked as not modifiable is still accepted as a destination, and the mark stays.
    destination.frame->SetCanBeModified(false);

    ASSERT_TRUE(CopyVideoFrame(destination.frame.get(), source.frame.get()));

    // Same pitch: whole rows, the slack after each row included.
    EXPECT_EQ(destination.memory, source.memory);
    Snapshot expected = SnapshotOf(source);
    // Time stamp, interlacing, view id and border data must all have come across, since the
    // snapshot compares them together with the memory.
    EXPECT_EQ(SnapshotOf(destination), expected);
    CRawVideoFrame& kept = *destination.frame;
    EXPECT_EQ(kept.GetDuration(), 40u);
    EXPECT_EQ(kept.GetDAR(), 1.5);
    EXPECT_TRUE(kept.IsTopFieldFirst());
    unsigned extra = 0;
    EXPECT_EQ(kept.GetDuplicatedCount(&extra), 3u);
    EXPECT_EQ(extra, 4u);
    EXPECT_FALSE(kept.CanBeModified());
}

TEST(CopyVideoFrame, SourceWithoutBorderDataLeavesTheDestinationsOwn)
{
    AttachedFrame source(kARGB, 8, 2, 0, 1);
    AttachedFrame destination(kARGB, 8, 2, 0, 2);
    destination.frame->SetBorderData(std::vector<unsigned char>{4, 2}.data(), 2);
    ASSERT_TRUE(CopyVideoFrame(destination.frame.get(), source.frame.get()));
    // An empty border on the source does not erase the destination's; the two bytes set before the
    // call remain.
    EXPECT_EQ(SnapshotOf(destination).border, (std::vector<unsigned char>{4, 2}));
}

TEST(CopyVideoFrame, CarriesEachRowAtEachSidesPitch)
{
    // Pitch is row bytes plus slack, so the narrower ARGB case goes from 320 + 80 = 400 to 320.
    // The odd I420 size of 61 x 33 brings in chroma rows of 31 bytes, where width does not halve
    // evenly.
    const struct {
        const char* name;
        unsigned format, width, height;
        unsigned sourceSlack, destinationSlack;
    } cases[] = {
        {"ARGB same pitch", kARGB, 80, 20, 16, 16},
        {"ARGB to a wider pitch", kARGB, 80, 20, 0, 80},
        {"ARGB to a narrower pitch", kARGB, 80, 20, 80, 0},
        {"I420 to a wider pitch", kI420, 61, 33, 0, 16},
        {"I420 to a narrower pitch", kI420, 61, 33, 16, 3},
        {"NV12 to a narrower pitch", kNV12, 30, 10, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AttachedFrame source(c.format, c.width, c.height, c.sourceSlack, 1);
        AttachedFrame destination(c.format, c.width, c.height, c.destinationSlack, 99);
        ASSERT_TRUE(CopyVideoFrame(destination.frame.get(), source.frame.get()));

        ASSERT_EQ(destination.frame->GetBufferCount(), source.frame->GetBufferCount());
        for (unsigned i = 0; i < source.frame->GetBufferCount(); ++i) {
            SCOPED_TRACE("plane " + std::to_string(i));
            const PlaneView from = PlaneOf(*source.frame, i);
            const PlaneView to = PlaneOf(*destination.frame, i);
            for (unsigned row = 0; row < from.rows; ++row) {
                const unsigned char* original = from.data + size_t{row} * from.pitch;
                const unsigned char* copied = to.data + size_t{row} * to.pitch;
                // Only the picture bytes are compared here, as the slack follows a rule of its own
                // below.
                ASSERT_EQ(std::memcmp(copied, original, from.rowBytes), 0) << "row " << row;
                // The destination's slack is its own, unless the pitches are the same and whole
                // rows went across.
                const unsigned char slack =
                    c.sourceSlack == c.destinationSlack ? original[from.rowBytes] : kUntouched;
                for (unsigned x = to.rowBytes; x < to.pitch; ++x)
                    ASSERT_EQ(copied[x], slack) << "row " << row << " byte " << x;
            }
        }
    }
}

TEST(CopyVideoFrame, ReadsTheVisibleRowsOfACroppedBottomUpSource)
{
    // A bottom-up picture keeps its bottom rows first: a bottom crop of 2 skips them.
    AttachedFrame source(kARGB, 8, 6, 0, 1, false);
    // The destination has the size of the visible part, 6 - 2 = 4 rows, because the copy compares
    // visible dimensions.
    AttachedFrame destination(kARGB, 8, 4, 0, 99, false);
    ASSERT_TRUE(source.frame->CropRightAndBottom(0, 2));
    ASSERT_TRUE(CopyVideoFrame(destination.frame.get(), source.frame.get()));
    // A row is 8 * 4 = 32 bytes, so the 4 visible rows start at byte 64 of the source memory.
    EXPECT_EQ(std::memcmp(destination.memory.data(), source.memory.data() + 2 * 32, 4 * 32), 0);
}

TEST(CopyVideoFrame, RefusedCopyRecordsWhyAndChangesNothing)
{
    using Make = std::function<std::unique_ptr<AttachedFrame>()>;
    // Returns a factory instead of a frame: the table is read through const references and
    // AttachedFrame cannot be copied, so each round builds its own pair.
    const auto argb = [](unsigned width, unsigned height, unsigned slack) -> Make {
        return [=] { return std::make_unique<AttachedFrame>(kARGB, width, height, slack, 1); };
    };
    // The destination comes before the source in each row, matching the argument order of
    // CopyVideoFrame.
    const struct {
        const char* name;
        Make destination, source;
        int code;
        const char* message;
    } cases[] = {
        {"null source", argb(80, 20, 0), nullptr, 10021003, "Bad pointer"},
        {"other pixel format", argb(80, 20, 0),
         [] { return std::make_unique<AttachedFrame>(kI420, 80, 20, 0, 1); }, 10021008,
         "pixel format not match"},
        {"visible width 1 pixel less", argb(80, 20, 0), argb(79, 20, 0), 10021008,
         "dimension not match"},
        {"visible height 1 pixel more", argb(80, 20, 0), argb(80, 21, 0), 10021008,
         "dimension not match"},
        {"destination pitch below the source's row",
         [] {
             auto made = std::make_unique<AttachedFrame>(kARGB, 80, 20, 0, 1);
             // A row of 80 pixels has 320 bytes, so a pitch of 256 cannot hold it. Only the stated
             // pitch shrinks; the memory keeps its full size.
             made->frame->GetBuffer(0).pitch = 256;
             return made;
         },
         argb(80, 20, 0), 10021008, "destination plane too small"},
        {"destination with fewer rows at the same pitch",
         [] {
             auto made = std::make_unique<AttachedFrame>(kARGB, 80, 20, 0, 1);
             // The pitches agree, so only the row count, 19 against 20, can cause the refusal.
             made->frame->GetBuffer(0).rows = 19;
             return made;
         },
         argb(80, 20, 0), 10021008, "destination plane too small"},
        // 61 x 51 cropped by 1 and 1 shows 60 x 50, but its chroma rows keep 31 bytes (a right
        // crop of 1 pixel removes 1 * 1 / 2 = 0 of them) where the 60 x 50 frame has 30: the
        // luma plane would fit, the chroma planes do not.
        {"chroma planes too narrow",
         [] { return std::make_unique<AttachedFrame>(kI420, 60, 50, 0, 1); },
         [] {
             auto made = std::make_unique<AttachedFrame>(kI420, 61, 51, 0, 1);
             made->frame->CropRightAndBottom(1, 1);
             return made;
         },
         10021008, "destination plane too small"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AttachedFrame> destination = c.destination();
        // An empty factory stands for the null source of the first row.
        std::unique_ptr<AttachedFrame> source = c.source ? c.source() : nullptr;
        // The two sides get different attributes, so one carried over before the refusal would
        // show in the snapshot.
        GiveAttributes(*destination->frame, 1, false, 9, {1});
        if (source != nullptr)
            GiveAttributes(*source->frame, 1234, true, 2, {5, 6, 7});
        const Snapshot before = SnapshotOf(*destination);
        // Several rows expect the same code and message, so the previous round's error is cleared
        // to keep it from satisfying this one.
        GetZelkorException()->Clear();

        EXPECT_FALSE(CopyVideoFrame(destination->frame.get(),
                                    source != nullptr ? source->frame.get() : nullptr));

        EXPECT_EQ(GetZelkorException()->GetExceptionCode(), c.code);
        EXPECT_STREQ(GetZelkorException()->GetExceptionMsg(), c.message);
        // The getter also reports the line, but only the file is compared.
        int line = 0;
        EXPECT_STREQ(GetZelkorException()->GetExceptionSource(&line), kFrameSource);
        EXPECT_TRUE(SnapshotOf(*destination) == before);
    }
}

TEST(CopyVideoFrame, NullDestinationIsABadPointer)
{
    AttachedFrame source(kARGB, 8, 2, 0, 1);
    GetZelkorException()->Clear();
    EXPECT_FALSE(CopyVideoFrame(nullptr, source.frame.get()));
    EXPECT_EQ(GetZelkorException()->GetExceptionCode(), 10021003);
    EXPECT_STREQ(GetZelkorException()->GetExceptionMsg(), "Bad pointer");
    // With both pointers null the call still just returns false.
    EXPECT_FALSE(CopyVideoFrame(nullptr, nullptr));
}

TEST(CopyVideoFrame, PlaneWithoutMemoryOnEitherSideCopiesNothing)
{
    // Each round uses one frame with memory and one without, in swapped roles, so either side can
    // be the one that lacks it.
    for (bool sourceHasMemory : {false, true}) {
        SCOPED_TRACE(sourceHasMemory ? "destination without memory" : "source without memory");
        AttachedFrame attached(kI420, 60, 50, 0, 99);
        CRawVideoFrame bare(false, kI420, 60, 50, true);
        CRawVideoFrame& destination = sourceHasMemory ? bare : *attached.frame;
        CRawVideoFrame& source = sourceHasMemory ? *attached.frame : bare;
        source.SetTimeStamp(77);
        const std::vector<unsigned char> before = attached.memory;

        // Missing plane memory is not an error: the pixels are skipped, the call succeeds and the
        // time stamp is still carried.
        EXPECT_TRUE(CopyVideoFrame(&destination, &source));
        EXPECT_EQ(destination.GetTimeStamp(), 77);
        EXPECT_EQ(attached.memory, before);
        // The copy does not allocate planes; the frame without memory stays that way.
        EXPECT_EQ(bare.GetBuffer(0).data, nullptr);
    }
}

TEST(CopyVideoFrame, FrameOntoItselfKeepsItsPixels)
{
    AttachedFrame frame(kARGB, 80, 20, 4, 1);
    const std::vector<unsigned char> before = frame.memory;
    // With the same frame on both sides, source and destination rows are the same memory, and the
    // bytes must come out as they were.
    EXPECT_TRUE(CopyVideoFrame(frame.frame.get(), frame.frame.get()));
    EXPECT_EQ(frame.memory, before);
}

TEST(CopyVideoFrame, FrameWithoutViewsKeepsItsViewIdAndTheCopyGoesOn)
{
    const auto withoutViews = [] {
        return std::make_unique<FrameWithoutViews>(false, kARGB, 8, 2, true);
    };
    // One side at a time lacks the views interface, since the view id can cross only when both
    // frames offer it.
    for (bool destinationHasViews : {true, false}) {
        SCOPED_TRACE(destinationHasViews ? "source without views" : "destination without views");
        AttachedFrame destination = destinationHasViews ? AttachedFrame(kARGB, 8, 2, 0, 99)
                                                        : AttachedFrame(withoutViews(), 0, 99);
        AttachedFrame source = destinationHasViews ? AttachedFrame(withoutViews(), 0, 1)
                                                   : AttachedFrame(kARGB, 8, 2, 0, 1);
        // SetViewID is called on the class itself, so it works even on a frame that hides the
        // interface by name.
        destination.frame->SetViewID(3);
        source.frame->SetViewID(7);
        source.frame->SetTimeStamp(55);

        EXPECT_TRUE(CopyVideoFrame(destination.frame.get(), source.frame.get()));
        // The source's 7 does not arrive, while the time stamp and pixels checked next do.
        EXPECT_EQ(destination.frame->GetViewID(), 3);
        EXPECT_EQ(destination.frame->GetTimeStamp(), 55);
        EXPECT_EQ(destination.memory, source.memory);
    }
}

struct Yuv {
    int y, u, v;
};

Yuv Merge(const Yuv& first, const Yuv& second)
{
    // Bytes 0 to 2 are Y, U and V of the first view and 3 to 5 those of the second, the order in
    // which the call takes its pointers.
    const unsigned char in[6] = {
        static_cast<unsigned char>(first.y),  static_cast<unsigned char>(first.u),
        static_cast<unsigned char>(first.v),  static_cast<unsigned char>(second.y),
        static_cast<unsigned char>(second.u), static_cast<unsigned char>(second.v)};
    unsigned char out[3] = {0, 0, 0};
    // A return value of 1 is expected on each merge, so the tables below check it along with the
    // colours.
    EXPECT_EQ(
        MergeYUVRedBlue(&in[0], &in[1], &in[2], &in[3], &in[4], &in[5], &out[0], &out[1], &out[2]),
        1);
    return {out[0], out[1], out[2]};
}

// Each component may be off by one, which leaves room for rounding in the conversion to red, green
// and blue and back.
void ExpectWithinOne(const Yuv& actual, const Yuv& expected)
{
    EXPECT_LE(std::abs(actual.y - expected.y), 1) << "Y " << actual.y << " for " << expected.y;
    EXPECT_LE(std::abs(actual.u - expected.u), 1) << "U " << actual.u << " for " << expected.u;
    EXPECT_LE(std::abs(actual.v - expected.v), 1) << "V " << actual.v << " for " << expected.v;
}

TEST(MergeYUVRedBlue, IdenticalGreyViewsComeBackAsThatGrey)
{
    // Runs through each studio-range luma value with neutral chroma, 128. Taking red from one view
    // and green and blue from the other must then change nothing.
    for (int y = 16; y <= 235; ++y) {
        SCOPED_TRACE(y);
        const Yuv out = Merge({y, 128, 128}, {y, 128, 128});
        EXPECT_LE(std::abs(out.y - y), 1) << out.y;
        // Luma may round by one, but chroma must be exactly neutral, or the grey would take on a
        // tint.
        EXPECT_EQ(out.u, 128);
        EXPECT_EQ(out.v, 128);
    }
    // Black and white at the ends of the studio range.
    const Yuv black = Merge({16, 128, 128}, {16, 128, 128});
    const Yuv white = Merge({235, 128, 128}, {235, 128, 128});
    // No tolerance at the two ends: black must stay 16 and white 235.
    EXPECT_EQ(black.y, 16);
    EXPECT_EQ(white.y, 235);
}

TEST(MergeYUVRedBlue, TakesRedFromTheFirstViewAndGreenAndBlueFromTheSecond)
{
    // Studio-range BT.601 samples of full-intensity colours.
    const Yuv black{16, 128, 128}, white{235, 128, 128}, red{82, 90, 240}, green{144, 54, 34},
        blue{41, 240, 110}, cyan{169, 166, 16}, yellow{210, 16, 146}, magenta{107, 202, 222};
    // Red and green give yellow because the first view supplies full red and the second full green
    // and no blue. Magenta and blue give magenta: red from the first, blue from the second, and no
    // green.
    const struct {
        const char* name;
        Yuv first, second, expected;
    } cases[] = {
        {"white and black give red", white, black, red},
        {"black and white give cyan", black, white, cyan},
        {"red and cyan give white", red, cyan, white},
        {"cyan and red give black", cyan, red, black},
        {"red and green give yellow", red, green, yellow},
        {"magenta and blue give magenta", magenta, blue, magenta},
        {"two red views", red, red, red},
        {"two green views", green, green, green},
        {"two blue views", blue, blue, blue},
        {"two yellow views", yellow, yellow, yellow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectWithinOne(Merge(c.first, c.second), c.expected);
    }
}

} // namespace
