// What a host pays for one picture: SetHTML of a title that changes on every call, through the
// module's interfaces as a host calls them, against the bare text library drawing the same
// picture in the same process (one reused Pango layout, its pixel extents, a cairo image surface
// over malloc'd memory, pango_cairo_show_layout). Also: the same markup again, Seek + ReadFrame,
// and growth with text length and font size.

#include "ratio_reporter.h"

#include "av_interfaces.h"
#include "interface_names.h"
#include "raw_video_frame.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TavrinBased::IAVImporter;
using TavrinBased::IAVSource;
using TavrinBased::IRawVideoFrame;
using TavrinBased::ISimpleHTMLRender;

// ---- The module, loaded as a host loads it.

std::string ModulePath()
{
    if (const char* path = std::getenv("MARQUILL_MODULE"))
        return path;
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder(self, length > 0 ? static_cast<size_t>(length) : 0);
    folder.erase(folder.find_last_of('/') + 1);
    return folder + "../bin/marquill.so";
}

struct Module {
    IAVImporter* importer = nullptr;
    IAVSource* source = nullptr;
    ISimpleHTMLRender* render = nullptr;

    Module()
    {
        void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (module == nullptr) {
            std::fprintf(stderr, "road_bench: %s\n", dlerror());
            std::exit(1);
        }
        using Create = IAVImporter* (*)(int);
        auto create = reinterpret_cast<Create>(dlsym(module, "CreateImporter"));
        importer = create(0);
        importer->Open("");
        source = importer->CreateRawSource(0, 0, 0);
        render = static_cast<ISimpleHTMLRender*>(source->GetInterface(kInterfaceSimpleHTMLRender));
    }
    ~Module()
    {
        source->Free();
        importer->Free();
    }

    IRawVideoFrame* Read()
    {
        source->Seek(0);
        TavrinBased::FrameInfo info{};
        return source->ReadFrame(&info, TavrinBased::DesireType{}, 0) ? info.frame : nullptr;
    }
};

Module& TheModule()
{
    static Module module;
    return module;
}

// ---- The cases.

struct Title {
    const char* name;
    unsigned size;
    const char* fontstyle;  // markup words; empty for none
    std::string text;       // "%T" stands for the changing time code
};

// "hh:mm:ss:ff" of frame `n` at 25 frames a second.
std::string TimeCode(uint64_t n)
{
    char code[32];
    std::snprintf(code, sizeof code, "%02u:%02u:%02u:%02u", unsigned(n / 90000 % 24),
                  unsigned(n / 1500 % 60), unsigned(n / 25 % 60), unsigned(n % 25));
    return code;
}

std::string TextOf(const Title& title, uint64_t n)
{
    std::string text = title.text;
    const size_t at = text.find("%T");
    if (at != std::string::npos)
        text.replace(at, 2, TimeCode(n));
    return text;
}

std::string MarkupOf(const Title& title, uint64_t n)
{
    std::string markup = "<font face=\"DejaVu Sans\" color=\"#FFFFFF\" size=\"" +
                         std::to_string(title.size) + "\"";
    if (*title.fontstyle != '\0')
        markup += std::string(" fontstyle=\"") + title.fontstyle + "\"";
    return markup + ">" + TextOf(title, n) + "</font>";
}

std::string Repeated(const std::string& piece, size_t characters)
{
    std::string text;
    while (text.size() < characters)
        text += piece;
    text.resize(characters);
    return text;
}

const std::vector<Title>& Titles()
{
    static const std::vector<Title> titles = {
        {"title48", 48, "", "Hello, World! %T"},
        {"title12", 12, "", "Hello, World! %T"},
        {"title144", 144, "", "Hello, World! %T"},
        {"title288", 288, "", "Hello, World! %T"},
        {"styled48", 48, "bold italic underline strikeline", "Hello, World! %T"},
        {"chars200", 48, "", "%T " + Repeated("The quick brown fox jumps over the lazy dog. ", 188)},
        {"arabic48", 48, "", "%T \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85"},
        {"devanagari48", 48, "", "%T \xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87 \xe0\xa4\xa6\xe0\xa5\x81\xe0\xa4\xa8\xe0\xa4\xbf\xe0\xa4\xaf\xe0\xa4\xbe"},
        {"chars10", 48, "", "%T"},
        {"chars100", 48, "", "%T " + Repeated("The quick brown fox jumps over the lazy dog. ", 88)},
        {"chars1000", 48, "", "%T " + Repeated("The quick brown fox jumps over the lazy dog. ", 988)},
    };
    return titles;
}

// ---- The bare library render.

struct BareText {
    PangoFontMap* fontMap = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(fontMap);
    PangoLayout* layout = nullptr;

    BareText()
    {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context, FALSE);
        layout = pango_layout_new(context);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    }
    ~BareText()
    {
        g_object_unref(layout);
        g_object_unref(context);
        g_object_unref(fontMap);
    }

    void Style(const Title& title)
    {
        PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
        pango_font_description_set_absolute_size(font, title.size * double(PANGO_SCALE));
        const std::string style = title.fontstyle;
        if (style.find("bold") != std::string::npos)
            pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
        if (style.find("italic") != std::string::npos)
            pango_font_description_set_style(font, PANGO_STYLE_OBLIQUE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        PangoAttrList* attributes = pango_attr_list_new();
        if (style.find("underline") != std::string::npos)
            pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (style.find("strikeline") != std::string::npos)
            pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }

    // The picture of `text`: as large as its pixel extents + 16, drawn white into fresh memory.
    void Render(const std::string& text)
    {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        const int width = logical.width + 16;
        const int height = logical.height + 16;
        const size_t bytes = size_t(width) * 4 * size_t(height);
        auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
        std::memset(pixels, 0, bytes);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            pixels, CAIRO_FORMAT_ARGB32, width, height, width * 4);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_move_to(cr, 0, 6);
        pango_cairo_show_layout(cr, layout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
};

// Distinct titles, made before timing starts; the timed loops go round them.
constexpr size_t kDistinctTitles = 1000;

void Bare(benchmark::State& state, const Title* title)
{
    BareText bare;
    bare.Style(*title);
    std::vector<std::string> texts;
    for (uint64_t n = 0; n < kDistinctTitles; ++n)
        texts.push_back(TextOf(*title, n));
    size_t next = 0;
    for (auto _ : state) {
        bare.Render(texts[next]);
        next = next + 1 == texts.size() ? 0 : next + 1;
    }
}

void SetHTML(benchmark::State& state, const Title* title)
{
    Module& module = TheModule();
    std::vector<std::string> markups;
    for (uint64_t n = 0; n < kDistinctTitles; ++n)
        markups.push_back(MarkupOf(*title, n));
    size_t next = 0;
    for (auto _ : state) {
        module.render->SetHTML(markups[next].c_str());
        next = next + 1 == markups.size() ? 0 : next + 1;
    }
    if (module.Read() == nullptr)
        state.SkipWithError("no frame");
}

// The same markup as the picture already shown, against copying that picture's bytes.
void SetHTMLUnchanged(benchmark::State& state)
{
    Module& module = TheModule();
    const std::string markup = MarkupOf(Titles()[0], 0);
    module.render->SetHTML(markup.c_str());
    for (auto _ : state)
        module.render->SetHTML(markup.c_str());
}

void MemcpyPicture(benchmark::State& state)
{
    Module& module = TheModule();
    module.render->SetHTML(MarkupOf(Titles()[0], 0).c_str());
    IRawVideoFrame* frame = module.Read();
    unsigned width = 0;
    unsigned height = 0;
    frame->GetDimension(&width, &height);
    std::vector<unsigned char> from(size_t(width) * height * 4, 1);
    std::vector<unsigned char> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
}

void SeekAndRead(benchmark::State& state)
{
    Module& module = TheModule();
    module.render->SetHTML(MarkupOf(Titles()[0], 0).c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(module.Read());
}

void EmptyLoop(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(value);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Title& title : Titles()) {
        const std::string name = title.name;
        benchmark::RegisterBenchmark(("SetHTML/" + name).c_str(), SetHTML, &title);
        benchmark::RegisterBenchmark(("Bare/" + name).c_str(), Bare, &title);
        pairs.emplace_back("SetHTML/" + name, "Bare/" + name);
    }
    for (const char* size : {"title12", "title144", "title288"})
        pairs.emplace_back(std::string("SetHTML/") + size, "SetHTML/title48");
    pairs.emplace_back("SetHTML/chars1000", "SetHTML/chars100");
    pairs.emplace_back("SetHTML/chars100", "SetHTML/chars10");
    benchmark::RegisterBenchmark("SetHTML/unchanged", SetHTMLUnchanged);
    benchmark::RegisterBenchmark("MemcpyPicture", MemcpyPicture);
    pairs.emplace_back("SetHTML/unchanged", "MemcpyPicture");
    benchmark::RegisterBenchmark("SeekAndReadFrame", SeekAndRead);
    benchmark::RegisterBenchmark("EmptyLoop", EmptyLoop);
    pairs.emplace_back("SeekAndReadFrame", "EmptyLoop");
    return marquill_bench::RunWithRatios(argc, argv, std::move(pairs));
}
