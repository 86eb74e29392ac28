#include "text_engine.h"

#include "compositor.h"
#include "hex_box.h"
#include "shaped_words.h"

#include <malloc.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace TavrinBased {

namespace {

// The glyph key's face number for hex boxes: no face has it.
constexpr uint64_t kHexBoxFace = ~uint64_t{0};
// What a kept glyph costs beyond its pixels: its list node and index entry.
constexpr uint64_t kGlyphOverhead = 96;
// What a character a fallback list remembers costs: its list node (two links, the key, the font,
// the cost and the span) and its index node (a link, the key, the list position and the hash),
// each block with the allocator's header and rounding.
constexpr uint64_t kRememberedCharacterBytes = 48 + 48;

unsigned SettingsBits(const RenderSettings& settings)
{
    return (settings.antialias ? 1u : 0u) | (settings.hinting ? 2u : 0u) |
           (settings.autohint ? 4u : 0u) | (settings.embeddedBitmaps ? 8u : 0u);
}

BreakIteratorPtr OpenBreakIterator(UBreakIteratorType type)
{
    UErrorCode status = U_ZERO_ERROR;
    BreakIteratorPtr iterator(ubrk_open(type, "", nullptr, 0, &status));
    return U_FAILURE(status) ? nullptr : std::move(iterator);
}

// Loads fontconfig's configuration again, as a font file changed after `seenAt`: a removed font
// leaves the lists and a new one joins them. Engines that saw the same change load it once
// between them: not again when it was loaded after `seenAt`.
void ReloadFontConfiguration(std::chrono::steady_clock::time_point seenAt)
{
    static std::mutex lock;
    static std::chrono::steady_clock::time_point loadedAt;
    const std::lock_guard<std::mutex> hold(lock);
    if (loadedAt > seenAt)
        return;
    FcInitReinitialize();
    loadedAt = std::chrono::steady_clock::now();
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MARQUILL_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MARQUILL_SANITIZED_HEAP 1
#endif

// Hands the C library's free heap pages back to the system. Under a sanitizer, whose allocator
// stands in for the library's, there is nothing of the library's to give back, and its trim
// walks arenas that were never set up.
void TrimHeap()
{
#ifndef MARQUILL_SANITIZED_HEAP
    malloc_trim(0);
#endif
}

} // namespace

void FallbackFonts::RememberFontOf(char32_t character, int font)
{
    if (int* kept = fontOfCharacter_.Find(character)) {
        *kept = font;
        return;
    }
    fontOfCharacter_.Insert(character, font);
    fontOfCharacter_.Cut();
}

const RenderSettings& FallbackFonts::SettingsFor(size_t i, unsigned pixelSize)
{
    const uint64_t key = uint64_t{i} << 32 | pixelSize;
    if (const RenderSettings* kept = settings_.Find(key))
        return *kept;
    const RenderSettings& settings = settings_.Insert(key, list.SettingsFor(i, pixelSize));
    settings_.Cut();
    return settings;
}

uint64_t TextEngine::GlyphCost::operator()(const GlyphKey&, const GlyphImage& image) const
{
    return image.Bytes() + kGlyphOverhead;
}

uint64_t TextEngine::FaceCost::operator()(const std::string&, const OpenFace& open) const
{
    return open.face ? open.face->Bytes() : 0;
}

size_t TextEngine::GlyphKeyHash::operator()(const GlyphKey& key) const
{
    uint64_t hash = key.face * 0x9E3779B97F4A7C15ULL;
    hash ^= (uint64_t{key.glyph} << 32 | uint64_t{key.size} << 4 | key.settings) +
            0x632BE59BD9B4E019ULL + (hash << 6) + (hash >> 2);
    return static_cast<size_t>(hash ^ (hash >> 29));
}

TextEngine& TextEngine::ForThisThread()
{
    // The one engine of this thread: made here on first use, freed by ~TextEngine when the
    // thread ends.
    thread_local TextEngine engine;
    return engine;
}

namespace {

// HarfBuzz makes some of what every font shares on first use and publishes it with atomics
// that a thread sanitizer cannot see (the default language, the Unicode functions, each
// script's shaping tags): made once here, before any engine shapes, every thread finds them
// made.
void MakeSharedShapingData()
{
    static std::once_flag made;
    std::call_once(made, [] {
        hb_unicode_funcs_get_default();
        const hb_language_t language = hb_language_get_default();
        const HbFontPtr font(hb_font_create(hb_face_get_empty()));
        const HbBufferPtr buffer(hb_buffer_create());
        for (const hb_script_t script :
             {HB_SCRIPT_LATIN, HB_SCRIPT_GREEK, HB_SCRIPT_CYRILLIC, HB_SCRIPT_ARABIC,
              HB_SCRIPT_HEBREW, HB_SCRIPT_DEVANAGARI, HB_SCRIPT_BENGALI, HB_SCRIPT_TAMIL,
              HB_SCRIPT_THAI, HB_SCRIPT_HAN, HB_SCRIPT_HANGUL, HB_SCRIPT_HIRAGANA,
              HB_SCRIPT_KATAKANA, HB_SCRIPT_KHMER, HB_SCRIPT_MYANMAR, HB_SCRIPT_ETHIOPIC}) {
            hb_buffer_clear_contents(buffer.get());
            hb_buffer_add_utf8(buffer.get(), "a", 1, 0, 1);
            hb_buffer_set_script(buffer.get(), script);
            hb_buffer_set_language(buffer.get(), language);
            hb_buffer_guess_segment_properties(buffer.get());
            hb_shape(font.get(), buffer.get(), nullptr, 0);
        }
    });
}

} // namespace

TextEngine::TextEngine()
{
    MakeSharedShapingData();
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0)
        library_.reset(library);
    buffer_.reset(hb_buffer_create());
    words_ = std::make_unique<ShapedWords>();
}

UBreakIterator* TextEngine::Graphemes()
{
    if (!graphemes_)
        graphemes_ = OpenBreakIterator(UBRK_CHARACTER);
    return graphemes_.get();
}

UBreakIterator* TextEngine::LineBreaks()
{
    if (!lineBreaks_)
        lineBreaks_ = OpenBreakIterator(UBRK_LINE);
    return lineBreaks_.get();
}

// Faces go before the library that made them, and everything before the heap is trimmed.
TextEngine::~TextEngine()
{
    glyphs_.Clear();
    faces_.Clear();
    retiredFaces_.clear();
    lists_.Clear();
    resolved_.Clear();
    words_.reset();
    buffer_.reset();
    graphemes_.reset();
    lineBreaks_.reset();
    library_.reset();
    // What the engine held stays in its thread's arena, resident, until the allocator is asked
    // to hand it back: another thread may take the arena over, but none may ever draw again.
    TrimHeap();
}

template <typename Resolve>
const ResolvedFace& TextEngine::Resolved(Resolve resolve)
{
    if (const ResolvedFace* kept = resolved_.Find(lookupKey_))
        return *kept;
    ResolvedFace face{resolve(), {}};
    face.listKey = face.request.Key();
    const ResolvedFace& made = resolved_.Insert(lookupKey_, std::move(face));
    resolved_.Cut();
    return made;
}

// Keys: the face name, a NUL, the traits asked ('0' to '3': bold 2, italic 1), and for full
// names 'F' and the fallback name.
const ResolvedFace& TextEngine::LineFace(const std::string& faceName, bool bold, bool italic)
{
    lookupKey_.assign(faceName);
    lookupKey_.push_back('\0');
    lookupKey_.push_back(static_cast<char>('0' + (bold ? 2 : 0) + (italic ? 1 : 0)));
    return Resolved([&] { return ResolveTextFace(faceName, bold, italic); });
}

const ResolvedFace& TextEngine::FullNameFace(const std::string& fullName,
                                             const std::string& fallbackFullName, bool bold,
                                             bool italic)
{
    lookupKey_.assign(fullName);
    lookupKey_.push_back('\0');
    lookupKey_.push_back(static_cast<char>('0' + (bold ? 2 : 0) + (italic ? 1 : 0)));
    lookupKey_.push_back('F');
    lookupKey_.append(fallbackFullName);
    return Resolved([&] {
        const FaceRequest plain = ResolveFullNameFace(fullName, fallbackFullName);
        if (!bold && !italic)
            return plain;
        const std::unique_ptr<FaceRequest> styled = CreateStyleFont(plain, bold, italic);
        return styled ? *styled : plain;
    });
}

FallbackFonts& TextEngine::FontsFor(const ResolvedFace& face)
{
    // Lists go only in KeepCachesBounded, as a title holds on to the ones it uses; what they
    // remember meanwhile is counted there, for the lists handed out since.
    if (usedLists_ == 0 || usedListKeys_[usedLists_ - 1] != face.listKey) {
        if (usedListKeys_.size() == usedLists_)
            usedListKeys_.emplace_back();
        usedListKeys_[usedLists_++].assign(face.listKey);
    }
    if (std::unique_ptr<FallbackFonts>* kept = lists_.Find(face.listKey))
        return **kept;
    return *lists_.Insert(face.listKey, std::make_unique<FallbackFonts>(face.request));
}

FontFace* TextEngine::FaceOf(const FontCandidate& font)
{
    lookupKey_.assign(font.file);
    lookupKey_.push_back('\0');
    lookupKey_ += std::to_string(font.index);
    // Faces go only in KeepCachesBounded, as a title holds on to the ones it uses.
    OpenFace* open = faces_.Find(lookupKey_);
    if (open == nullptr) {
        open = &faces_.Insert(lookupKey_, Opened(font));
    } else if (open->checkedIn != rasterisation_) {
        const auto now = std::chrono::steady_clock::now();
        if (now - open->lookedAt >= kFontFileLookInterval && FollowFileOf(font, *open))
            faces_.Recount(lookupKey_);
    }
    open->checkedIn = rasterisation_;
    return open->face.get();
}

TextEngine::OpenFace TextEngine::Opened(const FontCandidate& font)
{
    OpenFace open;
    open.lookedAt = std::chrono::steady_clock::now();
    if (library_)
        open.face = FontFace::Open(library_.get(), font.file, font.index);
    open.number = ++faceNumbers_;
    if (open.face) {
        open.face->SetNumber(open.number);
        open.identity = open.face->FileIdentity();
    } else {
        open.identity = IdentityOf(font.file);
    }
    return open;
}

bool TextEngine::FollowFileOf(const FontCandidate& font, OpenFace& open)
{
    open.lookedAt = std::chrono::steady_clock::now();
    if (IdentityOf(font.file) == open.identity)
        return false;
    if (open.face)
        retiredFaces_.push_back(std::move(open.face));
    open = Opened(font);
    fontFileChanged_ = true;
    changeSeenAt_ = std::chrono::steady_clock::now();
    return true;
}

uint64_t TextEngine::FaceNumber(const FontFace* face) const
{
    return face != nullptr ? face->Number() : 0;
}

const GlyphImage* TextEngine::Insert(const GlyphKey& key, GlyphImage image)
{
    const GlyphImage& kept = glyphs_.Insert(key, std::move(image));
    // The images of this span stay, as their caller is about to draw them.
    KeepGlyphsWithinBudget(true);
    return &kept;
}

void TextEngine::KeepGlyphsWithinBudget(bool keepPinned)
{
    glyphs_.Cut(keepPinned, CountFreed());
}

const GlyphImage* TextEngine::Cached(const GlyphKey& key)
{
    return glyphs_.Find(key);
}

const std::vector<uint32_t>& TextEngine::Tinted(const GlyphImage& image, uint32_t solid)
{
    if (!image.tinted.empty() && image.tintedWith == solid)
        return image.tinted;
    // Changed through the cache, which counts the image's new bytes.
    GlyphImage& kept = *glyphs_.Held(&image);
    kept.tinted.resize(kept.coverage.size());
    SolidThroughCoverage(kept.coverage.data(), kept.coverage.size(), solid, kept.tinted.data());
    kept.tintedWith = solid;
    glyphs_.RecountHeld(kept);
    // The image was looked up in this span, so it stays.
    KeepGlyphsWithinBudget(true);
    return kept.tinted;
}

const GlyphImage* TextEngine::Glyph(FontFace* face, unsigned glyph, unsigned size,
                                    const RenderSettings& settings)
{
    const GlyphKey key{FaceNumber(face), glyph, size, SettingsBits(settings)};
    if (const GlyphImage* cached = Cached(key))
        return cached;
    GlyphImage image;
    if (!face->DrawGlyph(glyph, size, settings, image))
        image = GlyphImage{};
    return Insert(key, std::move(image));
}

const GlyphImage* TextEngine::KeptGlyph(FontFace* face, unsigned glyph, unsigned size,
                                        const RenderSettings& settings)
{
    return Cached(GlyphKey{FaceNumber(face), glyph, size, SettingsBits(settings)});
}

const GlyphImage* TextEngine::HexBox(char32_t character, unsigned size)
{
    const GlyphKey key{kHexBoxFace, static_cast<unsigned>(character), size, 0};
    if (const GlyphImage* cached = Cached(key))
        return cached;
    return Insert(key, DrawHexBox(character, size));
}

void TextEngine::KeepCachesBounded()
{
    // A title's own glyphs may have passed the budget while it was drawn; between titles
    // nothing is in use, so even the newest go, and no image stays pinned.
    KeepGlyphsWithinBudget(false);
    glyphs_.StartSpan();
    KeepFacesWithinBounds();
    if (fontFileChanged_)
        FollowChangedFonts();
    ++rasterisation_;
    // The lists handed out since the last cut may have remembered characters and settings
    // meanwhile: they are counted anew first (a list no longer kept is passed over).
    for (size_t i = 0; i < usedLists_; ++i)
        lists_.Recount(usedListKeys_[i]);
    usedLists_ = 0;
    lists_.Cut();
    // Words of faces that went stay until they are the oldest: face numbers are never given
    // twice, so nothing finds them again.
    words_->KeepWithinBudget();
    TrimHeapOnceMuchWasFreed();
}

void TextEngine::TrimHeapOnceMuchWasFreed()
{
    // The allocator keeps what large glyph images and faces leave behind for its own later use,
    // where it counts as resident; once that is much, it is handed back to the system.
    if (freedSinceTrim_ >= kFreedBytesBeforeTrim) {
        TrimHeap();
        freedSinceTrim_ = 0;
    }
}

void TextEngine::KeepFacesWithinBounds()
{
    for (const std::unique_ptr<FontFace>& face : retiredFaces_)
        freedSinceTrim_ += face->Bytes();
    const bool retired = !retiredFaces_.empty();
    retiredFaces_.clear();
    if (faces_.Cut(false, CountFreed()) == 0 && !retired)
        return;
    // Glyph images of faces that went would never be asked for again; they go too.
    std::unordered_map<uint64_t, bool> kept;
    faces_.ForEach([&](const std::string&, const OpenFace& open) { kept[open.number] = true; });
    glyphs_.KeepOnly(
        [&](const GlyphKey& key, const GlyphImage&) {
            return key.face == kHexBoxFace || kept.count(key.face) != 0;
        },
        CountFreed());
}

void TextEngine::FollowChangedFonts()
{
    ReloadFontConfiguration(changeSeenAt_);
    lists_.Clear();
    resolved_.Clear();
    fontFileChanged_ = false;
}

uint64_t TextEngine::ListCost::operator()(const std::string& key,
                                          const std::unique_ptr<FallbackFonts>& fonts) const
{
    return key.size() + fonts->list.Bytes() +
           (fonts->RememberedCharacters() + fonts->RememberedSettings()) *
               kRememberedCharacterBytes;
}

uint64_t TextEngine::CachedBytesForTesting() const
{
    uint64_t bytes = glyphs_.TotalCost() + words_->Bytes() + faces_.TotalCost();
    lists_.ForEach([&](const std::string& key, const std::unique_ptr<FallbackFonts>& fonts) {
        bytes += ListCost{}(key, fonts);
    });
    return bytes;
}

} // namespace TavrinBased
