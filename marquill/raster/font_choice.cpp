#include "font_choice.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string_view>
#include <unordered_map>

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

// ---- Fallback lists.

// The request as fontconfig completed `query` (QueryOf): its first family, and its traits as
// the configuration's rules left them.
FaceRequest CompletedRequest(const FcPattern* query)
{
    FaceRequest face;
    FcChar8* family = nullptr;
    if (FcPatternGetString(query, FC_FAMILY, 0, &family) == FcResultMatch)
        face.families = reinterpret_cast<const char*>(family);
    face.weight = IntegerOf(query, FC_WEIGHT, FC_WEIGHT_REGULAR);
    face.slant = IntegerOf(query, FC_SLANT, FC_SLANT_ROMAN);
    face.width = IntegerOf(query, FC_WIDTH, FC_WIDTH_NORMAL);
    return face;
}

// Font `position` of `config`'s fonts, the system's then the application's; null past them
// and for a negative position.
FcPattern* FontAt(FcConfig* config, int position)
{
    if (position < 0)
        return nullptr;
    for (FcSetName set : {FcSetSystem, FcSetApplication}) {
        const FcFontSet* fonts = FcConfigGetFonts(config, set);
        const int count = fonts != nullptr ? fonts->nfont : 0;
        if (position < count)
            return fonts->fonts[position];
        position -= count;
    }
    return nullptr;
}

bool IsFont(const FcPattern* font, const std::string& file, int index)
{
    FcChar8* path = nullptr;
    return IntegerOf(font, FC_INDEX, 0) == index &&
           FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch &&
           file == reinterpret_cast<const char*>(path);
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

Coverage::Coverage(const FcCharSet* charset)
{
    static_assert(FC_CHARSET_MAP_SIZE == kWordsPerPage);
    if (charset == nullptr)
        return;
    FcChar32 bits[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    for (FcChar32 page = FcCharSetFirstPage(charset, bits, &next); page != FC_CHARSET_DONE;
         page = FcCharSetNextPage(charset, bits, &next)) {
        pages_.push_back(page >> 8);
        std::array<uint32_t, kWordsPerPage>& copy = bits_.emplace_back();
        std::copy(std::begin(bits), std::end(bits), copy.begin());
    }
    pages_.shrink_to_fit();
    bits_.shrink_to_fit();
}

bool Coverage::Has(char32_t character) const
{
    const uint32_t page = static_cast<uint32_t>(character) >> 8;
    const auto found = std::lower_bound(pages_.begin(), pages_.end(), page);
    if (found == pages_.end() || *found != page)
        return false;
    // Bit (c & 31) of word (c & 255) / 32 of the page, as fontconfig lays a page out.
    const uint32_t word =
        bits_[static_cast<size_t>(found - pages_.begin())][(character & 0xFF) >> 5];
    return (word >> (character & 0x1F) & 1) != 0;
}

size_t Coverage::Bytes() const
{
    return pages_.capacity() * sizeof(uint32_t) + bits_.capacity() * sizeof(bits_[0]);
}

FontList::FontList(const FaceRequest& face)
{
    LoadConfiguration();
    const FcConfigPtr config(FcConfigReference(nullptr));
    const FcPatternPtr query = QueryOf(face);
    if (!config || !query)
        return;
    completed_ = CompletedRequest(query.get());
    FcResult result = FcResultNoMatch;
    const FcFontSetPtr sorted(FcFontSort(config.get(), query.get(), FcTrue, nullptr, &result));
    std::unordered_map<const FcPattern*, size_t> listed; // font -> its place in the list
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        const FcPattern* font = sorted->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
            continue;
        FontCandidate candidate;
        candidate.file = reinterpret_cast<const char*>(file);
        candidate.index = IntegerOf(font, FC_INDEX, 0);
        candidate.colour = BoolOf(font, FC_COLOR, false);
        listed.emplace(font, fonts_.size());
        fonts_.push_back(std::move(candidate));
    }
    // The sorted list holds the configuration's own patterns; where each is among them, so
    // that it is found again at once.
    foundAt_.assign(fonts_.size(), -1);
    for (int position = 0; !listed.empty(); ++position) {
        const FcPattern* font = FontAt(config.get(), position);
        if (font == nullptr)
            break;
        if (const auto found = listed.find(font); found != listed.end()) {
            foundAt_[found->second] = position;
            listed.erase(found);
        }
    }
    coverage_.resize(fonts_.size());
}

bool FontList::Covers(size_t i, char32_t character)
{
    if (i >= fonts_.size())
        return false;
    if (!coverage_[i]) {
        const FcConfigPtr config(FcConfigReference(nullptr));
        FcPattern* font = config ? Find(config.get(), i) : nullptr;
        FcCharSet* charset = nullptr;
        if (font == nullptr || FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
            charset = nullptr;
        coverage_[i] = std::make_unique<Coverage>(charset);
    }
    return coverage_[i]->Has(character);
}

RenderSettings FontList::SettingsFor(size_t i, unsigned pixelSize)
{
    RenderSettings settings;
    if (i >= fonts_.size())
        return settings;
    // The query again with the size and the engine's rendering defaults; the configuration's
    // rules for the font (FcFontRenderPrepare) then decide, as they do for every program.
    const FcPatternPtr sized = QueryOf(completed_, pixelSize);
    const FcConfigPtr config(FcConfigReference(nullptr));
    FcPattern* font = sized && config ? Find(config.get(), i) : nullptr;
    if (font == nullptr)
        return settings;
    const FcPatternPtr prepared(FcFontRenderPrepare(config.get(), sized.get(), font));
    if (!prepared)
        return settings;
    settings.antialias = BoolOf(prepared.get(), FC_ANTIALIAS, true);
    settings.hinting = BoolOf(prepared.get(), FC_HINTING, true) &&
                       IntegerOf(prepared.get(), FC_HINT_STYLE, FC_HINT_SLIGHT) != FC_HINT_NONE;
    settings.autohint = BoolOf(prepared.get(), FC_AUTOHINT, false);
    settings.embeddedBitmaps = BoolOf(prepared.get(), FC_EMBEDDED_BITMAP, true);
    return settings;
}

FcPattern* FontList::Find(FcConfig* config, size_t i)
{
    const FontCandidate& wanted = fonts_[i];
    if (FcPattern* font = FontAt(config, foundAt_[i]);
        font != nullptr && IsFont(font, wanted.file, wanted.index))
        return font;
    // The configuration was loaded again since: the font is looked for by its file and face.
    for (int position = 0;; ++position) {
        FcPattern* font = FontAt(config, position);
        if (font == nullptr)
            return nullptr;
        if (IsFont(font, wanted.file, wanted.index)) {
            foundAt_[i] = position;
            return font;
        }
    }
}

size_t FontList::Bytes() const
{
    size_t bytes = sizeof(*this) + completed_.families.capacity() +
                   fonts_.capacity() * sizeof(FontCandidate) + foundAt_.capacity() * sizeof(int) +
                   coverage_.capacity() * sizeof(coverage_[0]);
    for (const FontCandidate& font : fonts_)
        bytes += font.file.capacity();
    for (const std::unique_ptr<Coverage>& coverage : coverage_)
        bytes += coverage ? sizeof(Coverage) + coverage->Bytes() : 0;
    return bytes;
}

} // namespace TavrinBased
