#include "text_engine.h"

#include <cmath>

namespace TavrinBased {

namespace {

// ---- The cache estimate. Measured on PangoCairo over FreeType with grey anti-aliasing: a face
// name keeps about 2.6 KB of font sets and patterns, a font (a face at one size) some 10 KB of
// Pango, cairo and FreeType state, and a glyph image about 2 bytes per pixel of its ink box.
// The figures below are rounded up, and glyphs are counted at 4 bytes a pixel so that colour
// glyphs (stored as 32-bit pixels) are covered too.
constexpr uint64_t kFamilyCost = 4 * 1024;
constexpr uint64_t kFamilyCostPerNameByte = 4;  // the name is copied into several patterns
constexpr uint64_t kFontCost = 16 * 1024;
constexpr uint64_t kGlyphCost = 256;
constexpr uint64_t kGlyphCostPerPixel = 4;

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

// The pixels of a glyph's ink box, one pixel of slack on each side for anti-aliasing.
uint64_t InkPixels(PangoFont* font, PangoGlyph glyph)
{
    PangoRectangle ink{};
    pango_font_get_glyph_extents(font, glyph, &ink, nullptr);
    const auto pixels = [](int units) {
        return static_cast<uint64_t>(std::ceil(std::abs(units) / double{PANGO_SCALE})) + 2;
    };
    return pixels(ink.width) * pixels(ink.height);
}

using CairoFontFacePtr = Owned<cairo_font_face_t, cairo_font_face_destroy>;

// The cairo face of the font `fontMap` gives for the default family; null when it gives none.
CairoFontFacePtr DefaultFontFace(PangoFontMap* fontMap, PangoContext* context)
{
    FontDescriptionPtr description(pango_font_description_new());
    pango_font_description_set_family(description.get(), "sans-serif");
    pango_font_description_set_absolute_size(description.get(), 12.0 * PANGO_SCALE);
    const GObjectPtr<PangoFont> font(
        pango_font_map_load_font(fontMap, context, description.get()));
    if (!font || !PANGO_IS_CAIRO_FONT(font.get()))
        return nullptr;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font.get()));
    if (scaled == nullptr)
        return nullptr;
    return CairoFontFacePtr(cairo_font_face_reference(cairo_scaled_font_get_font_face(scaled)));
}

// cairo keeps the last 256 scaled fonts that were released, glyph images and all, in one
// process-wide list in case they are asked for again, so the fonts of a dropped font map would
// keep their glyphs there. Releasing as many fonts that hold no glyphs (`face` at sizes between
// 1 and 1.25 pixels, which no text uses: font sizes are whole pixels) pushes them out; it takes
// about half a millisecond. Other threads' fonts in use are not touched, only released ones
// that they may have to make again.
void PushOutReleasedFonts(cairo_font_face_t* face)
{
    constexpr int kFontsCairoHolds = 256;
    const CairoFontOptionsPtr options(cairo_font_options_create());
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    for (int i = 1; i <= kFontsCairoHolds; ++i) {
        cairo_matrix_t size;
        const double em = 1.0 + i / 1024.0;
        cairo_matrix_init_scale(&size, em, em);
        cairo_scaled_font_destroy(cairo_scaled_font_create(face, &size, &identity, options.get()));
    }
}

} // namespace

TextEngine& TextEngine::ForThisThread()
{
    // The one engine of this thread: made here on first use, torn down by ~TextEngine when the
    // thread ends.
    thread_local TextEngine engine;
    return engine;
}

std::recursive_mutex& TextEngine::TurnLock()
{
    // Never destroyed: the engine of a thread that ends after the module's statics are gone
    // still takes it.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

TextEngineTurn::TextEngineTurn()
    : lock_(TextEngine::TurnLock()), engine_(TextEngine::ForThisThread())
{
}

TextEngine::TextEngine()
{
    // fontconfig's configuration is loaded here, before the first font map exists: a font map
    // loads it on a start-up thread of Pango's, which this engine's own lookups do not wait
    // for, so both would load it at once and one copy be thrown away.
    FcInit();
    MakeFontMap();
}

// The layout holds the context and the context the font map: they go in that order, so each
// goes while what it refers to is still there.
TextEngine::~TextEngine()
{
    // The thread is ending and holds no turn: letting the fonts go needs one.
    const std::lock_guard<std::recursive_mutex> turn(TurnLock());
    DropFontMap();
}

// The font map is the thread's own rather than the thread's default PangoCairo one: Pango's font
// maps are not thread-safe, a per-thread one keeps calls on several threads apart as the default
// would, and being ours it can be dropped, with every font and glyph it caches, when the caches
// pass their bound or the thread ends, instead of living on in the host's default.
void TextEngine::MakeFontMap()
{
    fontMap_.reset(pango_cairo_font_map_new());
    context_.reset(pango_font_map_create_context(fontMap_.get()));
    // Font options: grey anti-aliasing, slight outline hinting, metrics not hinted, glyph
    // positions not rounded, so advances are fractional.
    const CairoFontOptionsPtr options = TextFontOptions();
    pango_cairo_context_set_font_options(context_.get(), options.get());
    pango_context_set_round_glyph_positions(context_.get(), FALSE);

    lineLayout_.reset(pango_layout_new(context_.get()));
    pango_layout_set_single_paragraph_mode(lineLayout_.get(), TRUE);
    pango_layout_set_width(lineLayout_.get(), -1);
    ++generation_;
}

void TextEngine::DropFontMap()
{
    // Only a font map that has drawn has fonts to push out.
    const CairoFontFacePtr face =
        fontCount_ == 0 ? nullptr : DefaultFontFace(fontMap_.get(), context_.get());
    lineLayout_.reset();
    context_.reset();
    fontMap_.reset();
    if (face)
        PushOutReleasedFonts(face.get());
    estimate_ = 0;
    families_.clear();
    fontCount_ = 0;
    glyphs_.clear();
}

void TextEngine::KeepCachesBounded()
{
    if (estimate_ <= kCacheEstimateBudget)
        return;
    DropFontMap();
    MakeFontMap();
}

template <typename Resolve>
FontDescriptionPtr TextEngine::SizedResolution(std::string key, unsigned pixelSize,
                                               Resolve resolve)
{
    auto cached = resolved_.find(key);
    if (cached == resolved_.end()) {
        if (resolved_.size() >= kMaxResolvedFaces)
            resolved_.clear();
        cached = resolved_.emplace(std::move(key), resolve()).first;
    }
    FontDescriptionPtr font(pango_font_description_copy(cached->second.get()));
    // The absolute size is in device units, the bitmap's pixels: the font's em size.
    pango_font_description_set_absolute_size(font.get(),
                                              static_cast<double>(pixelSize) * PANGO_SCALE);
    NoteFamily(*font);
    return font;
}

// Keys: the face name, a NUL, then how it is looked up: '0' to '3' for the traits TextFont asks
// (bold 2, italic 1), 'F' and the fallback name for FullNameFont.
FontDescriptionPtr TextEngine::TextFont(const std::string& faceName, unsigned pixelSize,
                                        bool bold, bool italic)
{
    std::string key = faceName;
    key.push_back('\0');
    key.push_back(static_cast<char>('0' + (bold ? 2 : 0) + (italic ? 1 : 0)));
    return SizedResolution(std::move(key), pixelSize,
                           [&] { return ResolveTextFont(faceName, bold, italic); });
}

FontDescriptionPtr TextEngine::FullNameFont(const std::string& fullName,
                                            const std::string& fallbackFullName,
                                            unsigned pixelSize)
{
    std::string key = fullName;
    key.push_back('\0');
    key.push_back('F');
    key.append(fallbackFullName);
    return SizedResolution(std::move(key), pixelSize,
                           [&] { return ResolveFullNameFont(fullName, fallbackFullName); });
}

// A family the font map has not been asked for keeps its font sets there for good.
void TextEngine::NoteFamily(const PangoFontDescription& font)
{
    const char* family = pango_font_description_get_family(&font);
    std::string name = family != nullptr ? family : "";
    const uint64_t cost = kFamilyCost + kFamilyCostPerNameByte * name.size();
    if (families_.insert(std::move(name)).second)
        estimate_ += cost;
}

uint64_t TextEngine::FontNumber(PangoFont* font)
{
    static const GQuark kNumberKey = g_quark_from_static_string("marquill-text-engine-font");
    const auto tag = reinterpret_cast<uintptr_t>(g_object_get_qdata(G_OBJECT(font), kNumberKey));
    if (tag != 0 && tag >> 32 == (generation_ & 0xFFFFFFFF))
        return tag & 0xFFFFFFFF;
    // A font not seen since this font map was made.
    estimate_ += kFontCost;
    const uint64_t number = ++fontCount_ & 0xFFFFFFFF;
    g_object_set_qdata(G_OBJECT(font), kNumberKey,
                       reinterpret_cast<gpointer>(static_cast<uintptr_t>(
                           (generation_ & 0xFFFFFFFF) << 32 | number)));
    return number;
}

void TextEngine::NoteDrawn(PangoLayoutLine* line)
{
    for (GSList* run = line != nullptr ? line->runs : nullptr; run != nullptr; run = run->next) {
        const auto* glyphItem = static_cast<const PangoGlyphItem*>(run->data);
        PangoFont* font = glyphItem->item->analysis.font;
        if (font == nullptr)
            continue;
        // A font counted carries its number, with the font map's generation, on itself: a
        // font let go is freed and another one, at another size, may be made at its address,
        // while the drawing library keeps the first one's glyphs among its released fonts.
        const uint64_t number = FontNumber(font);
        if (number == 0)
            continue;
        const PangoGlyphString* glyphs = glyphItem->glyphs;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const PangoGlyph glyph = glyphs->glyphs[i].glyph;
            if (glyph == PANGO_GLYPH_EMPTY)
                continue;
            if (glyphs_.insert(number << 32 | glyph).second)
                estimate_ += kGlyphCost + kGlyphCostPerPixel * InkPixels(font, glyph);
        }
    }
}

} // namespace TavrinBased
