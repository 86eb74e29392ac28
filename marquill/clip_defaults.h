// What an "html" clip says of itself before any markup is drawn: its format name and the size of
// its one video stream, which is also the size of a new renderer's first, blank frame.
#pragma once

#include "image_parameters.h"

#include <cstdint>

namespace TavrinBased {

inline constexpr const char* kClipFormatName = "html";
inline constexpr uint32_t kClipWidth = 80;
inline constexpr uint32_t kClipHeight = 20;
// Every frame of the clip is premultiplied 32-bit ARGB.
inline constexpr uint32_t kClipPixelFormat = TavrinPixelFormatARGB32;

} // namespace TavrinBased
