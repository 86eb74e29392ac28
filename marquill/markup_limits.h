// The limits of a markup itself, before its text is looked at: its bytes, and how deep and wide
// the font-tag reader lets the parser read it. The limits of the text drawn and of its picture
// are the rasterisers' (raster/render_limits.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace TavrinBased {

// Bytes of one markup, before it is parsed: room for the largest text written entirely in
// character references. A longer markup costs the parser time and memory for nothing drawn.
inline constexpr uint32_t kMaxMarkupBytes = 256 * 1024;
// Markup nested deeper than this is refused before it is parsed: the parser recurses once per
// level on the caller's stack, which may be a host thread's small one.
inline constexpr int kMaxMarkupDepth = 256;
// An element with more attributes than this is refused before it is parsed: the parser checks
// every new attribute against all the earlier ones of its element.
inline constexpr size_t kMaxElementAttributes = 64;

} // namespace TavrinBased
