#include "platform_text.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace TavrinBased {

namespace {

constexpr const char* kDefaultFamily = "sans-serif";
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

// The description of the installed face whose full name is exactly `fullName`; null when none
// has it. fontconfig lists the faces whose name matches as it compares names; each listed full
// name (a face may have one per language) is then compared byte for byte.
FontDescriptionPtr DescribeFaceWithExactFullName(const std::string& fullName)
{
    FcPatternPtr query(FcPatternCreate());
    FcObjectSetPtr properties(FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                               FC_FULLNAME, static_cast<char*>(nullptr)));
    if (fullName.empty() || !query || !properties ||
        !FcPatternAddString(query.get(), FC_FULLNAME,
                            reinterpret_cast<const FcChar8*>(fullName.c_str())))
        return nullptr;
    FcFontSetPtr faces(FcFontList(nullptr, query.get(), properties.get()));
    for (int i = 0; faces && i < faces->nfont; ++i) {
        FcChar8* name = nullptr;
        for (int n = 0; FcPatternGetString(faces->fonts[i], FC_FULLNAME, n, &name) == FcResultMatch;
             ++n) {
            if (std::string_view(reinterpret_cast<const char*>(name)) == fullName)
                return DescribeFace(faces->fonts[i]);
        }
    }
    return nullptr;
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

FontDescriptionPtr ResolveFullNameFont(const std::string& fullName,
                                       const std::string& fallbackFullName)
{
    for (const std::string* name : {&fullName, &fallbackFullName}) {
        if (FontDescriptionPtr font = DescribeFaceWithExactFullName(*name))
            return font;
    }
    return DescribeFamily(fallbackFullName.c_str());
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

FontDescriptionPtr ResolveTextFont(const std::string& faceName, bool bold, bool italic)
{
    FontDescriptionPtr plain = ResolveFontFace(faceName);
    if (!bold && !italic)
        return plain;
    FontDescriptionPtr styled = CreateStyleFont(*plain, bold, italic);
    return styled ? std::move(styled) : std::move(plain);
}

// Drawing coordinates have their origin at the bottom-left corner with y upward; cairo's device
// space has it at the top-left with y downward. Over a bitmap of height h the drawing point
// (x, y) is the device point (x, h - y); pixel row k from the bottom spans y in [k, k + 1] and
// is device row h - 1 - k.
DevicePoint DeviceFromDrawing(cairo_t* context, double x, double y)
{
    const double height = cairo_image_surface_get_height(cairo_get_target(context));
    return DevicePoint{x, height - y};
}

} // namespace TavrinBased
