// This thread's text engine: the font map, the Pango context over it, the one-line layout and
// the caches, made on the thread's first rasterisation and torn down when the thread ends. The
// engine is also the one place where the caches are held to their bound. Private to the
// rasterisers (it includes Pango through platform_text.h).
//
// The engine is reached only through a TextEngineTurn, and one thread at a time has the turn.
// Each thread has a font map of its own, but under it the drawing library (cairo 1.16) keeps one
// font face per font file and one scaled font per face, size and options for the whole process,
// and it makes, finds and frees them without a lock in places: the list of a file's faces, and
// a scaled font's count, which an assertion checks outside the lock. Threads that made or let go
// of fonts of the same file at the same time crashed the process about once in 150 runs of
// sixteen threads. Turns keep every call into Pango and cairo that may make or free a font on
// one thread at a time.
#pragma once

#include "platform_text.h"
#include "render_limits.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace TavrinBased {

// The engine holds its caches to kTextCacheBound (render_limits.h).
// The estimate of the font map's caches beyond which the font map is dropped.
inline constexpr uint64_t kCacheEstimateBudget = uint64_t{48} * 1024 * 1024;
// Face-name resolutions kept; the table starts afresh when it reaches this many.
inline constexpr size_t kMaxResolvedFaces = 64;

class TextEngine {
public:
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    // The Pango context over this engine's font map. Valid until the next KeepCachesBounded().
    PangoContext* Context() const { return context_.get(); }

    // The one-line layout (single paragraph, no wrapping) over Context(). Valid until the next
    // KeepCachesBounded().
    PangoLayout* LineLayout() const { return lineLayout_.get(); }

    // The font for `faceName` at `pixelSize` pixels (its em size): the face as ResolveTextFont
    // resolves it, with the bold and italic traits where a real face has them. Resolutions are
    // kept (kMaxResolvedFaces). Never null.
    FontDescriptionPtr TextFont(const std::string& faceName, unsigned pixelSize, bool bold,
                                bool italic);

    // The font of the face whose full name is exactly `fullName` at `pixelSize` pixels, else of
    // the face whose full name is exactly `fallbackFullName`, else of what fontconfig makes of
    // `fallbackFullName` as a family (ResolveFullNameFont). Resolutions are kept with
    // TextFont's. Never null.
    FontDescriptionPtr FullNameFont(const std::string& fullName,
                                    const std::string& fallbackFullName, unsigned pixelSize);

    // Adds to the cache estimate what drawing `line` has put in the font map: each font (a face
    // at a size) and each glyph image not seen since the font map was made.
    void NoteDrawn(PangoLayoutLine* line);

    // Drops the font map, and with it the context, the layouts and everything they cache, when
    // the cache estimate has passed kCacheEstimateBudget; a new font map and context take their
    // place. Call it when no line or layout of this engine is in use.
    void KeepCachesBounded();

    // ---- For tests: how many font maps this engine has made, and the current estimate.
    uint64_t FontMapGeneration() const { return generation_; }
    uint64_t CacheEstimate() const { return estimate_; }

private:
    friend class TextEngineTurn;

    // This thread's engine, made on first use; the thread owns it and it goes when the thread
    // ends. Never hand it, its context or its layouts to another thread.
    static TextEngine& ForThisThread();
    // What a turn holds. Recursive, so that code already in a turn may take one again.
    static std::recursive_mutex& TurnLock();

    TextEngine();
    ~TextEngine();

    void MakeFontMap();
    void DropFontMap();
    void NoteFamily(const PangoFontDescription& font);
    // The number `font` has among the fonts counted since the font map was made (from 1),
    // counting it, and its cost, when it is new; 0 when numbers have run out.
    uint64_t FontNumber(PangoFont* font);
    // A copy of the resolution kept under `key` (made by `resolve` when there is none) at
    // `pixelSize` pixels.
    template <typename Resolve>
    FontDescriptionPtr SizedResolution(std::string key, unsigned pixelSize, Resolve resolve);

    GObjectPtr<PangoFontMap> fontMap_;
    PangoContextPtr context_;
    PangoLayoutPtr lineLayout_;
    uint64_t generation_ = 0;

    // What the font map holds, as far as the engine has seen it since the map was made.
    uint64_t estimate_ = 0;
    std::unordered_set<std::string> families_;
    uint64_t fontCount_ = 0;  // fonts counted since the font map was made
    std::unordered_set<uint64_t> glyphs_;                    // font number << 32 | glyph

    // Face name + how it is looked up -> the resolved size-less description; fontconfig's answers do not
    // depend on the font map, so they outlive a drop.
    std::unordered_map<std::string, FontDescriptionPtr> resolved_;
};

// This thread's engine, with the process's one turn at Pango and cairo for as long as the turn
// lives. Take it before the first call that may load, draw or free a font, and let it go once
// the last object that refers to a font (a layout, a line, a scratch context) is gone. A bitmap
// context that drew text holds no font afterwards: Pango restores the context's state after
// each run of glyphs.
class TextEngineTurn {
public:
    TextEngineTurn();
    TextEngineTurn(const TextEngineTurn&) = delete;
    TextEngineTurn& operator=(const TextEngineTurn&) = delete;

    TextEngine& operator*() const { return engine_; }
    TextEngine* operator->() const { return &engine_; }

private:
    std::lock_guard<std::recursive_mutex> lock_;
    TextEngine& engine_;
};

} // namespace TavrinBased
