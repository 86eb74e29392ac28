// The reference the rasterisers are compared with: the same line laid out by bare Pango and
// drawn by cairo, with the font options the rasterisers match (grey anti-aliasing, slight
// hinting, metrics not hinted, positions not rounded). Two ways of drawing it:
//  - Whole: pango_cairo_show_layout_line, as a program would draw it.
//  - GlyphByGlyph: each glyph shown alone at the position Pango laid it out at, and the
//    underline as Pango's renderer places it. cairo 1.16 clips an edge row or column
//    of a glyph's image when it shows several glyphs at once and the hinted image passes the
//    glyph's unhinted extents (the dot of a "j" after another letter); shown alone, each glyph
//    keeps its whole image.
#pragma once

#include "bitmap_context.h"
#include "bitmap_picture.h"
#include "text_style.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace marquill_test {

struct ReferenceStyle {
    std::string family = "DejaVu Sans";
    unsigned size = 48;
    unsigned flags = 0; // TavrinBased::StyleFlag bits
};

enum class ReferenceDrawing { Whole, GlyphByGlyph };

// The line of `text` in `style`, drawn opaque black with its pen `room` pixels from the left
// and its baseline `room` pixels below the top of its logical box, in a picture with `room`
// pixels to spare on every side.
inline Picture DrawReference(const std::string& text, const ReferenceStyle& style,
                             ReferenceDrawing drawing, unsigned room)
{
    PangoFontMap* fontMap = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, style.family.c_str());
    pango_font_description_set_absolute_size(font, style.size * double{PANGO_SCALE});
    if ((style.flags & TavrinBased::StyleBold) != 0)
        pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    if ((style.flags & TavrinBased::StyleItalic) != 0)
        pango_font_description_set_style(font, PANGO_STYLE_ITALIC);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    const bool underline = (style.flags & TavrinBased::StyleUnderline) != 0;
    if (underline && drawing == ReferenceDrawing::Whole) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    PangoRectangle ink{};
    PangoRectangle logical{};
    pango_layout_line_get_extents(line, &ink, &logical);
    const double penX = room;
    // A whole-pixel baseline, as the rasterisers' own, so that bars land on the same phase.
    const double penY = room + std::ceil(static_cast<double>(-logical.y) / PANGO_SCALE);
    Picture picture;
    picture.width = static_cast<unsigned>(logical.width / PANGO_SCALE) + 2 * room;
    picture.height = static_cast<unsigned>(logical.height / PANGO_SCALE) + 2 * room + 1;
    const TavrinBased::OwnedBitmapContext bitmap(
        TavrinBased::CreateARGBBitmapContext(picture.width, picture.height));
    if (bitmap) {
        cairo_t* cr = bitmap.get();
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        if (drawing == ReferenceDrawing::Whole) {
            cairo_move_to(cr, penX, penY);
            pango_cairo_show_layout_line(cr, line);
        } else {
            int x = 0;
            PangoFont* first = nullptr;
            for (GSList* run = line->runs; run != nullptr; run = run->next) {
                const auto* item = static_cast<const PangoGlyphItem*>(run->data);
                PangoFont* runFont = item->item->analysis.font;
                first = first != nullptr ? first : runFont;
                cairo_set_scaled_font(cr,
                                      pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(runFont)));
                for (int i = 0; i < item->glyphs->num_glyphs; ++i) {
                    const PangoGlyphInfo& info = item->glyphs->glyphs[i];
                    if ((info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0 &&
                        info.glyph != PANGO_GLYPH_EMPTY) {
                        cairo_glyph_t glyph{
                            info.glyph,
                            penX + static_cast<double>(x + info.geometry.x_offset) / PANGO_SCALE,
                            penY + static_cast<double>(info.geometry.y_offset) / PANGO_SCALE};
                        cairo_show_glyphs(cr, &glyph, 1);
                    }
                    x += info.geometry.width;
                }
            }
            // The underline as Pango's renderer draws it: from the pen or the ink's left, whichever
            // is further left, as long as the ink or the advance, whichever is longer, its top
            // edge at the font's underline position.
            if (underline && first != nullptr) {
                PangoFontMetrics* metrics = pango_font_get_metrics(first, nullptr);
                const int thickness = pango_font_metrics_get_underline_thickness(metrics);
                const double top =
                    penY - pango_font_metrics_get_underline_position(metrics) / double{PANGO_SCALE};
                cairo_rectangle(cr, penX + std::min(ink.x, logical.x) / double{PANGO_SCALE}, top,
                                std::max(ink.width, logical.width) / double{PANGO_SCALE},
                                thickness / double{PANGO_SCALE});
                cairo_fill(cr);
                pango_font_metrics_unref(metrics);
            }
        }
        picture.made = true;
        const auto* data =
            static_cast<const uint8_t*>(TavrinBased::BitmapContextGetData(bitmap.get()));
        picture.bytes.assign(data, data + size_t{picture.width} * picture.height * 4);
    }
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(fontMap);
    return picture;
}

} // namespace marquill_test
