// The frame both rasterisers draw in: what they refuse before laying anything out, the 0-to-12
// rule, this thread's turn at the text engine, and the engine's caches held to their bound once
// what was laid out is gone. Private to the rasterisers (it includes Pango through
// text_engine.h).
#pragma once

#include "render_limits.h"
#include "text_engine.h"
#include "text_rasteriser.h"

#include <climits>
#include <string>

namespace TavrinBased {

// Why a rasteriser refuses `text` at `fontSize` before measuring anything, or None: a size
// beyond kMaxFontSize, or more bytes than the layout counts (an int).
inline RasterRefusal RefusalBeforeLayout(unsigned fontSize, const std::string& text)
{
    if (!FontSizeWithinLimit(fontSize))
        return RasterRefusal::FontSizeBeyondLimit;
    if (text.size() > static_cast<size_t>(INT_MAX))
        return RasterRefusal::TextTooLong;
    return RasterRefusal::None;
}

// `text` at `fontSize` refused as RefusalBeforeLayout says; else, in this thread's turn,
// `layOutAndDraw(engine, laidOutSize, raster)`, which lays the text out at the size the 0-to-12
// rule gives and fills in `raster`. Nothing it laid out may outlive it: the caches are let go
// after it when they have passed their budget.
template <typename LayOutAndDraw>
TextRaster Rasterise(unsigned fontSize, const std::string& text, LayOutAndDraw layOutAndDraw)
{
    TextRaster raster;
    raster.refusal = RefusalBeforeLayout(fontSize, text);
    if (raster.refusal != RasterRefusal::None)
        return raster;
    const TextEngineTurn turn;
    layOutAndDraw(*turn, LaidOutFontSize(fontSize), raster);
    turn->KeepCachesBounded();
    return raster;
}

} // namespace TavrinBased
