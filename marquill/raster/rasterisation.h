// The frame both rasterisers draw in: what they refuse before laying anything out, the 0-to-12
// rule, this thread's text engine, and the engine's caches held to their bound once the
// rasterisation is done.
#pragma once

#include "mark_runs.h"
#include "raster_result.h"
#include "render_limits.h"
#include "text_engine.h"

#include <climits>
#include <string>

namespace TavrinBased {

// Why a rasteriser refuses `text` at `fontSize` before measuring anything, or None, checked in
// this order (the renderer's, which reads the order in the error a host sees): more bytes than
// the layout counts (an int), more combining marks in a row than kMaxClusterMarks (shaping
// stacks each mark against those before it), a size beyond kMaxFontSize.
inline RasterRefusal RefusalBeforeLayout(unsigned fontSize, const std::string& text)
{
    if (text.size() > static_cast<size_t>(INT_MAX))
        return RasterRefusal::TextTooLong;
    if (LongestMarkRun(text) > kMaxClusterMarks)
        return RasterRefusal::MarksBeyondLimit;
    if (!FontSizeWithinLimit(fontSize))
        return RasterRefusal::FontSizeBeyondLimit;
    return RasterRefusal::None;
}

// `text` at `fontSize` refused as RefusalBeforeLayout says; else `layOutAndDraw(engine,
// laidOutSize, raster)` on this thread's engine, which lays the text out at the size the
// 0-to-12 rule gives and fills in `raster`. The engine's caches are held to their bound after.
template <typename LayOutAndDraw>
TextRaster Rasterise(unsigned fontSize, const std::string& text, LayOutAndDraw layOutAndDraw)
{
    TextRaster raster;
    raster.refusal = RefusalBeforeLayout(fontSize, text);
    if (raster.refusal != RasterRefusal::None)
        return raster;
    TextEngine& engine = TextEngine::ForThisThread();
    layOutAndDraw(engine, LaidOutFontSize(fontSize), raster);
    engine.KeepCachesBounded();
    return raster;
}

} // namespace TavrinBased
