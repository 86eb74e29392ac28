// Writing the host's premultiplied pictures as PNG files with straight alpha through libpng, at
// a low compression level: strips are written once and read once, so writing them fast counts
// more than a few bytes.
#pragma once

#include <string>

#include "titles/image.h"

namespace marquill_host {

// Writes `picture` (premultiplied) to the PNG file at `path` as 8-bit RGBA with straight alpha,
// zlib level 1. Throws HostError naming the file when it cannot be written.
void WriteStripPng(const Image& picture, const std::string& path);

} // namespace marquill_host
