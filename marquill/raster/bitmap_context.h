// The text bitmap: a drawing context over width x height pixels of pixel format 30 (bytes B, G,
// R, A; colour premultiplied by alpha), rows of exactly width x 4 bytes, top row first, in one
// block from malloc. Code above the rasterisers sees only this opaque handle.
#pragma once

#include "owned.h"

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

// Frees the pixel memory of `context`, then releases the context: the end of a bitmap that
// CreateARGBBitmapContext or a rasteriser made. Null is ignored.
void FreeBitmapContext(BitmapContextRef context);

// A bitmap context together with its pixel memory, both freed (FreeBitmapContext) when the
// owner goes. Take a rasteriser's result into one at once.
using OwnedBitmapContext = ZelkorBased::Owned<_cairo, FreeBitmapContext>;

} // namespace TavrinBased
