// The raw video frame: one picture of a pixel format, with up to four planes and the attributes
// a host reads with it. As a rule a frame does not own its pixels: its planes get their
// geometry from the host library's pixel-format table, and the owner attaches memory by writing
// a plane's data pointer and pitch. Only copies made by Clone own their pixels.
#pragma once

#include "raw_video_frame.h"
#include "res_keeper.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TavrinBased {

class CRawVideoFrame : public IRawVideoFrame, public IMVCRawVideoFrame {
public:
    // One plane of the frame.
    struct FrameBuffer {
        unsigned char* data;    // first byte; null until the owner attaches memory
        uint32_t rowBytes;      // bytes of picture data in a row
        uint32_t pitch;         // bytes from one row to the next; 0 until the owner sets it
        uint32_t rows;
        uint32_t cropRatio;     // low 16 bits n, high 16 bits d
        uint32_t cropDivisor;   // k: a right crop of c pixels removes n * c / (d / k) bytes
    };

    // A frame whose planes have geometry but no memory. Throws 10021010 "Bad pixel format"
    // when the host library refuses the format. With `deleteOnFree` false, Free does nothing.
    CRawVideoFrame(bool deleteOnFree, unsigned pixelFormat, unsigned width, unsigned height,
                   bool topDown);
    // A deep copy that owns its pixels: one 128-aligned block holds every plane, each padded to
    // a multiple of 16 bytes. Delete on free is false (Clone sets it). Throws 10021007 "No
    // enough memory" when the block cannot be had, and passes on the failure of cloning the
    // subset frame; a failed copy leaves nothing behind.
    CRawVideoFrame(const CRawVideoFrame& other);
    CRawVideoFrame& operator=(const CRawVideoFrame&) = delete;

    unsigned GetPixelFormat() override;
    void GetDimension(unsigned* width, unsigned* height) override;
    int GetTimeStamp() override;
    void SetTimeStamp(int timeStamp) override;
    bool IsTopDown() override;
    bool IsPacked() override;
    unsigned GetBufferCount() override;
    unsigned GetTotalSize() override;
    unsigned char* GetBuffer(unsigned index, unsigned* rowBytes, unsigned* pitch,
                             unsigned* rows) override;
    double GetDAR() override;
    bool CropRightAndBottom(unsigned right, unsigned bottom) override;
    void Free() override;
    unsigned GetDuration() override;
    void SetDuration(unsigned duration) override;
    unsigned GetDuplicatedCount(unsigned* extra) override;
    void SetDuplicatedCount(unsigned count, unsigned extra) override;
    IRawVideoFrame* Clone() override;
    bool CanBeModified() override;
    void SetCanBeModified(bool canBeModified) override;
    bool IsInterlaced() override;
    void SetInterlaced(bool interlaced) override;
    bool IsTopFieldFirst() override;
    void SetTopFieldFirst(bool topFieldFirst) override;
    // Null data, a negative length or a copy that cannot be allocated leave the old copy.
    void SetBorderData(void* data, int length) override;
    void GetBorderData(void** data, int* length) override;
    void* GetInterface(const char* name) override;

    virtual ~CRawVideoFrame();

    bool SetViewID(int viewId) override;
    int GetViewID() override;

    // Plane `index` itself, for the owner to attach memory; `index` must be valid.
    FrameBuffer& GetBuffer(unsigned index);
    // Clears the crop, then resizes the plane geometry; data pointers and pitches stay. Throws
    // 10021010 "Bad pixel format" when the host library refuses the new size; the frame then
    // keeps the width, height and planes it had.
    void SetSize(unsigned width, unsigned height);
    // The sum over the planes of row bytes x rows; the crop is ignored.
    unsigned GetRequireSize();
    void SetDAR(double dar);
    void SetTopDown(bool topDown);
    // Keeps a Clone of `frame` as the subset frame and returns it; the frame owns the clone and
    // ends it with its Free. The subset frame held before is ended with its Free, so a pointer
    // to it from GetInterface("ISubSetRawFrame") is no longer valid. When `frame` is null or its
    // Clone fails (recorded in the last error), the result is null and nothing changes.
    IRawVideoFrame* CopySubsetFrame(IRawVideoFrame* frame);

private:
    // Ends an owned frame the way its host does, through Free.
    struct FreeFrame {
        void operator()(IRawVideoFrame* frame) const { frame->Free(); }
    };

    // Asks the host library for the geometry at width x height, then takes that size and writes
    // the geometry into the plane records (appending those that do not exist yet); data pointers
    // and pitches stay. Throws 10021010 before the size or any record is touched.
    void loadGeometry(uint32_t width, uint32_t height);
    // Moves every plane into one new block of the pixel store (copies only).
    void copyPixelsIntoStore();

    uint32_t pixelFormat_;
    uint32_t width_;
    uint32_t height_;
    int32_t timeStamp_ = 0;
    bool topDown_;
    bool packed_ = true;
    bool canBeModified_ = true;
    bool deleteOnFree_;
    bool topFieldFirst_ = false;
    bool interlaced_ = false;
    std::vector<FrameBuffer> planes_;
    double dar_ = 0.0;
    uint32_t cropRight_ = 0;
    uint32_t cropBottom_ = 0;
    uint32_t duration_ = 1;
    uint32_t duplicatedCount_ = 1;
    uint32_t duplicatedExtra_ = 0;
    aligned_res_keeper pixelStore_{0};
    std::unique_ptr<unsigned char[]> borderData_;
    int32_t borderLength_ = 0;
    int32_t viewId_ = 0;
    std::unique_ptr<IRawVideoFrame, FreeFrame> subsetFrame_;
};

} // namespace TavrinBased
