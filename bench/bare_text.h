// The baseline the module is measured against: the bare text library drawing the same picture
// (one reused Pango layout, its pixel extents, a cairo image surface over malloc'd memory,
// pango_cairo_show_layout), with the font options the module uses.
#pragma once

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace marquill_bench {

// A default-constructed value matches the cold-start markup: DejaVu Sans, 48 pixels, no
// decoration.
struct BareStyle {
    std::string family = "DejaVu Sans";
    unsigned size = 48;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeline = false;
};

class BareText {
public:
    BareText()
    {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        // The context keeps its own copy of the options, so they can be destroyed at once.
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        // With metrics hinting off as well, glyphs keep fractional advances instead of snapping to
        // whole pixels.
        pango_context_set_round_glyph_positions(context_, FALSE);
        // Newlines in the text do not start new paragraphs.
        pango_layout_set_single_paragraph_mode(layout_, TRUE);
    }
    // A copy would unref the same three objects a second time.
    BareText(const BareText&) = delete;
    BareText& operator=(const BareText&) = delete;
    ~BareText()
    {
        g_object_unref(layout_);
        g_object_unref(context_);
        g_object_unref(fontMap_);
    }

    void Style(const BareStyle& style)
    {
        PangoFontDescription* font = pango_font_description_from_string(style.family.c_str());
        // Absolute size is in Pango units of 1/1024 pixel, so 48 becomes 49152 and no screen
        // resolution scales it.
        pango_font_description_set_absolute_size(font, style.size * double(PANGO_SCALE));
        if (style.bold)
            pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
        if (style.italic)
            pango_font_description_set_style(font, PANGO_STYLE_OBLIQUE);
        pango_layout_set_font_description(layout_, font);
        pango_font_description_free(font);
        // A new list on every call replaces the old one, so an underline from an earlier Style
        // does not linger.
        PangoAttrList* attributes = pango_attr_list_new();
        if (style.underline)
            pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (style.strikeline)
            pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout_, attributes);
        pango_attr_list_unref(attributes);
    }

    // The picture of `text`: its pixel extents + 16 each way, drawn white into fresh memory.
    void Render(const std::string& text)
    {
        pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout_, nullptr, &logical);
        const int width = logical.width + 16;
        const int height = logical.height + 16;
        // Widening first keeps the product out of int: a logical size of 500 x 56 gives 516 x 72
        // pixels and 148608 bytes.
        const size_t bytes = size_t(width) * 4 * size_t(height);
        auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
        // Cairo blends onto what is already there, so the memory must start as transparent black.
        std::memset(pixels, 0, bytes);
        // The surface only borrows the pixels, so they are freed after it is destroyed.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32,
                                                                       width, height, width * 4);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        // Of the 16 spare rows, 6 lie above the text and 10 below.
        cairo_move_to(cr, 0, 6);
        pango_cairo_show_layout(cr, layout_);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }

private:
    // Declaration order matters: each initializer uses the member before it, and all three exist
    // before the constructor body runs.
    PangoFontMap* fontMap_ = pango_cairo_font_map_new();
    PangoContext* context_ = pango_font_map_create_context(fontMap_);
    PangoLayout* layout_ = pango_layout_new(context_);
};

} // namespace marquill_bench
