// The arithmetic of a frame's planes that the deep copy (Clone) and the copy into another frame
// (CopyVideoFrame) share: what a plane takes in memory, the right crop in bytes, the layout of a
// copy's block, and how one plane can be carried into another. Pure arithmetic: nothing here
// touches pixel memory.
#pragma once

#include <cstdint>

namespace TavrinBased::FramePlanes {

// Every plane of a copy's block starts on this boundary.
inline constexpr uint64_t kPlaneAlignment = 16;

// Bytes of `rows` whole rows at `pitch`, the slack after each row's picture bytes included.
// Worked out in 64 bits, so no product wraps.
constexpr uint64_t WholeRowsBytes(uint32_t pitch, uint32_t rows)
{
    return uint64_t{pitch} * rows;
}

// Bytes that a right crop of `cropRight` pixels removes from a row: (n * cropRight) / (d / k),
// with d / k worked out first (n and d from `cropRatio`, n in the low 16 bits, k the
// `cropDivisor`). A plane whose k or d / k is 0 has no such ratio and loses nothing.
constexpr uint32_t RightCropBytes(uint32_t cropRatio, uint32_t cropDivisor, uint32_t cropRight)
{
    const uint32_t n = cropRatio & 0xFFFF;
    const uint32_t d = cropRatio >> 16;
    const uint32_t k = cropDivisor;
    if (k == 0 || d / k == 0)
        return 0;
    return n * cropRight / (d / k);
}

// What a plane takes in a copy's block: its whole rows (crop ignored), nothing when the plane
// has no row bytes.
constexpr uint64_t StoredBytes(uint32_t rowBytes, uint32_t pitch, uint32_t rows)
{
    return rowBytes == 0 ? 0 : WholeRowsBytes(pitch, rows);
}

// `size` rounded up to a multiple of 16 (unchanged when it already is one), so that the next
// plane of a copy's block starts 16-byte aligned.
constexpr uint64_t PaddedBytes(uint64_t size)
{
    return (size + kPlaneAlignment - 1) / kPlaneAlignment * kPlaneAlignment;
}

// One plane as a frame's GetBuffer reports it: cropped row bytes and rows, and the pitch.
struct PlaneView {
    unsigned char* data = nullptr;
    uint32_t rowBytes = 0;
    uint32_t pitch = 0;
    uint32_t rows = 0;

    // A plane without attached memory (pitch 0, or no data) takes part in no copy.
    constexpr bool HasMemory() const { return pitch != 0 && data != nullptr; }
};

// How a source plane is carried into a destination plane.
enum class PlaneCopy {
    Nothing,             // one side has no memory: nothing to carry, and no error
    WholeRows,           // same pitch: source pitch x source rows bytes in one block
    VisibleRowByRow,     // other pitch: each row's visible bytes, at each side's pitch
    DestinationTooSmall, // the destination cannot hold the source's rows
};

// The copy that carries `source` into `destination` without writing past the destination's
// rows or any of its rows past its visible bytes or its pitch.
constexpr PlaneCopy ChoosePlaneCopy(const PlaneView& destination, const PlaneView& source)
{
    if (!destination.HasMemory() || !source.HasMemory())
        return PlaneCopy::Nothing;
    if (destination.rows < source.rows)
        return PlaneCopy::DestinationTooSmall;
    // Same pitch and at least as many rows: the destination holds pitch x rows bytes.
    if (destination.pitch == source.pitch)
        return PlaneCopy::WholeRows;
    if (destination.rowBytes < source.rowBytes || destination.pitch < source.rowBytes)
        return PlaneCopy::DestinationTooSmall;
    return PlaneCopy::VisibleRowByRow;
}

} // namespace TavrinBased::FramePlanes
