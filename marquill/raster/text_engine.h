// This thread's text engine: its own FreeType library, the faces it has opened (each over its
// font file's bytes, read into memory and shared read-only with other threads' faces of the
// same file), fontconfig's fallback lists per face, the glyph images it has drawn, HarfBuzz's
// buffer and ICU's break iterators. Made on the thread's first rasterisation and freed when the
// thread ends. Nothing in it is shared with another thread but those font bytes, and no lock is
// taken while a title is laid out or drawn but a short one while a face is first opened. What
// it keeps between rasterisations stays within kTextCacheBound (render_limits.h): the least
// recently used glyph images, faces and lists go first.
#pragma once

#include "bounded_cache.h"
#include "font_choice.h"
#include "font_face.h"
#include "render_limits.h"
#include "text_handles.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TavrinBased {

class ShapedWords;

// The glyph images kept, in bytes; faces, lists and shaped words (kShapedWordsBudget) take the
// rest of kTextCacheBound.
inline constexpr uint64_t kGlyphCacheBudget = uint64_t{40} * 1024 * 1024;
// Faces kept open between rasterisations.
inline constexpr size_t kMaxKeptFaces = 32;
// The bytes of the faces kept open between rasterisations, their files' bytes included.
inline constexpr uint64_t kFaceBudget = uint64_t{48} * 1024 * 1024;
// How often at most a face's file is looked at to see whether it changed: a look (one stat)
// costs about a tenth of a warm one-font title, so titles drawn at video rates look at a file
// every few titles. Until then a face draws from the bytes it read.
inline constexpr std::chrono::milliseconds kFontFileLookInterval{250};
// The fallback lists kept between rasterisations, in bytes: each list's fonts and the characters
// and settings it remembers. A list a title uses is cut only after the title.
inline constexpr uint64_t kFontListBudget = uint64_t{12} * 1024 * 1024;
// Glyph images, faces and lists leave room in the engine's bound for the shaped words
// (kShapedWordsBudget) and the resolutions.
static_assert(kGlyphCacheBudget + kFaceBudget + kFontListBudget + uint64_t{4} * 1024 * 1024 <=
              kTextCacheBound);
// Bytes of glyph images and faces let go after which the heap's free memory is handed back.
inline constexpr uint64_t kFreedBytesBeforeTrim = uint64_t{16} * 1024 * 1024;
// Fallback lists kept between rasterisations.
inline constexpr size_t kMaxKeptFontLists = 64;
// Face-name resolutions kept; the least recently used go past this many.
inline constexpr size_t kMaxResolvedFaces = 64;
// Characters whose font a fallback list remembers, and sizes of its fonts whose settings it
// remembers; the least recently used go past this many.
inline constexpr size_t kMaxRememberedCharacters = 4096;

// A fallback list with the fonts it has chosen for single characters.
struct FallbackFonts {
    explicit FallbackFonts(const FaceRequest& face) : list(face) {}
    FontList list;

    // The font remembered for `character` (-1: no font has it), made the most recently
    // remembered; none when it is not remembered.
    std::optional<int> RememberedFontOf(char32_t character)
    {
        const int* font = fontOfCharacter_.Find(character);
        return font != nullptr ? std::optional<int>(*font) : std::nullopt;
    }
    // Remembers `font` for `character`, the least recently remembered going past
    // kMaxRememberedCharacters.
    void RememberFontOf(char32_t character, int font);
    size_t RememberedCharacters() const { return fontOfCharacter_.Count(); }
    size_t RememberedSettings() const { return settings_.Count(); }

    // The rendering settings of font `i` at `pixelSize` pixels, asked of fontconfig once.
    // Valid until the next call.
    const RenderSettings& SettingsFor(size_t i, unsigned pixelSize);

private:
    BoundedCache<char32_t, int> fontOfCharacter_{kMaxRememberedCharacters, kUnboundedCost};
    BoundedCache<uint64_t, RenderSettings> settings_{kMaxRememberedCharacters,
                                                     kUnboundedCost}; // index << 32 | size
};

// A glyph as the cache knows it: which face drew it (the face's number in this engine), at what
// size, with which settings.
struct GlyphKey {
    uint64_t face = 0;
    unsigned glyph = 0;
    unsigned size = 0;
    unsigned settings = 0;

    friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

// A face name as the engine resolved it, with the key of its fallback list.
struct ResolvedFace {
    FaceRequest request;
    std::string listKey; // request.Key()
};

class TextEngine {
public:
    // This thread's engine, made on first use; the thread owns it and it goes when the thread
    // ends. Never hand it, or anything it returns, to another thread.
    static TextEngine& ForThisThread();

    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;
    ~TextEngine();

    // What the single-line rasteriser draws `faceName` with (ResolveTextFace), kept.
    const ResolvedFace& LineFace(const std::string& faceName, bool bold, bool italic);
    // What the paragraph rasteriser draws `fullName` with (ResolveFullNameFace), with the bold
    // and italic traits where a real face has them (CreateStyleFont), kept.
    const ResolvedFace& FullNameFace(const std::string& fullName,
                                     const std::string& fallbackFullName, bool bold, bool italic);

    // The fallback list for `face`. Valid until KeepCachesBounded().
    FallbackFonts& FontsFor(const ResolvedFace& face);

    // The face of `font`, opened on first use; null when the file cannot be read as a font.
    // On its first use in a rasterisation, when kFontFileLookInterval has passed since it was
    // last looked at, the file's identity is looked at (one stat): a face whose file changed is
    // opened again from the file as it is now, and once the rasterisation is done fontconfig's
    // configuration is loaded again and the fallback lists start afresh. Valid until
    // KeepCachesBounded().
    FontFace* FaceOf(const FontCandidate& font);
    // The number the engine gave `face`, for glyph keys.
    uint64_t FaceNumber(const FontFace* face) const;

    // Starts a new span of glyph look-ups: every image Glyph, HexBox and Tinted hand out from
    // here on stays valid until the next call of PinFromHere or KeepCachesBounded, even where
    // the images of the span pass the cache's budget (they come on top of it until then). A
    // rasteriser calls it before it looks up the images of a line.
    void PinFromHere() { glyphs_.StartSpan(); }

    // The image of `glyph` of `face` at `size` pixels; null when it cannot be drawn. Valid as
    // PinFromHere says.
    const GlyphImage* Glyph(FontFace* face, unsigned glyph, unsigned size,
                            const RenderSettings& settings);
    // The image Glyph would hand out when the engine keeps it; null when it does not, and then
    // nothing is drawn. Valid as PinFromHere says.
    const GlyphImage* KeptGlyph(FontFace* face, unsigned glyph, unsigned size,
                                const RenderSettings& settings);
    // The box that stands for `character` when no font has it, at `size` pixels: its code in
    // hexadecimal digits inside a frame. Valid as PinFromHere says.
    const GlyphImage* HexBox(char32_t character, unsigned size);

    // The grey glyph `image` (one of this engine's, looked up in the current span) in the
    // premultiplied colour `solid`, as it would be laid over a clear picture; kept with the
    // image, within the cache's budget. Valid until the image is tinted in another colour, and
    // as PinFromHere says.
    const std::vector<uint32_t>& Tinted(const GlyphImage& image, uint32_t solid);

    hb_buffer_t* Buffer() { return buffer_.get(); }
    // The words this engine has shaped, kept for the titles that come back to them. Valid for
    // the engine's life.
    ShapedWords& Words() { return *words_; }
    // ICU's grapheme-cluster and line-break iterators, opened on first use (loading their rules
    // costs a first title that needs neither); null when ICU cannot open them.
    UBreakIterator* Graphemes();
    UBreakIterator* LineBreaks();

    // Lets the least recently used glyph images, faces and lists go until what is kept is
    // within its bound. Call it when nothing of this engine is in use.
    void KeepCachesBounded();

    // ---- For tests: the bytes the caches hold, as the engine counts them.
    uint64_t CachedBytesForTesting() const;

private:
    TextEngine();
    // The resolution kept under lookupKey_, made by `resolve` on first use.
    template <typename Resolve>
    const ResolvedFace& Resolved(Resolve resolve);

    struct GlyphKeyHash {
        size_t operator()(const GlyphKey& key) const;
    };
    struct OpenFace {
        std::unique_ptr<FontFace> face;           // null: the file could not be read
        std::optional<FontFileIdentity> identity; // of the file read, or looked at; none: no file
        uint64_t number = 0;
        uint64_t checkedIn = 0;                         // the last rasterisation that used it
        std::chrono::steady_clock::time_point lookedAt; // when its file was last looked at
    };
    // What each kept entry costs against its cache's byte bound.
    struct GlyphCost {
        uint64_t operator()(const GlyphKey&, const GlyphImage& image) const;
    };
    struct FaceCost {
        uint64_t operator()(const std::string&, const OpenFace& open) const;
    };

    // A new entry for `font`, its face opened from the file as it is now.
    OpenFace Opened(const FontCandidate& font);
    // `open` opened again when its file is no longer the one it read or looked at; the face it
    // held is kept until KeepCachesBounded, as what it returned may still be in use. Whether it
    // was opened again.
    bool FollowFileOf(const FontCandidate& font, OpenFace& open);
    // Lets the least recently used faces go while more than kMaxKeptFaces are open or their
    // bytes pass kFaceBudget, and with them the glyph images of the faces gone.
    void KeepFacesWithinBounds();
    // After a font file changed: fontconfig's configuration brought up to date and the lists
    // and resolutions, made from what it said before, let go.
    void FollowChangedFonts();

    const GlyphImage* Insert(const GlyphKey& key, GlyphImage image);
    // Lets the oldest images go while the cache is over its budget; with `keepPinned`, the
    // images handed out in the current span stay.
    void KeepGlyphsWithinBudget(bool keepPinned);
    // Counts the bytes of a glyph image or face let go towards the next trim.
    auto CountFreed()
    {
        return [this](const auto&, const auto&, uint64_t bytes) { freedSinceTrim_ += bytes; };
    }
    // Hands the heap's free memory back to the system once kFreedBytesBeforeTrim of glyph
    // images and faces went since it last was.
    void TrimHeapOnceMuchWasFreed();
    // The kept image under `key`, made the most recently used and pinned; null when there is
    // none.
    const GlyphImage* Cached(const GlyphKey& key);

    FtLibraryPtr library_;
    HbBufferPtr buffer_;
    std::unique_ptr<ShapedWords> words_;
    BreakIteratorPtr graphemes_;
    BreakIteratorPtr lineBreaks_;
    uint64_t faceNumbers_ = 0;

    std::string lookupKey_; // reused for each look-up of a resolution or a face
    BoundedCache<std::string, ResolvedFace> resolved_{kMaxResolvedFaces, kUnboundedCost};
    // What a kept list costs: its fonts and what it remembers, as it was last counted.
    struct ListCost {
        uint64_t operator()(const std::string& key,
                            const std::unique_ptr<FallbackFonts>& fonts) const;
    };
    BoundedCache<std::string, std::unique_ptr<FallbackFonts>, ListCost> lists_{kMaxKeptFontLists,
                                                                               kFontListBudget};
    BoundedCache<std::string, OpenFace, FaceCost> faces_{kMaxKeptFaces,
                                                         kFaceBudget}; // file + NUL + index
    std::vector<std::unique_ptr<FontFace>> retiredFaces_; // their files changed; go when bounded
    // The keys of the lists handed out since the last cut, whose memory is reused.
    std::vector<std::string> usedListKeys_;
    size_t usedLists_ = 0;
    uint64_t rasterisation_ = 1;   // counts KeepCachesBounded calls
    bool fontFileChanged_ = false; // since the configuration was last brought up to date
    std::chrono::steady_clock::time_point changeSeenAt_;

    // Found by address too, so that Tinted can change the image it is given.
    BoundedCache<GlyphKey, GlyphImage, GlyphCost, GlyphKeyHash, true> glyphs_{kUnboundedCount,
                                                                              kGlyphCacheBudget};
    uint64_t freedSinceTrim_ = 0; // bytes of glyphs and faces let go since the last trim
};

} // namespace TavrinBased
