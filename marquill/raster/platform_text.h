// The platform text services on Linux, private to the rasterisers: owners for the Pango, Cairo,
// GLib and fontconfig handles, font resolution through fontconfig, real bold and italic faces,
// and the one conversion from drawing to cairo coordinates. The per-thread font map and context
// are the text engine's (text_engine.h). Nothing outside marquill/raster/ includes this file.
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include "owned.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace TavrinBased {

// ---- Owners: every handle lives in a std::unique_ptr whose deleter is its release function.

using ZelkorBased::Owned;

template <typename T>
using GObjectPtr = Owned<T, g_object_unref>;

inline void FreeHeapBlock(void* block) { std::free(block); }

using HeapBlockPtr = Owned<unsigned char, FreeHeapBlock>;
using CairoContextPtr = Owned<cairo_t, cairo_destroy>;
using CairoSurfacePtr = Owned<cairo_surface_t, cairo_surface_destroy>;
using CairoFontOptionsPtr = Owned<cairo_font_options_t, cairo_font_options_destroy>;
using GCharPtr = Owned<gchar, g_free>;
using PangoContextPtr = GObjectPtr<PangoContext>;
using PangoLayoutPtr = GObjectPtr<PangoLayout>;
using FontDescriptionPtr = Owned<PangoFontDescription, pango_font_description_free>;
using AttrListPtr = Owned<PangoAttrList, pango_attr_list_unref>;
using FontMetricsPtr = Owned<PangoFontMetrics, pango_font_metrics_unref>;
using FcPatternPtr = Owned<FcPattern, FcPatternDestroy>;
using FcFontSetPtr = Owned<FcFontSet, FcFontSetDestroy>;
using FcObjectSetPtr = Owned<FcObjectSet, FcObjectSetDestroy>;

// ---- Coordinates.

// A point in cairo's device space: origin at the top-left corner, y growing downward.
struct DevicePoint {
    double x;
    double y;
};

// The device point of the drawing point (x, y), whose origin is the bottom-left corner of the
// bitmap behind `context` with y growing upward (the rasteriser's drawing coordinates).
// Every rasteriser converts through it.
DevicePoint DeviceFromDrawing(cairo_t* context, double x, double y);

// ---- Fonts.

// The size-less description of the font that `faceName` (UTF-8) names, resolved as the
// platform does: a face whose PostScript name, then full name, is `faceName` gives that face's
// family, weight, slant and width; any other name is taken as a family, which fontconfig
// resolves to the family or to its configured substitute, so every name draws. An empty name
// gives the default family, "sans-serif". Never null.
FontDescriptionPtr ResolveFontFace(const std::string& faceName);

// A copy of `font` with the bold trait set when `bold` is non-zero and cleared otherwise, and
// the italic trait likewise (size unchanged), or null when no real face of the family has those
// traits. Nothing is synthesised: a null result means "draw with the plain font".
FontDescriptionPtr CreateStyleFont(const PangoFontDescription& font, unsigned char bold,
                                   unsigned char italic);

// The size-less font for `faceName` with the bold and italic traits where a real face has
// them (CreateStyleFont) and as resolved otherwise; only when bold or italic is asked for is
// the style looked at. Never null.
FontDescriptionPtr ResolveTextFont(const std::string& faceName, bool bold, bool italic);

// The size-less description of the face whose full name is exactly `fullName`, byte for byte
// (fontconfig's own comparison ignores case and blanks, so "dejavu sans" would find "DejaVu
// Sans"); else that of the face whose full name is exactly `fallbackFullName`; else
// `fallbackFullName` taken as a family, which fontconfig resolves to the family or to its
// configured substitute, as fontconfig always answers with some face. Never null.
FontDescriptionPtr ResolveFullNameFont(const std::string& fullName,
                                       const std::string& fallbackFullName);

} // namespace TavrinBased
