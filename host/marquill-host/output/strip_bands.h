// Where on the frame the title strips go: the rows that some title covers, grouped into a few
// bands, each laid by an overlay of its own, so that a title at the top and one at the bottom
// do not make one strip the frame's height that every frame blends whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "titles/placement.h"

namespace marquill_host {

// The most bands a run writes: each is one more overlay, one more input of ffmpeg and one more
// list, for a file whose titles sit in many places.
inline constexpr size_t kMostStripBands = 4;

// What laying one more strip costs a frame beyond blending its pixels, counted in pixels
// blended: at 1080p a second overlay in ffmpeg's chain took some 30 microseconds a frame for its
// frame sync and its call, and blending took some 0.2 nanoseconds a pixel of the strip.
inline constexpr int64_t kOverlayCostInPixels = 150000;

// The bands that hold every one of `titles` (parts of a frame of `width` x `height`, each cut
// to the frame) whole: rows that overlapping titles share are one band, and neighbouring bands
// are joined where one overlay of the rows between them costs less than two, and, closest
// first, until there are at most kMostStripBands. Every band starts on an even column and row,
// as 4:2:0 video places an overlay only on even positions, and ends on an even one or the
// frame's edge; no two bands share a row. One band alone takes the form of a strip at the
// frame's bottom centre (reaching the bottom edge, with the same margin left and right) when
// that at most doubles it, so that overlay=(W-w)/2:H-h lays it. No titles give one blank band
// of the frame's last two rows. The bands are in order from the top.
std::vector<ScreenArea> PlanStripBands(const std::vector<ScreenArea>& titles, uint32_t width,
                                       uint32_t height);

// True when `band` is a strip at the bottom centre of a frame of `width` x `height`: it reaches
// the bottom edge and leaves as many columns on its left as on its right.
bool AtBottomCentre(const ScreenArea& band, uint32_t width, uint32_t height);

} // namespace marquill_host
