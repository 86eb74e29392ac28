// What markup at the renderer's limits costs, and what refusing markup beyond them costs, each
// against a plain title through the same SetHTML; and the nesting walk that runs before the XML
// reader, against the reader alone on the same markup. Every case alternates two markups that
// differ in one byte, so no case is served by the renderer's kept picture.

#include "font_tag.h"
#include "markup_builders.h"
#include "markup_shape.h"
#include "ratio_reporter.h"
#include "renderer.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using marquill_test::Attributes;
using marquill_test::Repeat;

// Two markups that differ in their text's first letter.
std::pair<std::string, std::string> Pair(const std::string& before, const std::string& after)
{
    return {before + "A" + after, before + "B" + after};
}

void SetHTML(benchmark::State& state, const std::pair<std::string, std::string>& markups)
{
    TavrinBased::CSimpleHTMLRender render;
    bool second = false;
    for (auto _ : state) {
        render.SetHTML((second ? markups.second : markups.first).c_str());
        benchmark::DoNotOptimize(render.GetFrame());
        second = !second;
    }
}

// A plain title drawn while another thread draws `hostile` (a pair, alternating) over and over
// on a renderer of its own: against the plain title alone, what one thread's slow markup costs
// another's.
void SetHTMLBeside(benchmark::State& state, const std::pair<std::string, std::string>& hostile)
{
    std::atomic<bool> stop{false};
    std::thread other([&] {
        TavrinBased::CSimpleHTMLRender render;
        bool second = false;
        while (!stop.load()) {
            render.SetHTML((second ? hostile.second : hostile.first).c_str());
            second = !second;
        }
    });
    const std::pair<std::string, std::string> plain =
        Pair("<font face=\"DejaVu Sans\" size=\"24\">", "Chapter one</font>");
    SetHTML(state, plain);
    stop = true;
    other.join();
}

// Many sibling elements: the walk reads them all, the reader builds them all.
const std::string kSiblings = "<font>x</font>" + Repeat("<p a='1' b='2'>text<i/></p>", 4000);

void ReadFontTag(benchmark::State& state)
{
    std::string face;
    std::string text;
    TavrinBased::color_t color{};
    unsigned int flags = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TavrinBased::ParseFontTag(kSiblings, face, text, color, flags));
}

void TinyXmlAlone(benchmark::State& state)
{
    TiXmlBase::SetCondenseWhiteSpace(false);
    for (auto _ : state) {
        TiXmlDocument document;
        document.Parse(kSiblings.c_str(), nullptr, TIXML_ENCODING_UTF8);
        benchmark::DoNotOptimize(document.FirstChildElement("font"));
    }
}

void MeasureAlone(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TavrinBased::MeasureMarkup(kSiblings.c_str(), INT_MAX, SIZE_MAX));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string acute = "\xCC\x81";
    const struct {
        const char* name;
        std::pair<std::string, std::string> markups;
    } cases[] = {
        {"plainTitle", Pair("<font face=\"DejaVu Sans\" size=\"24\">", "Chapter one</font>")},
        // Drawn, at the limits.
        {"depth256", Pair("<font face=\"DejaVu Sans\" size=\"24\">", "x" + Repeat("<b>", 255))},
        {"attributes64", Pair("<font face=\"DejaVu Sans\" size=\"24\"" + Attributes(62) + ">",
                              "Chapter one</font>")},
        {"faceList1KiB", Pair("<font face=\"" + Repeat("a,", 500) + "DejaVu Sans\" size=\"24\">",
                              "Chapter one</font>")},
        {"marks30", Pair("<font face=\"DejaVu Sans\" size=\"24\">", Repeat(acute, 30) + "</font>")},
        // Refused.
        {"slashText250KB", Pair("<font>", Repeat("<a>/>", 50000))},
        {"attributes20000", Pair("<font" + Attributes(20000) + ">", "</font>")},
        {"marks32000", Pair("<font>", Repeat(acute, 32000) + "</font>")},
        {"markup300KB", Pair("<font>", "</font><!--" + std::string(300 * 1024, '-'))},
        // Refused after measuring: too wide.
        {"tabs65000", Pair("<font size=\"1\">", "a" + Repeat("\t", 65000) + "</font>")},
        {"thai64KiB",
         Pair("<font>", Repeat("\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1", 7000) + "</font>")},
        // Refused before measuring: 30 marks between zero-width spaces are one run of marks.
        {"separatedMarks",
         Pair("<font>", Repeat("\xE2\x80\x8B" + Repeat(acute, 30), 1000) + "</font>")},
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& c : cases) {
        const std::string name = std::string("SetHTML/") + c.name;
        benchmark::RegisterBenchmark(name.c_str(), SetHTML, c.markups);
        if (name != "SetHTML/plainTitle")
            pairs.emplace_back(name, "SetHTML/plainTitle");
    }
    for (const auto& c : cases) {
        const std::string name = c.name;
        if (name != "tabs65000" && name != "separatedMarks")
            continue;
        const std::string beside = "SetHTML/plainTitleBeside/" + name;
        benchmark::RegisterBenchmark(beside.c_str(), SetHTMLBeside, c.markups)->UseRealTime();
        pairs.emplace_back(beside, "SetHTML/plainTitle");
    }
    benchmark::RegisterBenchmark("ReadFontTag/siblings", ReadFontTag);
    benchmark::RegisterBenchmark("TinyXmlAlone/siblings", TinyXmlAlone);
    benchmark::RegisterBenchmark("MeasureAlone/siblings", MeasureAlone);
    pairs.emplace_back("ReadFontTag/siblings", "TinyXmlAlone/siblings");
    pairs.emplace_back("MeasureAlone/siblings", "TinyXmlAlone/siblings");
    return marquill_bench::RunWithRatios(argc, argv, std::move(pairs));
}
