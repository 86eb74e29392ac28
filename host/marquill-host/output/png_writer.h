// Writing a picture to a PNG file through cairo.
#pragma once

#include <string>

#include "frame_view.h"

namespace marquill_host {

using marquill_host_side::FrameView;

// Writes `picture` to the PNG file at `path`, with straight alpha as PNG keeps it. Throws
// HostError with cairo's message when the picture cannot be wrapped or the file written.
void WritePng(const FrameView& picture, const std::string& path);

} // namespace marquill_host
