// The raw video frame: one picture of a pixel format, with up to four planes and the attributes
// a host reads with it. As a rule a frame does not own its pixels: its planes get their
// geometry from the host library's pixel-format table, and the owner attaches memory by writing
// a plane's data pointer and pitch. Only copies made by Clone own their pixels. Beside the class:
// the copy of one frame's pixels into another, and the red-cyan merge of two stereo views.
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
        unsigned char* data; // first byte; null until the owner attaches memory
        uint32_t rowBytes;   // bytes of picture data in a row
        uint32_t pitch;      // bytes from one row to the next; 0 until the owner sets it
        uint32_t rows;
        uint32_t cropRatio;   // low 16 bits n, high 16 bits d
        uint32_t cropDivisor; // k: a right crop of c pixels removes n * c / (d / k) bytes
    };

    // A frame whose planes have geometry but no memory. Throws 10021010 "Bad pixel format"
    // when the host library refuses the format. With `deleteOnFree` false, Free does nothing.
    CRawVideoFrame(bool deleteOnFree, unsigned pixelFormat, unsigned width, unsigned height,
                   bool topDown);
    // A deep copy that owns its pixels: one 128-aligned block holds every plane, each padded to
    // a multiple of 16 bytes; a plane with a pitch but no memory is zero there. Delete on free
    // is false (Clone sets it). Throws 10021007 "No enough memory" when the block cannot be
    // had, and passes on the failure of cloning the subset frame; a failed copy leaves nothing
    // behind.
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
    void LoadGeometry(uint32_t width, uint32_t height);
    // Moves every plane into one new block of the pixel store (copies only).
    void CopyPixelsIntoStore();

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

// Copies the pixels of `source` into `destination`, with its time stamp, interlacing, view id
// (when both frames answer "RawVideoInterfaceMVC") and border data (when it has any); the
// destination keeps its duration, duplicated count, aspect ratio, field order, row order, crop
// and can-be-modified flag. Both frames need the same pixel format and visible size. Planes of
// the same pitch are copied as whole rows (source pitch x rows bytes); planes of another pitch
// row by row, the visible bytes of each row; a plane without memory on either side (pitch 0)
// copies nothing. Returns true, or false after recording in the last error: 10021003 "Bad
// pointer" for a null frame; 10021008 "pixel format not match", "dimension not match", or
// "destination plane too small" when a destination plane cannot hold its source plane. Every
// plane is checked before anything of the destination changes, so a refused copy changes
// nothing.
bool CopyVideoFrame(TavrinBased::IRawVideoFrame* destination, TavrinBased::IRawVideoFrame* source);

// One sample of the red-cyan merge of two views of a stereo picture: red from the first view,
// green and blue from the second. Each view's studio-range BT.601 sample (Y 16 to 235, U and V
// centred on 128) is turned to RGB, and the merged RGB back to Y, U and V, each clamped to
// 0 to 255. Two identical grey views come back as that grey within 1. Reads the first view's
// Y, U and V, then the second's, writes the merged Y, U and V; all nine pointers must be valid.
// Returns 1.
int MergeYUVRedBlue(const unsigned char* y1, const unsigned char* u1, const unsigned char* v1,
                    const unsigned char* y2, const unsigned char* u2, const unsigned char* v2,
                    unsigned char* yOut, unsigned char* uOut, unsigned char* vOut);
