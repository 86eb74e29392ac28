// Feeds arbitrary markup through the whole SetHTML road (parse, draw, copy into the frame): a
// failure must land in the last-error object and leave a readable frame, never a crash.

#include "renderer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TavrinBased::CSimpleHTMLRender render;
    const std::string markup(reinterpret_cast<const char*>(data), size);
    render.SetHTML(markup.c_str());

    TavrinBased::CRawVideoFrame* frame = render.GetFrame();
    unsigned width = 0;
    unsigned height = 0;
    frame->GetDimension(&width, &height);
    unsigned rowBytes = 0;
    unsigned pitch = 0;
    unsigned rows = 0;
    const unsigned char* pixels = frame->GetBuffer(0, &rowBytes, &pitch, &rows);
    // Touch the last byte of the picture: it must be inside the frame's buffer.
    if (pixels == nullptr || rowBytes != width * 4 || rows != height || rows == 0)
        __builtin_trap();
    volatile unsigned char last = pixels[size_t{pitch} * (rows - 1) + rowBytes - 1];
    (void)last;
    return 0;
}
