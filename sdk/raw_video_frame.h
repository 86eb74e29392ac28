// The host's raw video frame interfaces. A frame is one picture: its pixel format, size, planes
// and the attributes the host reads with it. The host ends its use of a frame with Free.
// A frame takes no locks: it belongs to one thread at a time, the thread of the source that
// made it.
#pragma once

namespace TavrinBased {

// The 26 operations stand in the order of the host's virtual table.
class IRawVideoFrame {
public:
    virtual unsigned GetPixelFormat() = 0;
    // Writes the cropped width and height, each only through a non-null pointer.
    virtual void GetDimension(unsigned* width, unsigned* height) = 0;
    virtual int GetTimeStamp() = 0;
    virtual void SetTimeStamp(int timeStamp) = 0;
    // True when the first row in memory is the top row of the picture.
    virtual bool IsTopDown() = 0;
    // True when all components lie in one plane.
    virtual bool IsPacked() = 0;
    virtual unsigned GetBufferCount() = 0;
    // The sum over the planes of pitch x rows; the crop is ignored.
    virtual unsigned GetTotalSize() = 0;
    // Plane `index`, cropped: its first byte, or null (and nothing written) for an index out of
    // range. Each output is written only through a non-null pointer; a crop larger than a
    // plane leaves that plane empty.
    virtual unsigned char* GetBuffer(unsigned index, unsigned* rowBytes, unsigned* pitch,
                                     unsigned* rows) = 0;
    // The display aspect ratio.
    virtual double GetDAR() = 0;
    // Sets the right and bottom crop; false, and no change, when either reaches the size.
    virtual bool CropRightAndBottom(unsigned right, unsigned bottom) = 0;
    // Destroys the frame if it was made to be destroyed by Free; otherwise does nothing.
    virtual void Free() = 0;
    virtual unsigned GetDuration() = 0;
    virtual void SetDuration(unsigned duration) = 0;
    // The duplicated count; the extra value goes through `extra` when it is non-null.
    virtual unsigned GetDuplicatedCount(unsigned* extra) = 0;
    virtual void SetDuplicatedCount(unsigned count, unsigned extra) = 0;
    // A deep copy that owns its pixels and is destroyed by its Free; null on failure.
    virtual IRawVideoFrame* Clone() = 0;
    virtual bool CanBeModified() = 0;
    virtual void SetCanBeModified(bool canBeModified) = 0;
    virtual bool IsInterlaced() = 0;
    virtual void SetInterlaced(bool interlaced) = 0;
    virtual bool IsTopFieldFirst() = 0;
    virtual void SetTopFieldFirst(bool topFieldFirst) = 0;
    // Keeps a copy of `length` bytes at `data`; null data changes nothing.
    virtual void SetBorderData(void* data, int length) = 0;
    // The frame's copy (null when none) and its length (0 when none), each through a non-null
    // pointer; the frame owns the copy.
    virtual void GetBorderData(void** data, int* length) = 0;
    // "RawVideoInterfaceRawVideo", "RawVideoInterfaceMVC" or "ISubSetRawFrame"; null otherwise.
    virtual void* GetInterface(const char* name) = 0;
};

// The multi-view part of a frame.
class IMVCRawVideoFrame {
public:
    virtual bool SetViewID(int viewId) = 0;
    virtual int GetViewID() = 0;
};

} // namespace TavrinBased
