// What drawing a title's coverage in its colour costs: CompositeSolidOverMask over a picture of
// 1000 x 80 pixels (a line of 48-pixel text) through a mask of that size whose pixels are 30 %
// inked, in runs as glyphs leave them (clear rows above and below, strokes of full coverage with
// partial edges), against a plain memcpy of the picture's bytes. The colour is drawn opaque and
// translucent over a picture that already holds one drawing (the steady case: every inked pixel
// is blended), and opaque onto a cleared picture, the clearing included, as a new title is
// drawn. Every case is reported as a ratio against the memcpy of the same process.
// Apart from those, a colour emoji's strike (136 x 128 pixels at 109 ppem) scaled to 6500 px and
// to 48 px, each against making a new image of the result's size copied from a kept one: the
// least that handing back such an image costs.

#include "compositor.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace TavrinBased;

constexpr int kWidth = 1000;
constexpr int kHeight = 80;
constexpr size_t kPixels = size_t{kWidth} * kHeight;
const std::string kBaseline = "BM_CopyPicture";
constexpr int kStrikeWidth = 136;
constexpr int kStrikeHeight = 128;

// A title's coverage: rows 8 to 71 carry strokes (an edge pixel, 2 to 6 pixels of full
// coverage, an edge pixel) between gaps, the gaps' lengths chosen so that 30 % of the mask is
// inked; the other rows are clear.
std::vector<uint8_t>& TitleMask()
{
    static std::vector<uint8_t> mask = [] {
        std::vector<uint8_t> bytes(kPixels, 0);
        std::mt19937 random(48);
        for (int y = 8; y < 72; ++y) {
            int x = static_cast<int>(random() % 12);
            while (x < kWidth) {
                const int stroke = 2 + static_cast<int>(random() % 5);
                const int run[] = {1, stroke, 1};
                for (int part = 0; part < 3; ++part)
                    for (int i = 0; i < run[part] && x < kWidth; ++i, ++x)
                        bytes[size_t(y) * kWidth + x] =
                            part == 1 ? 255 : static_cast<uint8_t>(1 + random() % 254);
                // Strokes average 6 pixels; gaps of 2 to 16 (9 on average) make 6 / 15 of a
                // carrying row inked, and 64 of 80 rows carry: 32 %, near enough 30.
                x += 2 + static_cast<int>(random() % 15);
            }
        }
        return bytes;
    }();
    return mask;
}

double InkedFraction()
{
    size_t inked = 0;
    for (const uint8_t m : TitleMask())
        inked += m != 0;
    return double(inked) / double(kPixels);
}

MaskView TitleMaskView()
{
    return MaskView{TitleMask().data(), kWidth, kHeight, kWidth};
}

TargetView ViewOf(std::vector<uint32_t>& picture)
{
    return TargetView{picture.data(), kWidth, kHeight, ptrdiff_t{kWidth} * 4};
}

void Count(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * int64_t(kPixels));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(kPixels) * 4);
    state.counters["inked"] = InkedFraction();
}

void BM_CopyPicture(benchmark::State& state)
{
    const std::vector<uint32_t> from(kPixels, 0x80402010);
    std::vector<uint32_t> to(kPixels, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kPixels * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    Count(state);
}
BENCHMARK(BM_CopyPicture);

// The colour over a picture that already holds the title once.
void OverPicture(benchmark::State& state, uint32_t solid)
{
    std::vector<uint32_t> picture(kPixels, 0);
    const MaskView mask = TitleMaskView();
    CompositeSolidOverMask(ViewOf(picture), mask, 0, 0, solid, {0, 0, kWidth, kHeight});
    for (auto _ : state) {
        CompositeSolidOverMask(ViewOf(picture), mask, 0, 0, solid, {0, 0, kWidth, kHeight});
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    Count(state);
}
BENCHMARK_CAPTURE(OverPicture, opaque, PremultipliedSolid(1.0, 0.82, 0.24, 1.0));
BENCHMARK_CAPTURE(OverPicture, translucent, PremultipliedSolid(1.0, 0.82, 0.24, 0.6));

// A cleared picture, then the opaque colour onto it.
void BM_ClearThenOpaque(benchmark::State& state)
{
    std::vector<uint32_t> picture(kPixels, 0);
    const MaskView mask = TitleMaskView();
    const uint32_t solid = PremultipliedSolid(1.0, 0.82, 0.24, 1.0);
    for (auto _ : state) {
        std::memset(picture.data(), 0, kPixels * 4);
        CompositeSolidOverMask(ViewOf(picture), mask, 0, 0, solid, {0, 0, kWidth, kHeight});
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    Count(state);
}
BENCHMARK(BM_ClearThenOpaque);

// The clearing alone, to read the case above by.
void BM_ClearPicture(benchmark::State& state)
{
    std::vector<uint32_t> picture(kPixels, 1);
    for (auto _ : state) {
        std::memset(picture.data(), 0, kPixels * 4);
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    Count(state);
}
BENCHMARK(BM_ClearPicture);

// A colour glyph's strike: a disc of opaque and translucent pixels inside clear corners.
const std::vector<uint32_t>& EmojiStrike()
{
    static const std::vector<uint32_t> pixels = [] {
        std::vector<uint32_t> words(size_t{kStrikeWidth} * kStrikeHeight, 0);
        std::mt19937 engine(109);
        const auto random = [&engine] { return static_cast<uint32_t>(engine()); };
        for (int y = 0; y < kStrikeHeight; ++y)
            for (int x = 0; x < kStrikeWidth; ++x) {
                const double dx = (x + 0.5 - kStrikeWidth / 2.0) / (kStrikeWidth / 2.0);
                const double dy = (y + 0.5 - kStrikeHeight / 2.0) / (kStrikeHeight / 2.0);
                if (dx * dx + dy * dy > 1)
                    continue;
                const uint32_t alpha = random() % 4 == 0 ? random() % 256 : 255;
                words[size_t(y) * kStrikeWidth + x] = alpha << 24 | (random() % (alpha + 1)) << 16 |
                                                      (random() % (alpha + 1)) << 8 |
                                                      (random() % (alpha + 1));
            }
        return words;
    }();
    return pixels;
}

ColourImage ScaledStrike(unsigned size)
{
    const ColourView strike{EmojiStrike().data(), kStrikeWidth, kStrikeHeight,
                            ptrdiff_t{kStrikeWidth} * 4};
    return ScaleColourImage(strike, 0, 101, size / 109.0);
}

void ScaleStrike(benchmark::State& state)
{
    const auto size = static_cast<unsigned>(state.range(0));
    size_t pixels = 0;
    for (auto _ : state) {
        const ColourImage image = ScaledStrike(size);
        pixels = image.pixels.size();
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
}
BENCHMARK(ScaleStrike)->Arg(48)->Arg(6500)->Unit(benchmark::kMillisecond);

void CopyScaledSize(benchmark::State& state)
{
    const std::vector<uint32_t> kept = ScaledStrike(static_cast<unsigned>(state.range(0))).pixels;
    for (auto _ : state) {
        const std::vector<uint32_t> copy(kept);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kept.size()));
}
BENCHMARK(CopyScaledSize)->Arg(48)->Arg(6500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return marquill_bench::RunWithRatios(argc, argv,
                                         {{"OverPicture/opaque", kBaseline},
                                          {"OverPicture/translucent", kBaseline},
                                          {"BM_ClearThenOpaque", kBaseline},
                                          {"BM_ClearPicture", kBaseline},
                                          {"ScaleStrike/48", "CopyScaledSize/48"},
                                          {"ScaleStrike/6500", "CopyScaledSize/6500"}});
}
