// Text whose first font fontconfig lists but cannot be opened (its file removed after the
// configuration was loaded): the next font draws it, and the time grows with the text, not with
// its square. The program sees a scratch folder of its own, with copies of DejaVu Sans and
// Liberation Sans, through a scratch configuration made before fontconfig is first used; the
// DejaVu copy is removed once the configuration lists it. Each length is reported against the
// shortest: a linear layout gives about the ratio of the lengths (2, 4, 8).

#include "bitmap_context.h"
#include "ratio_reporter.h"
#include "scratch_files.h"
#include "text_rasteriser.h"

#include <benchmark/benchmark.h>

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr TavrinBased::color_t kWhite{255, 255, 255, 255};

// 'a' and a tab, `pairs` times: every run of letters its own, between tabs.
std::string LettersAndTabs(int pairs)
{
    std::string text;
    for (int i = 0; i < pairs; ++i)
        text += "a\t";
    return text;
}

void LayOut(benchmark::State& state)
{
    const std::string text = LettersAndTabs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        unsigned width = 0;
        unsigned height = 0;
        // Wider than a picture may be, so refused once laid out: the layout is what is timed.
        const TavrinBased::OwnedBitmapContext context(TavrinBased::CreateBitmapContextAndDrawText2(
            0, 12, text, "DejaVu Sans", kWhite, width, height));
        benchmark::DoNotOptimize(context.get());
    }
}
BENCHMARK(LayOut)->Name("Unopenable")->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000);

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("marquill-bench-" + std::to_string(getpid()));
    fs::create_directories(folder / "fonts");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "fonts/victim.ttf");
    fs::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                  folder / "fonts/LiberationSans-Regular.ttf");
    marquill_test::WriteFile(
        (folder / "fonts.conf").string(),
        "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + (folder / "fonts").string() +
            "</dir><cachedir>" + (folder / "cache").string() +
            "</cachedir><alias><family>DejaVu Sans</family><default>"
            "<family>Liberation Sans</family></default></alias></fontconfig>\n");
    ::setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
    FcInit();
    fs::remove(folder / "fonts/victim.ttf");
    const int result = marquill_bench::RunWithRatios(argc, argv,
                                                     {{"Unopenable/8000", "Unopenable/4000"},
                                                      {"Unopenable/16000", "Unopenable/4000"},
                                                      {"Unopenable/32000", "Unopenable/4000"}});
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}
