// fontconfig's own request for a family, built as the engine's fallback lists ask it: the
// reference that the font-choice tests and benchmarks hold the engine's answers against.
#pragma once

#include "text_handles.h"

#include <fontconfig/fontconfig.h>

namespace marquill_test {

// The request for `family` at regular weight, roman slant and normal width, substituted by the
// configuration; with a pixel size and the rendering defaults when `pixelSize` is not 0.
inline TavrinBased::FcPatternPtr FontListQuery(const char* family, unsigned pixelSize = 0)
{
    TavrinBased::FcPatternPtr query(FcPatternCreate());
    FcPatternAddString(query.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(query.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(query.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(query.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    if (pixelSize != 0) {
        FcPatternAddDouble(query.get(), FC_PIXEL_SIZE, pixelSize);
        FcPatternAddBool(query.get(), FC_ANTIALIAS, FcTrue);
        FcPatternAddBool(query.get(), FC_HINTING, FcTrue);
        FcPatternAddInteger(query.get(), FC_HINT_STYLE, FC_HINT_SLIGHT);
    }
    FcConfigSubstitute(nullptr, query.get(), FcMatchPattern);
    FcDefaultSubstitute(query.get());
    return query;
}

} // namespace marquill_test
