// The text bitmap: a drawing context over width x height pixels of pixel format 30 (bytes B, G,
// R, A; colour premultiplied by alpha), rows of exactly width x 4 bytes, top row first, in one
// block from malloc. Code above the rasterisers sees only this opaque handle.
#pragma once

#include "compositor.h"
#include "owned.h"
#include "res_keeper.h"

#include <cstddef>
#include <cstdint>

struct _cairo;

namespace TavrinBased {

using BitmapContextRef = _cairo*;

// A context over a new zero-filled (fully transparent) bitmap; null when the size is 0, passes
// the bitmap limits, or memory or the context cannot be had. The caller owns both the context
// and its pixel memory: it frees the memory with free(), then releases the context.
BitmapContextRef CreateARGBBitmapContext(unsigned width, unsigned height);

// The pixel memory of `context`, as CreateARGBBitmapContext took it.
void* BitmapContextGetData(BitmapContextRef context);

// Releases `context` (not its pixel memory); null is ignored.
void BitmapContextRelease(BitmapContextRef context);

// The pixels behind `context` for the compositor to draw into; call BitmapDrawn(context) when
// done, so that the context sees what was drawn.
TargetView BitmapTarget(BitmapContextRef context);
void BitmapDrawn(BitmapContextRef context);

// Frees the pixel memory of `context`, then releases the context: the end of a bitmap that
// CreateARGBBitmapContext or a rasteriser made. Null is ignored.
void FreeBitmapContext(BitmapContextRef context);

// A bitmap context together with its pixel memory, both freed (FreeBitmapContext) when the
// owner goes. Take a rasteriser's result into one at once.
using OwnedBitmapContext = ZelkorBased::Owned<_cairo, FreeBitmapContext>;

// The alignment of BitmapMemory's blocks: that of a video frame's pixels, so that a frame can
// show a picture in the block it was drawn in.
inline constexpr uint32_t kBitmapMemoryAlignment = 128;

// Pixel memory that bitmaps drawn one after another reuse, so that each picture costs neither a
// new block nor the page faults of one. It knows which bytes may be other than zero: those of
// the largest picture lent since the block was new, or only the box that the drawer of the last
// picture says it drew into, so that the next picture clears no more than that; a block taken
// from a keeper (Exchange) counts as written all over, up to its whole size. Its block comes
// from _aligned_malloc at kBitmapMemoryAlignment, so that an aligned_res_keeper can take it
// over with the picture in it.
class BitmapMemory {
public:
    BitmapMemory() = default;
    BitmapMemory(const BitmapMemory&) = delete;
    BitmapMemory& operator=(const BitmapMemory&) = delete;
    ~BitmapMemory() = default;

    // The first `bytes` bytes, all zero, for the next picture; null when memory runs out, and
    // the memory then holds nothing. A block too small, or much larger than asked for, is let go
    // before the new one is taken: the last picture is drawn over anyway, and the two blocks
    // never live at once.
    unsigned char* ZeroFilled(size_t bytes);

    // Says that drawing the picture ZeroFilled last handed out, `width` pixels a row, changed
    // no pixel outside columns [left, right) of rows [top, bottom).
    void Drawn(unsigned width, unsigned left, unsigned top, unsigned right, unsigned bottom);

    // The last picture's bytes, as ZeroFilled handed them out and the drawing left them (or as
    // KeepCopy copied them); after Exchange, the bytes of the block taken, which are no
    // picture. Null when the memory holds nothing.
    const unsigned char* Data() const { return block_.get(); }

    // Exchanges blocks with `keeper`: the keeper takes the block with the last picture in it
    // (its size is the block's, at least the picture's bytes), and the memory takes the block
    // the keeper held, which it counts as dirty over the whole of its size, since others may
    // have written anywhere in it. The next picture clears what it uses of that block before it
    // is handed out; a block too small or much larger than that picture is let go instead, as
    // ever. A keeper holding nothing leaves the memory holding nothing.
    void Exchange(aligned_res_keeper& keeper);

    // Gives the block, with the last picture in it, to `keeper`, which frees what it held and
    // owns the block from here (its size is the block's, at least the picture's bytes). The
    // memory then holds nothing; the next picture takes a new block.
    void HandOver(aligned_res_keeper& keeper);

    // Takes a copy of the first `bytes` bytes of `picture` as the last picture, in a block of
    // just its size (the block held before is let go first); false, holding nothing, when
    // memory runs out.
    bool KeepCopy(const unsigned char* picture, size_t bytes);

private:
    struct Box {
        size_t width, left, top, right, bottom;
    };

    // Lets go of the block and takes one of `bytes` rounded up to the alignment, with the bytes
    // past `bytes` zero and the first `bytes` undefined; false, holding nothing, when memory
    // runs out or the block cannot be sized.
    bool TakeBlock(size_t bytes);
    void Forget();

    aligned_res_keeper block_{kBitmapMemoryAlignment};
    size_t dirty_ = 0;   // bytes from the start that may be other than zero; the rest are zero
    size_t lent_ = 0;    // the bytes of the last picture handed out
    bool boxed_ = false; // only box_ of the first dirty_ bytes may be other than zero
    Box box_{};
};

// A context over `bytes`, width x height pixels of rows of width x 4 bytes, zero-filled by the
// caller, who keeps the memory: releasing the context leaves it alone. Null when the size is
// 0, passes the bitmap limits, or the context cannot be had.
BitmapContextRef CreateARGBBitmapContextOver(unsigned char* bytes, unsigned width, unsigned height);

// A context that CreateARGBBitmapContextOver made, released (not its memory) when the owner
// goes.
using BorrowingBitmapContext = ZelkorBased::Owned<_cairo, BitmapContextRelease>;

} // namespace TavrinBased
