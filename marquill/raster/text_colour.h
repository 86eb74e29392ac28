// The one conversion of a markup colour into what the compositor draws with: each channel
// / 255 in double precision, narrowed to a float colour component, then premultiplied into an
// 8-bit word as the drawing library does.
#pragma once

#include "compositor.h"
#include "text_style.h"

#include <cstdint>

namespace TavrinBased {

// A channel as the drawing library's float colour component: value / 255 in double precision,
// narrowed to float.
inline double ColourComponent(uint8_t value)
{
    return static_cast<double>(static_cast<float>(value / 255.0));
}

// `colour` premultiplied, as a 32-bit A R G B word; `opaque` draws it at alpha 255.
inline uint32_t SolidOf(color_t colour, bool opaque = false)
{
    return PremultipliedSolid(ColourComponent(colour.red), ColourComponent(colour.green),
                              ColourComponent(colour.blue),
                              opaque ? 1.0 : ColourComponent(colour.alpha));
}

} // namespace TavrinBased
