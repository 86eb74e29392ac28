#include "font_choice.h"

#include <mutex>
#include <string_view>

namespace TavrinBased {

namespace {

constexpr const char* kDefaultFamily = "sans-serif";
// What counts as bold: a weight of semibold or heavier.
constexpr int kBoldWeight = FC_WEIGHT_DEMIBOLD;

const FcChar8* Utf8(const std::string& text)
{
    return reinterpret_cast<const FcChar8*>(text.c_str());
}

int IntegerOf(const FcPattern* face, const char* object, int fallback)
{
    int value = fallback;
    return FcPatternGetInteger(face, object, 0, &value) == FcResultMatch ? value : fallback;
}

bool BoolOf(const FcPattern* face, const char* object, bool fallback)
{
    FcBool value = fallback ? FcTrue : FcFalse;
    return FcPatternGetBool(face, object, 0, &value) == FcResultMatch ? value != FcFalse : fallback;
}

// The configuration is loaded once, before the first query of any thread.
void LoadConfiguration()
{
    static std::once_flag loaded;
    std::call_once(loaded, [] { FcInit(); });
}

// ---- Resolution.

// The first installed face whose `object` (a name property) equals `name`, as fontconfig
// compares names (ignoring case and blanks); null when none has it.
FcPatternPtr FindFaceNamed(const char* object, const std::string& name)
{
    FcPatternPtr query(FcPatternCreate());
    FcObjectSetPtr properties(
        FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, static_cast<char*>(nullptr)));
    if (!query || !properties || !FcPatternAddString(query.get(), object, Utf8(name)))
        return nullptr;
    FcFontSetPtr faces(FcFontList(nullptr, query.get(), properties.get()));
    if (!faces || faces->nfont == 0)
        return nullptr;
    return FcPatternPtr(FcPatternDuplicate(faces->fonts[0]));
}

// The request that selects `face`: its (first) family, weight, slant and width.
std::unique_ptr<FaceRequest> DescribeFace(const FcPattern* face)
{
    FcChar8* family = nullptr;
    if (FcPatternGetString(face, FC_FAMILY, 0, &family) != FcResultMatch)
        return nullptr;
    auto request = std::make_unique<FaceRequest>();
    request->families = reinterpret_cast<const char*>(family);
    request->weight = IntegerOf(face, FC_WEIGHT, FC_WEIGHT_REGULAR);
    request->slant = IntegerOf(face, FC_SLANT, FC_SLANT_ROMAN);
    request->width = IntegerOf(face, FC_WIDTH, FC_WIDTH_NORMAL);
    return request;
}

// The installed face whose full name is exactly `fullName`; null when none has it. fontconfig
// lists the faces whose name matches as it compares names; each listed full name (a face may
// have one per language) is then compared byte for byte.
std::unique_ptr<FaceRequest> DescribeFaceWithExactFullName(const std::string& fullName)
{
    FcPatternPtr query(FcPatternCreate());
    FcObjectSetPtr properties(FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                               FC_FULLNAME, static_cast<char*>(nullptr)));
    if (fullName.empty() || !query || !properties ||
        !FcPatternAddString(query.get(), FC_FULLNAME, Utf8(fullName)))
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

FaceRequest Family(std::string family)
{
    FaceRequest request;
    request.families = std::move(family);
    return request;
}

// A fontconfig query for `face`: its families, weight, slant and width, with the configured
// substitutions and defaults applied. With a `pixelSize`, the size too, and the rendering
// defaults of the engine (grey anti-aliasing, light hinting) where the configuration sets none.
FcPatternPtr QueryOf(const FaceRequest& face, unsigned pixelSize = 0)
{
    FcPatternPtr query(FcPatternCreate());
    if (!query)
        return nullptr;
    std::string_view rest(face.families.empty() ? std::string_view(kDefaultFamily)
                                                : std::string_view(face.families));
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string family(rest.substr(0, comma));
        if (!family.empty())
            FcPatternAddString(query.get(), FC_FAMILY, Utf8(family));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    FcPatternAddInteger(query.get(), FC_WEIGHT, face.weight);
    FcPatternAddInteger(query.get(), FC_SLANT, face.slant);
    FcPatternAddInteger(query.get(), FC_WIDTH, face.width);
    if (pixelSize != 0) {
        FcPatternAddDouble(query.get(), FC_PIXEL_SIZE, pixelSize);
        FcPatternAddBool(query.get(), FC_ANTIALIAS, FcTrue);
        FcPatternAddBool(query.get(), FC_HINTING, FcTrue);
        FcPatternAddInteger(query.get(), FC_HINT_STYLE, FC_HINT_SLIGHT);
    }
    if (!FcConfigSubstitute(nullptr, query.get(), FcMatchPattern))
        return nullptr;
    FcDefaultSubstitute(query.get());
    return query;
}

// Whether the face fontconfig picks first for `face` really is bold (or not) and italic (or
// not). The sorted list holds the faces as installed; FcFontMatch would instead report what the
// configuration's synthetic-style rules make of a face (a regular face "emboldened").
bool HasRealFace(const FaceRequest& face, bool bold, bool italic)
{
    FcPatternPtr query = QueryOf(face);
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

std::string FaceRequest::Key() const
{
    std::string key = families;
    key.push_back('\0');
    key += std::to_string(weight) + '/' + std::to_string(slant) + '/' + std::to_string(width);
    return key;
}

FaceRequest ResolveFontFace(const std::string& faceName)
{
    LoadConfiguration();
    if (faceName.empty())
        return Family(kDefaultFamily);
    for (const char* object : {FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
        if (FcPatternPtr face = FindFaceNamed(object, faceName)) {
            if (std::unique_ptr<FaceRequest> request = DescribeFace(face.get()))
                return *request;
        }
    }
    // A family name, or a name no face has: fontconfig picks the family or its substitute.
    return Family(faceName);
}

std::unique_ptr<FaceRequest> CreateStyleFont(const FaceRequest& face, unsigned char bold,
                                             unsigned char italic)
{
    LoadConfiguration();
    auto styled = std::make_unique<FaceRequest>(face);
    // Setting a trait keeps a weight or slant that already has it (black stays black, oblique
    // stays oblique); clearing it goes to the regular weight or the upright style.
    const bool wasBold = face.weight >= kBoldWeight;
    if (bold != 0)
        styled->weight = wasBold ? face.weight : FC_WEIGHT_BOLD;
    else if (wasBold)
        styled->weight = FC_WEIGHT_REGULAR;
    if (italic != 0)
        styled->slant = face.slant != FC_SLANT_ROMAN ? face.slant : FC_SLANT_ITALIC;
    else
        styled->slant = FC_SLANT_ROMAN;
    if (!HasRealFace(*styled, bold != 0, italic != 0))
        return nullptr;
    return styled;
}

FaceRequest ResolveTextFace(const std::string& faceName, bool bold, bool italic)
{
    FaceRequest plain = ResolveFontFace(faceName);
    if (!bold && !italic)
        return plain;
    const std::unique_ptr<FaceRequest> styled = CreateStyleFont(plain, bold, italic);
    return styled ? *styled : plain;
}

FaceRequest ResolveFullNameFace(const std::string& fullName, const std::string& fallbackFullName)
{
    LoadConfiguration();
    for (const std::string* name : {&fullName, &fallbackFullName}) {
        if (std::unique_ptr<FaceRequest> face = DescribeFaceWithExactFullName(*name))
            return *face;
    }
    return Family(fallbackFullName);
}

FontList::FontList(const FaceRequest& face)
{
    LoadConfiguration();
    query_ = QueryOf(face);
    if (!query_)
        return;
    FcResult result = FcResultNoMatch;
    sorted_.reset(FcFontSort(nullptr, query_.get(), FcTrue, nullptr, &result));
    for (int i = 0; sorted_ && i < sorted_->nfont; ++i) {
        FcPattern* font = sorted_->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
            continue;
        FontCandidate candidate;
        candidate.file = reinterpret_cast<const char*>(file);
        candidate.index = IntegerOf(font, FC_INDEX, 0);
        candidate.charset = charset;
        candidate.colour = BoolOf(font, FC_COLOR, false);
        candidate.pattern = font;
        fonts_.push_back(std::move(candidate));
    }
}

RenderSettings FontList::SettingsFor(size_t i, unsigned pixelSize) const
{
    RenderSettings settings;
    if (i >= fonts_.size())
        return settings;
    // The query again with the size and the engine's rendering defaults; the configuration's
    // rules for the font (FcFontRenderPrepare) then decide, as they do for every program.
    FaceRequest face;
    FcChar8* family = nullptr;
    if (FcPatternGetString(query_.get(), FC_FAMILY, 0, &family) == FcResultMatch)
        face.families = reinterpret_cast<const char*>(family);
    face.weight = IntegerOf(query_.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    face.slant = IntegerOf(query_.get(), FC_SLANT, FC_SLANT_ROMAN);
    face.width = IntegerOf(query_.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    const FcPatternPtr sized = QueryOf(face, pixelSize);
    if (!sized)
        return settings;
    const FcPatternPtr prepared(FcFontRenderPrepare(nullptr, sized.get(), fonts_[i].pattern));
    if (!prepared)
        return settings;
    settings.antialias = BoolOf(prepared.get(), FC_ANTIALIAS, true);
    settings.hinting = BoolOf(prepared.get(), FC_HINTING, true) &&
                       IntegerOf(prepared.get(), FC_HINT_STYLE, FC_HINT_SLIGHT) != FC_HINT_NONE;
    settings.autohint = BoolOf(prepared.get(), FC_AUTOHINT, false);
    settings.embeddedBitmaps = BoolOf(prepared.get(), FC_EMBEDDED_BITMAP, true);
    return settings;
}

size_t FontList::Bytes() const
{
    // A sorted set refers to the configuration's own patterns; it and the candidates cost
    // their pointers and file names.
    size_t bytes = sizeof(*this) + fonts_.capacity() * sizeof(FontCandidate);
    for (const FontCandidate& font : fonts_)
        bytes += font.file.capacity() + 2 * sizeof(void*);
    return bytes;
}

} // namespace TavrinBased
