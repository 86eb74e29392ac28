#include "tavrin_crawvideoframe.h"

#include "entry_guard.h"
#include "error_codes.h"
#include "error_messages.h"
#include "image_parameters.h"
#include "interface_names.h"
#include "tavrin_frameplanes.h"
#include "zelkor_exception.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace TavrinBased {

namespace {

constexpr uint32_t kMaxPlanes = 4;
constexpr uint32_t kCopyAlignment = 128;

using FrameBuffer = CRawVideoFrame::FrameBuffer;
using namespace FramePlanes;

// A new block holding `length` bytes of `data`; null when the heap refuses.
std::unique_ptr<unsigned char[]> CopyBytes(const void* data, int32_t length)
{
    std::unique_ptr<unsigned char[]> copy(
        new (std::nothrow) unsigned char[static_cast<size_t>(length)]);
    if (copy != nullptr)
        std::memcpy(copy.get(), data, static_cast<size_t>(length));
    return copy;
}

// The source's border data copied, or null when it has none.
std::unique_ptr<unsigned char[]> CopyBorderData(const unsigned char* data, int32_t length)
{
    if (data == nullptr)
        return nullptr;
    std::unique_ptr<unsigned char[]> copy = CopyBytes(data, length);
    if (copy == nullptr)
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::NoMemory, ZelkorBased::errmNoMemory);
    return copy;
}

// A clone of `subset`, or null when there is none. A clone that fails has recorded its error in
// the last-error object; that error is passed on, so a copy is complete or not made at all.
IRawVideoFrame* CloneSubset(IRawVideoFrame* subset)
{
    if (subset == nullptr)
        return nullptr;
    IRawVideoFrame* clone = subset->Clone();
    if (clone == nullptr)
        throw CBaseException(GetZelkorException());
    return clone;
}

// The plane geometry of `pixelFormat` at width x height, asked of the host library. Appends
// exactly four entries to each list (one per plane index, whatever the plane count); the crop
// ratio entry is n + d * 65536. Throws 10021010 "Bad pixel format", with nothing written, when
// the host library refuses the format or the size.
void FillImageParameters(uint32_t pixelFormat, uint32_t width, uint32_t height, bool& packed,
                         uint32_t& planeCount, std::vector<uint32_t>& rows,
                         std::vector<uint32_t>& rowBytes, std::vector<uint32_t>& cropRatio,
                         std::vector<uint32_t>& cropDivisor)
{
    ImageParameters params{};
    if (!GetImageParameters(pixelFormat, width, height, &params))
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::InvalidArgument,
                                 ZelkorBased::errmBadPixelFormat);
    planeCount = params.planeCount;
    packed = params.packed != 0;
    for (uint32_t i = 0; i < kMaxPlanes; ++i) {
        rows.push_back(params.rows[i]);
        rowBytes.push_back(params.rowBytes[i]);
        // The ratio pair widened: numerator in the low 16 bits, denominator in the high 16.
        cropRatio.push_back(params.cropRatio[i][0] + params.cropRatio[i][1] * 65536u);
        cropDivisor.push_back(params.cropDivisor[i]);
    }
}

} // namespace

CRawVideoFrame::CRawVideoFrame(bool deleteOnFree, unsigned pixelFormat, unsigned width,
                               unsigned height, bool topDown)
    : pixelFormat_(pixelFormat), width_(width), height_(height), topDown_(topDown),
      deleteOnFree_(deleteOnFree)
{
    LoadGeometry(width, height);
}

// Members are built in order, so a throw from the border copy, the subset clone or the pixel
// store releases whatever was made before it.
CRawVideoFrame::CRawVideoFrame(const CRawVideoFrame& other)
    : IRawVideoFrame(other), IMVCRawVideoFrame(other), pixelFormat_(other.pixelFormat_),
      width_(other.width_), height_(other.height_), timeStamp_(other.timeStamp_),
      topDown_(other.topDown_), packed_(other.packed_), canBeModified_(true), deleteOnFree_(false),
      topFieldFirst_(other.topFieldFirst_), interlaced_(other.interlaced_), planes_(other.planes_),
      dar_(other.dar_), cropRight_(other.cropRight_), cropBottom_(other.cropBottom_),
      duration_(other.duration_), duplicatedCount_(other.duplicatedCount_),
      duplicatedExtra_(other.duplicatedExtra_), pixelStore_(kCopyAlignment),
      borderData_(CopyBorderData(other.borderData_.get(), other.borderLength_)),
      borderLength_(other.borderData_ != nullptr ? other.borderLength_ : 0), viewId_(other.viewId_),
      subsetFrame_(CloneSubset(other.subsetFrame_.get()))
{
    CopyPixelsIntoStore();
}

// Released in this order: border data, subset frame, pixel store, plane records. Memory that an
// owner attached to a plane is the owner's and stays.
CRawVideoFrame::~CRawVideoFrame()
{
    borderData_.reset();
    borderLength_ = 0;
    subsetFrame_.reset();
    pixelStore_.release();
    planes_.clear();
}

void CRawVideoFrame::LoadGeometry(uint32_t width, uint32_t height)
{
    bool packed = true;
    uint32_t planeCount = 0;
    std::vector<uint32_t> rows, rowBytes, cropRatio, cropDivisor;
    FillImageParameters(pixelFormat_, width, height, packed, planeCount, rows, rowBytes, cropRatio,
                        cropDivisor);
    // Only a size the table describes is taken: width, height and planes always agree, so a
    // host that trusts the dimensions never reads past the memory the planes describe.
    width_ = width;
    height_ = height;
    packed_ = packed;
    // A packed format has one record whatever the plane count says.
    const uint32_t records = packed_ ? 1 : std::min(planeCount, kMaxPlanes);
    for (uint32_t i = 0; i < records; ++i) {
        if (i == planes_.size())
            planes_.push_back(FrameBuffer{nullptr, 0, 0, 0, 0, 0});
        FrameBuffer& plane = planes_[i];
        plane.rowBytes = rowBytes[i];
        plane.rows = rows[i];
        plane.cropRatio = cropRatio[i];
        plane.cropDivisor = cropDivisor[i];
    }
}

void CRawVideoFrame::CopyPixelsIntoStore()
{
    uint64_t total = 0;
    for (const FrameBuffer& plane : planes_)
        total += PaddedBytes(StoredBytes(plane.rowBytes, plane.pitch, plane.rows));
    if (total > UINT32_MAX)
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::NoMemory, ZelkorBased::errmNoMemory);
    pixelStore_.allocate(static_cast<uint32_t>(total));

    // The planes lie one after another in plane order; each size fits, since the total does.
    unsigned char* cursor = pixelStore_.get();
    for (FrameBuffer& plane : planes_) {
        if (plane.rowBytes == 0)
            continue;
        const uint64_t size = StoredBytes(plane.rowBytes, plane.pitch, plane.rows);
        // A plane with a pitch but no memory has no bytes to copy; its rows in the copy are
        // zero rather than what the heap held.
        if (plane.data != nullptr)
            TavrinBasedMemCopy(cursor, plane.data, static_cast<uint32_t>(size));
        else
            std::memset(cursor, 0, static_cast<size_t>(size));
        plane.data = cursor;
        cursor += PaddedBytes(size);
    }
}

unsigned CRawVideoFrame::GetPixelFormat()
{
    return pixelFormat_;
}

void CRawVideoFrame::GetDimension(unsigned* width, unsigned* height)
{
    if (width != nullptr)
        *width = width_ - cropRight_;
    if (height != nullptr)
        *height = height_ - cropBottom_;
}

int CRawVideoFrame::GetTimeStamp()
{
    return timeStamp_;
}

void CRawVideoFrame::SetTimeStamp(int timeStamp)
{
    timeStamp_ = timeStamp;
}

bool CRawVideoFrame::IsTopDown()
{
    return topDown_;
}

bool CRawVideoFrame::IsPacked()
{
    return packed_;
}

unsigned CRawVideoFrame::GetBufferCount()
{
    return static_cast<unsigned>(planes_.size());
}

unsigned CRawVideoFrame::GetTotalSize()
{
    unsigned total = 0;
    for (const FrameBuffer& plane : planes_)
        total += plane.pitch * plane.rows;
    return total;
}

unsigned char* CRawVideoFrame::GetBuffer(unsigned index, unsigned* rowBytes, unsigned* pitch,
                                         unsigned* rows)
{
    if (index >= planes_.size())
        return nullptr;
    const FrameBuffer& plane = planes_[index];
    // Only the right crop is scaled to the plane; the bottom crop is taken from every plane as
    // it is. Neither takes a plane below nothing: a crop that a smaller plane (the chroma of a
    // 4:2:0 picture) cannot hold leaves it empty instead of wrapping round to a huge size.
    const uint32_t croppedBytes =
        std::min(plane.rowBytes, RightCropBytes(plane.cropRatio, plane.cropDivisor, cropRight_));
    const uint32_t croppedRows = std::min(plane.rows, cropBottom_);
    if (rowBytes != nullptr)
        *rowBytes = plane.rowBytes - croppedBytes;
    if (pitch != nullptr)
        *pitch = plane.pitch;
    if (rows != nullptr)
        *rows = plane.rows - croppedRows;
    // A bottom-up picture keeps its bottom rows first in memory: skip the cropped ones.
    if (croppedRows != 0 && !topDown_)
        return plane.data + size_t{plane.pitch} * croppedRows;
    return plane.data;
}

double CRawVideoFrame::GetDAR()
{
    return dar_;
}

bool CRawVideoFrame::CropRightAndBottom(unsigned right, unsigned bottom)
{
    if (right >= width_ || bottom >= height_)
        return false;
    cropRight_ = right;
    cropBottom_ = bottom;
    return true;
}

void CRawVideoFrame::Free()
{
    if (deleteOnFree_)
        delete this;
}

unsigned CRawVideoFrame::GetDuration()
{
    return duration_;
}

void CRawVideoFrame::SetDuration(unsigned duration)
{
    duration_ = duration;
}

unsigned CRawVideoFrame::GetDuplicatedCount(unsigned* extra)
{
    if (extra != nullptr)
        *extra = duplicatedExtra_;
    return duplicatedCount_;
}

void CRawVideoFrame::SetDuplicatedCount(unsigned count, unsigned extra)
{
    duplicatedCount_ = count;
    duplicatedExtra_ = extra;
}

IRawVideoFrame* CRawVideoFrame::Clone()
{
    return ZelkorBased::Guarded([this]() -> IRawVideoFrame* {
        auto* copy = new CRawVideoFrame(*this);
        copy->deleteOnFree_ = true;
        return copy;
    });
}

bool CRawVideoFrame::CanBeModified()
{
    return canBeModified_;
}

void CRawVideoFrame::SetCanBeModified(bool canBeModified)
{
    canBeModified_ = canBeModified;
}

bool CRawVideoFrame::IsInterlaced()
{
    return interlaced_;
}

void CRawVideoFrame::SetInterlaced(bool interlaced)
{
    interlaced_ = interlaced;
}

bool CRawVideoFrame::IsTopFieldFirst()
{
    return topFieldFirst_;
}

void CRawVideoFrame::SetTopFieldFirst(bool topFieldFirst)
{
    topFieldFirst_ = topFieldFirst;
}

void CRawVideoFrame::SetBorderData(void* data, int length)
{
    if (data == nullptr || length < 0)
        return;
    // The new copy is made before the old one goes, so a refused allocation keeps the old one.
    std::unique_ptr<unsigned char[]> copy = CopyBytes(data, length);
    if (copy == nullptr)
        return;
    borderData_ = std::move(copy);
    borderLength_ = length;
}

void CRawVideoFrame::GetBorderData(void** data, int* length)
{
    if (data != nullptr)
        *data = borderData_.get();
    if (length != nullptr)
        *length = borderLength_;
}

void* CRawVideoFrame::GetInterface(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (std::strcmp(name, kInterfaceRawVideo) == 0)
        return static_cast<IRawVideoFrame*>(this);
    if (std::strcmp(name, kInterfaceMVC) == 0)
        return static_cast<IMVCRawVideoFrame*>(this);
    if (std::strcmp(name, kInterfaceSubsetFrame) == 0)
        return subsetFrame_.get();
    return nullptr;
}

bool CRawVideoFrame::SetViewID(int viewId)
{
    viewId_ = viewId;
    return true;
}

int CRawVideoFrame::GetViewID()
{
    return viewId_;
}

CRawVideoFrame::FrameBuffer& CRawVideoFrame::GetBuffer(unsigned index)
{
    return planes_[index];
}

void CRawVideoFrame::SetSize(unsigned width, unsigned height)
{
    cropRight_ = 0;
    cropBottom_ = 0;
    if (width == width_ && height == height_)
        return;
    LoadGeometry(width, height);
}

unsigned CRawVideoFrame::GetRequireSize()
{
    unsigned total = 0;
    for (const FrameBuffer& plane : planes_)
        total += plane.rowBytes * plane.rows;
    return total;
}

void CRawVideoFrame::SetDAR(double dar)
{
    dar_ = dar;
}

void CRawVideoFrame::SetTopDown(bool topDown)
{
    topDown_ = topDown;
}

IRawVideoFrame* CRawVideoFrame::CopySubsetFrame(IRawVideoFrame* frame)
{
    if (frame == nullptr)
        return nullptr;
    // Cloned before the old subset frame goes, so `frame` may be that very subset frame.
    IRawVideoFrame* clone = frame->Clone();
    if (clone != nullptr)
        subsetFrame_.reset(clone);
    return clone;
}

namespace {

// ---- Copy into another frame -------------------------------------------------------------------

PlaneView ReadPlane(IRawVideoFrame& frame, unsigned index)
{
    // A plane the frame does not have leaves the view empty, as one without memory.
    PlaneView plane;
    plane.data = frame.GetBuffer(index, &plane.rowBytes, &plane.pitch, &plane.rows);
    return plane;
}

// Refuses, before anything is written, a copy that a destination plane cannot hold.
void CheckPlanes(IRawVideoFrame& destination, IRawVideoFrame& source)
{
    for (unsigned i = 0; i < source.GetBufferCount(); ++i) {
        if (ChoosePlaneCopy(ReadPlane(destination, i), ReadPlane(source, i)) ==
            PlaneCopy::DestinationTooSmall)
            ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::General,
                                     ZelkorBased::errmDestinationPlaneTooSmall);
    }
}

// TavrinBasedMemCopy counts in 32 bits; a larger block goes in pieces.
void CopyPlaneBytes(unsigned char* destination, const unsigned char* source, uint64_t size)
{
    constexpr uint64_t kPiece = 0x80000000;
    for (uint64_t done = 0; done < size; done += kPiece)
        TavrinBasedMemCopy(destination + done, source + done,
                           static_cast<uint32_t>(std::min(kPiece, size - done)));
}

void CopyPlane(const PlaneView& destination, const PlaneView& source)
{
    // A frame copied onto itself has nothing to move (and the copy wants ranges apart).
    if (destination.data == source.data)
        return;
    switch (ChoosePlaneCopy(destination, source)) {
    case PlaneCopy::WholeRows:
        CopyPlaneBytes(destination.data, source.data, WholeRowsBytes(source.pitch, source.rows));
        break;
    case PlaneCopy::VisibleRowByRow:
        for (uint32_t row = 0; row < source.rows; ++row)
            TavrinBasedMemCopy(destination.data + WholeRowsBytes(destination.pitch, row),
                               source.data + WholeRowsBytes(source.pitch, row), source.rowBytes);
        break;
    case PlaneCopy::Nothing:
    case PlaneCopy::DestinationTooSmall: // refused by CheckPlanes before anything was written
        break;
    }
}

// The view id goes across only when both frames have one; a frame that does not answer
// "RawVideoInterfaceMVC" keeps its own.
void CopyViewId(IRawVideoFrame& destination, IRawVideoFrame& source)
{
    auto* from = static_cast<IMVCRawVideoFrame*>(source.GetInterface(kInterfaceMVC));
    auto* to = static_cast<IMVCRawVideoFrame*>(destination.GetInterface(kInterfaceMVC));
    if (from != nullptr && to != nullptr)
        to->SetViewID(from->GetViewID());
}

void CopyVideoFrame(IRawVideoFrame* destination, IRawVideoFrame* source)
{
    if (destination == nullptr || source == nullptr)
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::BadPointer, ZelkorBased::errmBadPointer);
    if (destination->GetPixelFormat() != source->GetPixelFormat())
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::General,
                                 ZelkorBased::errmPixelFormatNotMatch);
    unsigned destinationWidth = 0, destinationHeight = 0, sourceWidth = 0, sourceHeight = 0;
    destination->GetDimension(&destinationWidth, &destinationHeight);
    source->GetDimension(&sourceWidth, &sourceHeight);
    if (destinationWidth != sourceWidth || destinationHeight != sourceHeight)
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::General,
                                 ZelkorBased::errmDimensionNotMatch);
    CheckPlanes(*destination, *source);

    destination->SetTimeStamp(source->GetTimeStamp());
    destination->SetInterlaced(source->IsInterlaced());
    CopyViewId(*destination, *source);
    void* border = nullptr;
    int borderLength = 0;
    source->GetBorderData(&border, &borderLength);
    destination->SetBorderData(border, borderLength); // none (null) keeps the destination's
    for (unsigned i = 0; i < source->GetBufferCount(); ++i)
        CopyPlane(ReadPlane(*destination, i), ReadPlane(*source, i));
}

// ---- Red-cyan merge ----------------------------------------------------------------------------

struct Rgb {
    int r, g, b;
};

// A value above 254 becomes 255, one of 0 or less becomes 0.
int ClampByte(int value)
{
    return value > 254 ? 255 : value <= 0 ? 0 : value;
}

// Studio-range BT.601 in integers, the inverse of YuvFromRgb: with C = Y - 16, D = U - 128 and
// E = V - 128,
//   R = (298 C + 409 E + 128) >> 8
//   G = (298 C - 100 D - 208 E + 128) >> 8
//   B = (298 C + 516 D + 128) >> 8
// (>> an arithmetic shift, the floor of a division by 256), each clamped to 0 ... 255. The bias
// of 128 comes off U and V first, so a grey (U = V = 128) gives R = G = B.
Rgb RgbFromYuv(int y, int u, int v)
{
    const int c = y - 16;
    const int d = u - 128;
    const int e = v - 128;
    return {ClampByte((298 * c + 409 * e + 128) >> 8),
            ClampByte((298 * c - 100 * d - 208 * e + 128) >> 8),
            ClampByte((298 * c + 516 * d + 128) >> 8)};
}

// Studio-range BT.601 in integers, each result clamped to 0 ... 255:
//   Y = ((66 R + 129 G + 25 B + 128) >> 8) + 16
//   U = ((-38 R - 74 G + 112 B + 128) >> 8) + 128
//   V = ((112 R - 94 G - 18 B + 128) >> 8) + 128
void YuvFromRgb(const Rgb& rgb, unsigned char* y, unsigned char* u, unsigned char* v)
{
    const auto sample = [](int value) { return static_cast<unsigned char>(ClampByte(value)); };
    *y = sample(((66 * rgb.r + 129 * rgb.g + 25 * rgb.b + 128) >> 8) + 16);
    *u = sample(((-38 * rgb.r - 74 * rgb.g + 112 * rgb.b + 128) >> 8) + 128);
    *v = sample(((112 * rgb.r - 94 * rgb.g - 18 * rgb.b + 128) >> 8) + 128);
}

} // namespace

} // namespace TavrinBased

bool CopyVideoFrame(TavrinBased::IRawVideoFrame* destination, TavrinBased::IRawVideoFrame* source)
{
    return ZelkorBased::Guarded([&] {
        TavrinBased::CopyVideoFrame(destination, source);
        return true;
    });
}

int MergeYUVRedBlue(const unsigned char* y1, const unsigned char* u1, const unsigned char* v1,
                    const unsigned char* y2, const unsigned char* u2, const unsigned char* v2,
                    unsigned char* yOut, unsigned char* uOut, unsigned char* vOut)
{
    using TavrinBased::RgbFromYuv;
    const TavrinBased::Rgb first = RgbFromYuv(*y1, *u1, *v1);
    const TavrinBased::Rgb second = RgbFromYuv(*y2, *u2, *v2);
    // Red for the left eye from the first view, green and blue for the right from the second.
    TavrinBased::YuvFromRgb({first.r, second.g, second.b}, yOut, uOut, vOut);
    return 1;
}
