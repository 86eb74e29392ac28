// Attaches memory to a frame's planes the way an owner does, for tests and benchmarks.
#pragma once

#include "tavrin_crawvideoframe.h"

#include <cstddef>
#include <vector>

namespace marquill_test {

// Points every plane of `frame` at its own part of `memory`, filled with `fill`, one plane after
// another with pitch = row bytes.
inline void AttachTightly(TavrinBased::CRawVideoFrame& frame, std::vector<unsigned char>& memory,
                          unsigned char fill = 0)
{
    memory.assign(frame.GetRequireSize(), fill);
    unsigned char* cursor = memory.data();
    for (unsigned i = 0; i < frame.GetBufferCount(); ++i) {
        TavrinBased::CRawVideoFrame::FrameBuffer& plane = frame.GetBuffer(i);
        plane.data = cursor;
        plane.pitch = plane.rowBytes;
        cursor += size_t{plane.pitch} * plane.rows;
    }
}

} // namespace marquill_test
