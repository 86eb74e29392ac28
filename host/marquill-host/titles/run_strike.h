// The strike line of a struck run, drawn by the host rather than the module: the module's own
// is set at half its picture's height, which is above the lower-case letters, and a picture it
// draws struck may grow. The host draws the run plain and rules a bar through the middle of its
// lower-case letters, as thick as the module's underline, into the line's picture, so that the
// title's outline is grown around it as around the letters.
#pragma once

#include "base/colour.h"
#include "base/image.h"

namespace marquill_host {

// Where and how a run's strike is drawn, from pictures of its style.
struct StrikeMetrics {
    double raise = 0;     // the bar's centre above the baseline: half the x-height
    double thickness = 1; // the module's underline's, in rows
    Colour colour{255, 255, 255, 255};
};

// The strike of a style from the module's pictures of it: `x` an "x" drawn plain, `xBaseline`
// the row of its baseline (RunMetrics), `underlined` the same "x" drawn underlined. The x-height
// is from the baseline up to the top of the x's ink, the thickness the coverage the underline
// adds in the x's middle column (`middle`), the colour that of the most opaque pixel. Where the
// pictures do not agree (the underline grew the picture), the thickness is a tenth of the
// x-height, at least a row.
StrikeMetrics MeasureStrike(const Image& x, double xBaseline, const Image& underlined,
                            uint32_t middle);

// Lays the strike of `strike` over `image` from column `left` to `right` (fractions of a
// column), centred `strike.raise` rows above the row `baseline`; the bar's edges are
// antialiased by how much of each pixel they cover.
void DrawStrike(Image& image, double left, double right, double baseline,
                const StrikeMetrics& strike);

} // namespace marquill_host
