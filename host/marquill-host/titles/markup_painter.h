// What draws markup for the titles: the module, through a text source, or a stand-in in tests.
#pragma once

#include <cstdint>
#include <string>

#include "base/image.h"

namespace marquill_host {

// The blank columns on the right of every picture the module draws: the text starts at x = 0
// and the picture is its advance plus this margin wide (where no ink made it grow).
inline constexpr uint32_t kPictureRightMargin = 16;
// The rows every picture adds to its text's line height.
inline constexpr uint32_t kPictureMargin = 16;

class MarkupPainter {
public:
    virtual ~MarkupPainter() = default;
    // The premultiplied picture `markup` draws. Throws OperationError when it is refused.
    virtual Image Paint(const std::string& markup) = 0;
};

} // namespace marquill_host
