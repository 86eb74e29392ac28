// What shaping a title's runs costs with the engine's kept words, against HarfBuzz shaping each
// run whole as the layout did before it kept words: a time code that never comes back (one word
// new in every title, the kept words cut to their budget between titles, as a host playing a
// clip sees), the same titles going round a thousand (every word kept, as road_bench's loop of
// distinct titles sees), and an Arabic run whose joins HarfBuzz marks unsafe (kept whole). Every
// case is reported as a ratio against the whole-run shaping of the same titles in this process.

#include "ratio_reporter.h"
#include "shaped_words.h"
#include "text_engine.h"
#include "title_text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using marquill_bench::Repeated;
using marquill_bench::TimeCode;

using namespace TavrinBased;

constexpr unsigned kSize = 48;
// Titles of the never-repeating series: far more than the budget keeps the words of, so a time
// code comes back only long after it was let go.
constexpr size_t kFreshTitles = 20000;
constexpr size_t kRepeatingTitles = 1000;

struct Series {
    const char* name;
    std::string text; // "%T" stands for the time code
    hb_direction_t direction;
    hb_script_t script;
};

const std::vector<Series>& AllSeries()
{
    static const std::vector<Series> series = {
        {"title", "Hello, World! %T", HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
        {"chars1000", "%T " + Repeated("The quick brown fox jumps over the lazy dog. ", 988),
         HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
        // مرحبا بالعالم, the same in every title.
        {"arabic",
         "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84"
         "\xd9\x85",
         HB_DIRECTION_RTL, HB_SCRIPT_ARABIC},
    };
    return series;
}

std::vector<std::string> Titles(const Series& series, size_t count)
{
    std::vector<std::string> titles;
    titles.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        std::string title = series.text;
        const size_t at = title.find("%T");
        if (at != std::string::npos)
            title.replace(at, 2, TimeCode(n + 7 * 90000));
        titles.push_back(std::move(title));
    }
    return titles;
}

FontFace* DejaVuSans()
{
    TextEngine& engine = TextEngine::ForThisThread();
    FallbackFonts& fonts = engine.FontsFor(engine.LineFace("DejaVu Sans", false, false));
    return fonts.list.Fonts().empty() ? nullptr : engine.FaceOf(fonts.list.Fonts()[0]);
}

RunShaping ShapingOf(const Series& series)
{
    RunShaping shaping;
    shaping.direction = series.direction;
    shaping.script = series.script;
    shaping.language = hb_language_get_default();
    return shaping;
}

// The baseline: each title shaped whole as one run, into a vector kept from title to title.
void Whole(benchmark::State& state, const Series* series)
{
    FontFace* face = DejaVuSans();
    if (face == nullptr) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    const std::vector<std::string> titles = Titles(*series, kFreshTitles);
    const RunShaping shaping = ShapingOf(*series);
    hb_buffer_t* buffer = TextEngine::ForThisThread().Buffer();
    hb_font_t* font = face->HbFontAt(kSize);
    std::vector<ShapedGlyph> glyphs;
    size_t next = 0;
    for (auto _ : state) {
        const std::string& title = titles[next];
        next = next + 1 == titles.size() ? 0 : next + 1;
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, title.data(), static_cast<int>(title.size()), 0, -1);
        hb_buffer_set_direction(buffer, shaping.direction);
        hb_buffer_set_script(buffer, shaping.script);
        hb_buffer_set_language(buffer, shaping.language);
        hb_buffer_set_flags(
            buffer, static_cast<hb_buffer_flags_t>(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT));
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        glyphs.clear();
        for (unsigned i = 0; i < count; ++i) {
            glyphs.push_back(ShapedGlyph{infos[i].codepoint, infos[i].cluster,
                                         positions[i].x_advance, positions[i].x_offset,
                                         positions[i].y_offset, 0, false});
        }
        benchmark::DoNotOptimize(glyphs.data());
    }
}

// Each title through kept words, cut to their budget between titles; `distinct` titles in turn.
void Words(benchmark::State& state, const Series* series, size_t distinct)
{
    FontFace* face = DejaVuSans();
    if (face == nullptr) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    const std::vector<std::string> titles = Titles(*series, distinct);
    const RunShaping shaping = ShapingOf(*series);
    hb_buffer_t* buffer = TextEngine::ForThisThread().Buffer();
    ShapedWords words;
    std::vector<ShapedGlyph> glyphs;
    size_t next = 0;
    for (auto _ : state) {
        const std::string& title = titles[next];
        next = next + 1 == titles.size() ? 0 : next + 1;
        glyphs.clear();
        words.Shape(buffer, *face, kSize, title, 0, title.size(), shaping, glyphs);
        words.KeepWithinBudget();
        benchmark::DoNotOptimize(glyphs.data());
    }
    state.counters["kept_bytes"] = static_cast<double>(words.Bytes());
}

void FreshWords(benchmark::State& state, const Series* series)
{
    Words(state, series, kFreshTitles);
}

void RepeatingWords(benchmark::State& state, const Series* series)
{
    Words(state, series, kRepeatingTitles);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Series& series : AllSeries()) {
        const std::string name = series.name;
        benchmark::RegisterBenchmark(("Whole/" + name).c_str(), Whole, &series);
        benchmark::RegisterBenchmark(("Words/" + name).c_str(), FreshWords, &series);
        benchmark::RegisterBenchmark(("WordsRepeating/" + name).c_str(), RepeatingWords, &series);
        pairs.emplace_back("Words/" + name, "Whole/" + name);
        pairs.emplace_back("WordsRepeating/" + name, "Whole/" + name);
    }
    return marquill_bench::RunWithRatios(argc, argv, std::move(pairs));
}
