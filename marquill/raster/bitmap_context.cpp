#include "bitmap_context.h"

#include <cairo.h>

#include "aligned_memory.h"
#include "owned.h"
#include "render_limits.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace TavrinBased {

namespace {

using CairoContextPtr = ZelkorBased::Owned<cairo_t, cairo_destroy>;
using CairoSurfacePtr = ZelkorBased::Owned<cairo_surface_t, cairo_surface_destroy>;
inline void FreeHeapBlock(void* block)
{
    std::free(block);
}
using HeapBlockPtr = ZelkorBased::Owned<unsigned char, FreeHeapBlock>;

constexpr uint64_t kBytesPerPixel = 4;

bool FitsCairoRows(unsigned width)
{
    // CAIRO_FORMAT_ARGB32 keeps each pixel as one native 32-bit word A R G B, premultiplied:
    // on a little-endian machine the bytes B, G, R, A of pixel format 30. Rows are width x 4
    // bytes with no slack, which is also what cairo asks for this format.
    return cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(width)) ==
           static_cast<int>(width * kBytesPerPixel);
}

// A context over `pixels`, which the caller keeps owning; null when cairo refuses.
CairoContextPtr ContextOver(unsigned char* pixels, unsigned width, unsigned height)
{
    CairoSurfacePtr surface(cairo_image_surface_create_for_data(
        pixels, CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height),
        static_cast<int>(width * kBytesPerPixel)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    // The context holds its own reference to the surface; ours goes when `surface` does.
    CairoContextPtr context(cairo_create(surface.get()));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return context;
}

} // namespace

BitmapContextRef CreateARGBBitmapContext(unsigned width, unsigned height)
{
    if (width == 0 || height == 0 || !FitsBitmapLimits(width, height) || !FitsCairoRows(width))
        return nullptr;
    // One zero-filled (fully transparent) block from the C heap; calloc is malloc's zero-filled
    // form, and the caller frees the block with free().
    const size_t bytes = size_t{width} * kBytesPerPixel * height;
    HeapBlockPtr pixels(static_cast<unsigned char*>(std::calloc(bytes, 1)));
    if (!pixels)
        return nullptr;
    CairoContextPtr context = ContextOver(pixels.get(), width, height);
    if (!context)
        return nullptr;
    // From here the caller owns both the context and the pixel block.
    pixels.release();
    return context.release();
}

BitmapContextRef CreateARGBBitmapContextOver(unsigned char* bytes, unsigned width, unsigned height)
{
    if (bytes == nullptr || width == 0 || height == 0 || !FitsBitmapLimits(width, height) ||
        !FitsCairoRows(width))
        return nullptr;
    return ContextOver(bytes, width, height).release();
}

unsigned char* BitmapMemory::ZeroFilled(size_t bytes)
{
    const size_t capacity = block_.size();
    if (block_.get() != nullptr && BlockWorthKeeping(capacity, bytes)) {
        unsigned char* block = block_.get();
        if (boxed_) {
            // The last drawer changed only its box: clearing that leaves the block all zero.
            for (size_t row = box_.top; row < box_.bottom; ++row)
                std::memset(block + (row * box_.width + box_.left) * kBytesPerPixel, 0,
                            (box_.right - box_.left) * kBytesPerPixel);
            boxed_ = false;
            dirty_ = lent_ = bytes;
            return block;
        }
        // Past dirty_ the block is still zero from when it was cleared; what an earlier, larger
        // picture left past `bytes` stays dirty.
        std::memset(block, 0, std::min(dirty_, bytes));
        dirty_ = std::max(dirty_, bytes);
        lent_ = bytes;
        return block;
    }
    if (!TakeBlock(bytes))
        return nullptr;
    std::memset(block_.get(), 0, bytes);
    dirty_ = lent_ = bytes;
    return block_.get();
}

bool BitmapMemory::TakeBlock(size_t bytes)
{
    // The old picture is of no use once a new one is to be drawn or copied in.
    Forget();
    const size_t rounded = (std::max<size_t>(bytes, 1) + kBitmapMemoryAlignment - 1) /
                           kBitmapMemoryAlignment * kBitmapMemoryAlignment;
    if (rounded > UINT32_MAX)
        return false;
    auto* block = static_cast<unsigned char*>(
        _aligned_malloc(static_cast<uint32_t>(rounded), kBitmapMemoryAlignment));
    if (block == nullptr)
        return false;
    block_.Adopt(block, static_cast<uint32_t>(rounded));
    std::memset(block + bytes, 0, rounded - bytes);
    return true;
}

void BitmapMemory::Forget()
{
    block_.release();
    dirty_ = lent_ = 0;
    boxed_ = false;
}

void BitmapMemory::HandOver(aligned_res_keeper& keeper)
{
    keeper.swap(block_);
    Forget(); // the block the keeper held
}

void BitmapMemory::Exchange(aligned_res_keeper& keeper)
{
    keeper.swap(block_);
    // Nothing is known of what the keeper's owner wrote into its block: all of it may be other
    // than zero, so no box applies and every picture clears all it is lent of it.
    dirty_ = block_.size();
    lent_ = 0;
    boxed_ = false;
}

bool BitmapMemory::KeepCopy(const unsigned char* picture, size_t bytes)
{
    if (!TakeBlock(bytes))
        return false;
    std::memcpy(block_.get(), picture, bytes);
    dirty_ = lent_ = bytes;
    return true;
}

void BitmapMemory::Drawn(unsigned width, unsigned left, unsigned top, unsigned right,
                         unsigned bottom)
{
    // A box wider than a row or reaching past the picture says nothing useful, and nor does
    // any box while an earlier, larger picture left bytes past this one.
    if (width == 0 || right > width || left > right || top > bottom ||
        size_t{bottom} * width * kBytesPerPixel > lent_ || dirty_ != lent_)
        return;
    box_ = Box{width, left, top, right, bottom};
    boxed_ = true;
}

void* BitmapContextGetData(BitmapContextRef context)
{
    if (context == nullptr)
        return nullptr;
    cairo_surface_t* target = cairo_get_target(context);
    cairo_surface_flush(target);
    return cairo_image_surface_get_data(target);
}

TargetView BitmapTarget(BitmapContextRef context)
{
    cairo_surface_t* target = cairo_get_target(context);
    cairo_surface_flush(target);
    return TargetView{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target)),
                      cairo_image_surface_get_width(target), cairo_image_surface_get_height(target),
                      cairo_image_surface_get_stride(target)};
}

void BitmapDrawn(BitmapContextRef context)
{
    cairo_surface_mark_dirty(cairo_get_target(context));
}

void BitmapContextRelease(BitmapContextRef context)
{
    if (context != nullptr)
        cairo_destroy(context);
}

void FreeBitmapContext(BitmapContextRef context)
{
    if (context == nullptr)
        return;
    std::free(BitmapContextGetData(context));
    BitmapContextRelease(context);
}

} // namespace TavrinBased
