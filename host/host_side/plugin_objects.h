// Host-side helpers for talking to the plug-in through the host interface alone: owners that end
// plug-in objects with their Free, the calling thread's last error as a host reads it, and a
// look at one plane of a raw video frame. Shared by the command-line host and the plug-in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "av_interfaces.h"
#include "raw_video_frame.h"
#include "zglobal.h"

namespace marquill_host_side {

// Ends a plug-in object with its Free; a host never deletes what the module made.
struct FreeObject {
    void operator()(TavrinBased::IAVInterface* object) const { object->Free(); }
};

using ImporterPtr = std::unique_ptr<TavrinBased::IAVImporter, FreeObject>;
using SourcePtr = std::unique_ptr<TavrinBased::IAVSource, FreeObject>;

// The calling thread's last error, copied out of the host library's object.
struct LastError {
    int code = 0;
    std::string message;
    std::string file;
    int line = 0;
};

inline LastError ReadLastError()
{
    IZelkorException* error = GetZelkorException();
    LastError copy;
    copy.code = error->GetExceptionCode();
    const char* message = error->GetExceptionMsg();
    copy.message = message != nullptr ? message : "";
    const char* file = error->GetExceptionSource(&copy.line);
    copy.file = file != nullptr ? file : "";
    return copy;
}

// Resets the calling thread's last error, so that a later read sees only new failures.
inline void ClearLastError()
{
    GetZelkorException()->Clear();
}

// One plane of a frame as the frame reports it. `pixels` is null when the frame has no such
// plane; the memory belongs to the frame and stays valid until the frame changes.
struct PlaneView {
    const uint8_t* pixels = nullptr; // the top row
    uint32_t width = 0;              // the frame's dimensions, in pixels
    uint32_t height = 0;
    uint32_t rowBytes = 0; // bytes of picture in one row
    uint32_t pitch = 0;    // bytes from one row to the next
    uint32_t rows = 0;     // rows the plane holds
};

// Reads the frame's dimensions and plane `index`.
inline PlaneView ReadPlane(TavrinBased::IRawVideoFrame& frame, unsigned index = 0)
{
    PlaneView plane;
    unsigned width = 0;
    unsigned height = 0;
    frame.GetDimension(&width, &height);
    unsigned rowBytes = 0;
    unsigned pitch = 0;
    unsigned rows = 0;
    plane.pixels = frame.GetBuffer(index, &rowBytes, &pitch, &rows);
    plane.width = width;
    plane.height = height;
    plane.rowBytes = rowBytes;
    plane.pitch = pitch;
    plane.rows = rows;
    return plane;
}

// True when `plane` holds a whole packed picture of `bytesPerPixel`-byte pixels: memory, a size
// above zero, every row present and no row longer than the pitch.
inline bool HoldsPackedPicture(const PlaneView& plane, unsigned bytesPerPixel)
{
    return plane.pixels != nullptr && plane.width != 0 && plane.height != 0 &&
           plane.rows >= plane.height &&
           uint64_t{plane.rowBytes} >= uint64_t{plane.width} * bytesPerPixel &&
           plane.pitch >= plane.rowBytes;
}

} // namespace marquill_host_side
