// Feeds arbitrary markup through the road a host takes (a source of the importer, SetHTML, Seek,
// ReadFrame): a failure must land in the last-error object, and the frame read must hold its
// invariants whatever the markup: a size within the renderer's limits, rows of width x 4 bytes,
// every byte of the last row inside the buffer, and no colour byte above its pixel's alpha.

#include "importer.h"
#include "render_limits.h"
#include "zglobal.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr unsigned kPixelFormat = 30;

struct FreeObject {
    void operator()(TavrinBased::IAVInterface* object) const { object->Free(); }
};

// One source for the whole run, as a host keeps one per title track.
TavrinBased::IAVSource& Source()
{
    static std::unique_ptr<TavrinBased::IAVImporter, FreeObject> importer(
        new TavrinBased::CMarquill());
    static std::unique_ptr<TavrinBased::IAVSource, FreeObject> source(
        importer->CreateRawSource(0, 0, 0));
    if (!source)
        __builtin_trap();
    return *source;
}

void CheckFrame(TavrinBased::IRawVideoFrame& frame)
{
    unsigned width = 0;
    unsigned height = 0;
    frame.GetDimension(&width, &height);
    if (frame.GetPixelFormat() != kPixelFormat || width == 0 || height == 0 ||
        !TavrinBased::FitsBitmapLimits(width, height))
        __builtin_trap();
    unsigned rowBytes = 0;
    unsigned pitch = 0;
    unsigned rows = 0;
    const unsigned char* pixels = frame.GetBuffer(0, &rowBytes, &pitch, &rows);
    if (pixels == nullptr || rowBytes != width * 4 || pitch != width * 4 || rows != height)
        __builtin_trap();
    // Every byte of the last row is read: the sanitizer reports any outside the buffer.
    const unsigned char* lastRow = pixels + size_t{pitch} * (rows - 1);
    for (unsigned x = 0; x < width; ++x) {
        const unsigned char* pixel = lastRow + size_t{x} * 4;
        if (pixel[0] > pixel[3] || pixel[1] > pixel[3] || pixel[2] > pixel[3])
            __builtin_trap();
    }
    // Premultiplied colour everywhere, not only in the last row.
    for (size_t i = 0; i < size_t{pitch} * rows; i += 4) {
        if (pixels[i] > pixels[i + 3] || pixels[i + 1] > pixels[i + 3] ||
            pixels[i + 2] > pixels[i + 3])
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavrinBased::IAVSource& source = Source();
    auto* render =
        static_cast<TavrinBased::ISimpleHTMLRender*>(source.GetInterface("ISimpleHTMLRender"));
    if (render == nullptr)
        __builtin_trap();
    const std::string markup(reinterpret_cast<const char*>(data), size);
    GetZelkorException()->Clear();
    render->SetHTML(markup.c_str());
    const int code = GetZelkorException()->GetExceptionCode();
    if (code != 0 && code != 10021017 && code != 10021010)
        __builtin_trap();

    if (!source.Seek(0))
        __builtin_trap();
    TavrinBased::FrameInfo info{};
    if (!source.ReadFrame(&info, TavrinBased::DesireType{}, 0) || info.frame == nullptr)
        __builtin_trap();
    CheckFrame(*info.frame);
    return 0;
}
