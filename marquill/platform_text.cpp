#include "platform_text.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

namespace TavrinBased {

namespace {

constexpr const char* kDefaultFamily = "sans-serif";
// Cached font resolutions per thread; the cache starts afresh when it reaches this many.
constexpr size_t kMaxCachedFonts = 64;
// What counts as bold: a weight of semibold or heavier.
constexpr int kBoldWeight = FC_WEIGHT_DEMIBOLD;

// ---- fontconfig <-> Pango style values.

struct WidthStretch {
    int width;
    PangoStretch stretch;
};

constexpr std::array<WidthStretch, 9> kWidths{{
    {FC_WIDTH_ULTRACONDENSED, PANGO_STRETCH_ULTRA_CONDENSED},
    {FC_WIDTH_EXTRACONDENSED, PANGO_STRETCH_EXTRA_CONDENSED},
    {FC_WIDTH_CONDENSED, PANGO_STRETCH_CONDENSED},
    {FC_WIDTH_SEMICONDENSED, PANGO_STRETCH_SEMI_CONDENSED},
    {FC_WIDTH_NORMAL, PANGO_STRETCH_NORMAL},
    {FC_WIDTH_SEMIEXPANDED, PANGO_STRETCH_SEMI_EXPANDED},
    {FC_WIDTH_EXPANDED, PANGO_STRETCH_EXPANDED},
    {FC_WIDTH_EXTRAEXPANDED, PANGO_STRETCH_EXTRA_EXPANDED},
    {FC_WIDTH_ULTRAEXPANDED, PANGO_STRETCH_ULTRA_EXPANDED},
}};

// The named stretch nearest to a fontconfig width.
PangoStretch StretchOfWidth(int width)
{
    const WidthStretch* nearest = &kWidths[0];
    for (const WidthStretch& entry : kWidths) {
        if (std::abs(entry.width - width) < std::abs(nearest->width - width))
            nearest = &entry;
    }
    return nearest->stretch;
}

int WidthOfStretch(PangoStretch stretch)
{
    for (const WidthStretch& entry : kWidths) {
        if (entry.stretch == stretch)
            return entry.width;
    }
    return FC_WIDTH_NORMAL;
}

PangoStyle StyleOfSlant(int slant)
{
    if (slant >= FC_SLANT_OBLIQUE)
        return PANGO_STYLE_OBLIQUE;
    return slant >= FC_SLANT_ITALIC ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL;
}

int SlantOfStyle(PangoStyle style)
{
    switch (style) {
    case PANGO_STYLE_ITALIC:
        return FC_SLANT_ITALIC;
    case PANGO_STYLE_OBLIQUE:
        return FC_SLANT_OBLIQUE;
    default:
        return FC_SLANT_ROMAN;
    }
}

int IntegerOf(const FcPattern* face, const char* object, int fallback)
{
    int value = fallback;
    return FcPatternGetInteger(face, object, 0, &value) == FcResultMatch ? value : fallback;
}

// ---- Font resolution.

// The first installed face whose `object` (a name property) equals `name`, as fontconfig
// compares names (ignoring case and blanks); null when none has it.
FcPatternPtr FindFaceNamed(const char* object, const std::string& name)
{
    FcPatternPtr query(FcPatternCreate());
    FcObjectSetPtr properties(
        FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, static_cast<char*>(nullptr)));
    if (!query || !properties ||
        !FcPatternAddString(query.get(), object, reinterpret_cast<const FcChar8*>(name.c_str())))
        return nullptr;
    FcFontSetPtr faces(FcFontList(nullptr, query.get(), properties.get()));
    if (!faces || faces->nfont == 0)
        return nullptr;
    return FcPatternPtr(FcPatternDuplicate(faces->fonts[0]));
}

// The description that selects `face`: its (first) family, weight, slant and width.
FontDescriptionPtr DescribeFace(const FcPattern* face)
{
    FcChar8* family = nullptr;
    if (FcPatternGetString(face, FC_FAMILY, 0, &family) != FcResultMatch)
        return nullptr;
    FontDescriptionPtr font(pango_font_description_new());
    pango_font_description_set_family(font.get(), reinterpret_cast<const char*>(family));
    const int weight = FcWeightToOpenType(IntegerOf(face, FC_WEIGHT, FC_WEIGHT_REGULAR));
    pango_font_description_set_weight(font.get(),
                                      static_cast<PangoWeight>(weight > 0 ? weight : 400));
    pango_font_description_set_style(font.get(),
                                     StyleOfSlant(IntegerOf(face, FC_SLANT, FC_SLANT_ROMAN)));
    pango_font_description_set_stretch(font.get(),
                                       StretchOfWidth(IntegerOf(face, FC_WIDTH, FC_WIDTH_NORMAL)));
    return font;
}

FontDescriptionPtr DescribeFamily(const char* family)
{
    FontDescriptionPtr font(pango_font_description_new());
    pango_font_description_set_family(font.get(), family);
    return font;
}

// ---- Real styled faces.

// A fontconfig query for what `font` asks: its families, weight, slant and width, with the
// configured substitutions and defaults applied as Pango applies them.
FcPatternPtr QueryOf(const PangoFontDescription& font)
{
    FcPatternPtr query(FcPatternCreate());
    if (!query)
        return nullptr;
    const char* families = pango_font_description_get_family(&font);
    std::string_view rest(families != nullptr ? families : kDefaultFamily);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string family(rest.substr(0, comma));
        if (!family.empty())
            FcPatternAddString(query.get(), FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(family.c_str()));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    FcPatternAddInteger(query.get(), FC_WEIGHT,
                        FcWeightFromOpenType(pango_font_description_get_weight(&font)));
    FcPatternAddInteger(query.get(), FC_SLANT,
                        SlantOfStyle(pango_font_description_get_style(&font)));
    FcPatternAddInteger(query.get(), FC_WIDTH,
                        WidthOfStretch(pango_font_description_get_stretch(&font)));
    if (!FcConfigSubstitute(nullptr, query.get(), FcMatchPattern))
        return nullptr;
    FcDefaultSubstitute(query.get());
    return query;
}

// Whether the face fontconfig picks first for `font` really is bold (or not) and italic (or
// not). The sorted list holds the faces as installed; FcFontMatch would instead report what the
// configuration's synthetic-style rules make of a face (a regular face "emboldened").
bool HasRealFace(const PangoFontDescription& font, bool bold, bool italic)
{
    FcPatternPtr query = QueryOf(font);
    if (!query)
        return false;
    FcResult result = FcResultNoMatch;
    FcFontSetPtr sorted(FcFontSort(nullptr, query.get(), FcTrue, nullptr, &result));
    if (!sorted || sorted->nfont == 0)
        return false;
    const FcPattern* best = sorted->fonts[0];
    const bool isBold = IntegerOf(best, FC_WEIGHT, FC_WEIGHT_REGULAR) >= kBoldWeight;
    const bool isItalic = IntegerOf(best, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
    return isBold == bold && isItalic == italic;
}

FontDescriptionPtr ResolveTextFont(const std::string& faceName, bool bold, bool italic)
{
    FontDescriptionPtr plain = ResolveFontFace(faceName);
    if (!bold && !italic)
        return plain;
    FontDescriptionPtr styled = CreateStyleFont(*plain, bold, italic);
    return styled ? std::move(styled) : std::move(plain);
}

// ---- Per-thread state.

CairoFontOptionsPtr TextFontOptions()
{
    CairoFontOptionsPtr options(cairo_font_options_create());
    // Grey coverage: a transparent bitmap has no background for sub-pixel colour fringes.
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    // Outlines snap gently to the pixel grid vertically (Debian's default); advances stay the
    // fonts' own, fractional ones.
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    return options;
}

// What one thread keeps between calls. The font map is the thread's own rather than the
// thread's default PangoCairo one: Pango's font maps are not thread-safe, a per-thread one keeps
// calls on several threads apart as the default would, and being ours it goes, with every font
// and pattern it caches, when the thread ends, instead of living on in the host's default.
struct ThreadText {
    GObjectPtr<PangoFontMap> fontMap{pango_cairo_font_map_new()};
    PangoContextPtr context{pango_font_map_create_context(fontMap.get())};
    std::unordered_map<std::string, FontDescriptionPtr> fonts;

    ThreadText()
    {
        CairoFontOptionsPtr options = TextFontOptions();
        pango_cairo_context_set_font_options(context.get(), options.get());
        pango_context_set_round_glyph_positions(context.get(), FALSE);
    }
};

ThreadText& CurrentThreadText()
{
    thread_local ThreadText state;
    return state;
}

} // namespace

FontDescriptionPtr ResolveFontFace(const std::string& faceName)
{
    if (faceName.empty())
        return DescribeFamily(kDefaultFamily);
    for (const char* object : {FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
        if (FcPatternPtr face = FindFaceNamed(object, faceName)) {
            if (FontDescriptionPtr font = DescribeFace(face.get()))
                return font;
        }
    }
    // A family name, or a name no face has: fontconfig picks the family or its substitute.
    return DescribeFamily(faceName.c_str());
}

FontDescriptionPtr CreateStyleFont(const PangoFontDescription& font, unsigned char bold,
                                   unsigned char italic)
{
    FontDescriptionPtr styled(pango_font_description_copy(&font));
    // Setting a trait keeps a weight or slant that already has it (black stays black, oblique
    // stays oblique); clearing it goes to the regular weight or the upright style.
    const PangoWeight weight = pango_font_description_get_weight(&font);
    const bool wasBold = weight >= FcWeightToOpenType(kBoldWeight);
    if (bold != 0)
        pango_font_description_set_weight(styled.get(), wasBold ? weight : PANGO_WEIGHT_BOLD);
    else if (wasBold)
        pango_font_description_set_weight(styled.get(), PANGO_WEIGHT_NORMAL);
    const PangoStyle style = pango_font_description_get_style(&font);
    if (italic != 0)
        pango_font_description_set_style(styled.get(),
                                         style != PANGO_STYLE_NORMAL ? style : PANGO_STYLE_ITALIC);
    else
        pango_font_description_set_style(styled.get(), PANGO_STYLE_NORMAL);
    if (!HasRealFace(*styled, bold != 0, italic != 0))
        return nullptr;
    return styled;
}

FontDescriptionPtr CreateTextFont(const std::string& faceName, unsigned pixelSize, bool bold,
                                  bool italic)
{
    ThreadText& state = CurrentThreadText();
    std::string key = faceName;
    key.push_back('\0');
    key.push_back(static_cast<char>('0' + (bold ? 2 : 0) + (italic ? 1 : 0)));
    auto cached = state.fonts.find(key);
    if (cached == state.fonts.end()) {
        if (state.fonts.size() >= kMaxCachedFonts)
            state.fonts.clear();
        cached = state.fonts.emplace(std::move(key), ResolveTextFont(faceName, bold, italic)).first;
    }
    FontDescriptionPtr font(pango_font_description_copy(cached->second.get()));
    // The absolute size is in device units, the bitmap's pixels: the font's em size.
    pango_font_description_set_absolute_size(font.get(),
                                              static_cast<double>(pixelSize) * PANGO_SCALE);
    return font;
}

PangoContext* ThreadPangoContext()
{
    return CurrentThreadText().context.get();
}

} // namespace TavrinBased
