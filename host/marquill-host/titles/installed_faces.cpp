#include "titles/installed_faces.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <vector>

namespace marquill_host {
namespace {

template <auto Release>
struct Releaser {
    template <typename T>
    void operator()(T* handle) const noexcept
    {
        Release(handle);
    }
};
using PatternPtr = std::unique_ptr<FcPattern, Releaser<FcPatternDestroy>>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, Releaser<FcObjectSetDestroy>>;
using FontSetPtr = std::unique_ptr<FcFontSet, Releaser<FcFontSetDestroy>>;

const FcChar8* Utf8(const std::string& text)
{
    return reinterpret_cast<const FcChar8*>(text.c_str());
}

// `name` without blanks and in lower case, as fontconfig compares names.
std::string Folded(std::string_view name)
{
    std::string folded;
    for (const char c : name) {
        if (c != ' ')
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

// The families of a face attribute, each trimmed of blanks: "Foo, DejaVu Sans" is two.
std::vector<std::string> FamiliesOf(std::string_view list)
{
    std::vector<std::string> families;
    while (!list.empty()) {
        const size_t comma = std::min(list.find(','), list.size());
        std::string_view family = list.substr(0, comma);
        const size_t first = family.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            family = family.substr(first, family.find_last_not_of(" \t") - first + 1);
            families.emplace_back(family);
        }
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    return families;
}

// The names fontconfig's configuration maps to its chosen fonts rather than to a family.
bool IsGeneric(const std::string& family)
{
    static constexpr std::string_view kGeneric[] = {"sans-serif", "sans",      "serif",
                                                    "monospace",  "mono",      "cursive",
                                                    "fantasy",    "system-ui", "emoji"};
    const std::string folded = Folded(family);
    return std::find(std::begin(kGeneric), std::end(kGeneric), folded) != std::end(kGeneric);
}

// Whether an installed face has `name` as its `object` (FC_POSTSCRIPT_NAME, FC_FULLNAME).
bool SomeFaceIsNamed(const char* object, const std::string& name)
{
    const PatternPtr query(FcPatternCreate());
    const ObjectSetPtr properties(FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr)));
    if (!query || !properties || !FcPatternAddString(query.get(), object, Utf8(name)))
        return false;
    const FontSetPtr faces(FcFontList(nullptr, query.get(), properties.get()));
    return faces && faces->nfont > 0;
}

// The families (one per language the font names it in) of the face fontconfig puts first for
// `families` in the regular weight and upright, with the configuration's substitutions, as the
// module sorts the fonts for a title.
std::vector<std::string> FamiliesDrawnFor(const std::vector<std::string>& families)
{
    const PatternPtr query(FcPatternCreate());
    if (!query)
        return {};
    for (const std::string& family : families)
        FcPatternAddString(query.get(), FC_FAMILY, Utf8(family));
    FcPatternAddInteger(query.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(query.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(query.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    if (!FcConfigSubstitute(nullptr, query.get(), FcMatchPattern))
        return {};
    FcDefaultSubstitute(query.get());
    FcResult result = FcResultNoMatch;
    const FontSetPtr sorted(FcFontSort(nullptr, query.get(), FcTrue, nullptr, &result));
    std::vector<std::string> drawn;
    if (!sorted || sorted->nfont == 0)
        return drawn;
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(sorted->fonts[0], FC_FAMILY, n, &family) == FcResultMatch;
         ++n)
        drawn.emplace_back(reinterpret_cast<const char*>(family));
    return drawn;
}

} // namespace

std::optional<std::string> FaceDrawnInstead(const std::string& face)
{
    const std::vector<std::string> asked = FamiliesOf(face);
    if (asked.empty() || std::any_of(asked.begin(), asked.end(), IsGeneric))
        return std::nullopt;
    if (!FcInit())
        return std::nullopt;
    // The module takes a PostScript or full name before a family (its ResolveFontFace).
    for (const char* object : {FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
        if (SomeFaceIsNamed(object, face))
            return std::nullopt;
    }
    const std::vector<std::string> drawn = FamiliesDrawnFor(asked);
    if (drawn.empty())
        return std::nullopt;
    for (const std::string& family : drawn) {
        for (const std::string& wanted : asked) {
            if (Folded(family) == Folded(wanted))
                return std::nullopt;
        }
    }
    return drawn.front();
}

} // namespace marquill_host
