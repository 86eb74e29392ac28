// Font choice through fontconfig, the system's own font configuration: what a face name
// resolves to, the fallback list of fonts for a resolved face, and each font's rendering
// settings (hinting, anti-aliasing, embedded bitmaps) as the configuration gives them.
// fontconfig's queries are thread-safe; nothing here is shared between threads but the
// configuration that fontconfig itself keeps.
#pragma once

#include "text_handles.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TavrinBased {

// A face name resolved, before it is sized: the families to ask fontconfig for (a comma
// separates families) and the traits, as fontconfig numbers them.
struct FaceRequest {
    std::string families;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    int width = FC_WIDTH_NORMAL;

    // A text that tells requests apart, for caches.
    std::string Key() const;
};

// What `faceName` (UTF-8) names, resolved as the platform does: a face whose PostScript name,
// then full name, is `faceName` gives that face's family, weight, slant and width; any other
// name is taken as a family, which fontconfig resolves to the family or to its configured
// substitute, so every name draws. An empty name gives the default family, "sans-serif".
FaceRequest ResolveFontFace(const std::string& faceName);

// `face` with the bold trait set when `bold` is non-zero and cleared otherwise, and the italic
// trait likewise, or null when no real face of the family has those traits. Nothing is
// synthesised: a null result means "draw with the plain face".
std::unique_ptr<FaceRequest> CreateStyleFont(const FaceRequest& face, unsigned char bold,
                                             unsigned char italic);

// The face for `faceName` with the bold and italic traits where a real face has them
// (CreateStyleFont) and as resolved otherwise; only when bold or italic is asked for is the
// style looked at.
FaceRequest ResolveTextFace(const std::string& faceName, bool bold, bool italic);

// The face whose full name is exactly `fullName`, byte for byte (fontconfig's own comparison
// ignores case and blanks, so "dejavu sans" would find "DejaVu Sans"); else the face whose full
// name is exactly `fallbackFullName`; else `fallbackFullName` taken as a family, which
// fontconfig resolves to the family or to its configured substitute.
FaceRequest ResolveFullNameFace(const std::string& fullName, const std::string& fallbackFullName);

// How a font's glyphs are loaded and drawn, from the configuration's settings for that font.
struct RenderSettings {
    bool antialias = true;
    bool hinting = true; // light hinting, the outlines snapped to the grid vertically only
    bool autohint = false;
    bool embeddedBitmaps = true;

    friend bool operator==(const RenderSettings&, const RenderSettings&) = default;
};

// The characters a font has, copied out of fontconfig's set of them: the pages of 256
// characters that hold any, each with a bit per character, as fontconfig itself keeps them.
class Coverage {
public:
    Coverage() = default;
    // A copy of `charset`; empty when it is null.
    explicit Coverage(const FcCharSet* charset);

    bool Has(char32_t character) const;
    // Bytes the copy keeps.
    size_t Bytes() const;

private:
    static constexpr size_t kWordsPerPage = 256 / 32;
    std::vector<uint32_t> pages_; // each page's first character >> 8, ascending
    std::vector<std::array<uint32_t, kWordsPerPage>> bits_; // the characters of page pages_[k]
};

// One font of a fallback list: its file and face index, and whether it draws in colour.
struct FontCandidate {
    std::string file;
    int index = 0;
    bool colour = false;
};

// The installed fonts in the order fontconfig prefers them for a face, each with the characters
// it adds (fontconfig's sorted, trimmed list): the first font that has a character draws it.
// The list keeps copies of what it reads of fontconfig's answers, and no fontconfig object: a
// font's characters and its rendering settings are read from the configuration's own pattern
// of the font when first asked for.
class FontList {
public:
    // The list for `face`; an empty list when fontconfig has no font at all.
    explicit FontList(const FaceRequest& face);
    FontList(const FontList&) = delete;
    FontList& operator=(const FontList&) = delete;

    const std::vector<FontCandidate>& Fonts() const { return fonts_; }

    // Whether font `i` has `character`. The font's characters are copied on the first ask;
    // a font the configuration no longer has (it was loaded again without it) has none.
    bool Covers(size_t i, char32_t character);

    // The rendering settings the configuration gives font `i` at `pixelSize` pixels; the
    // engine's defaults when the configuration no longer has the font.
    RenderSettings SettingsFor(size_t i, unsigned pixelSize);

    // Bytes this list keeps, roughly: the candidates with their files, and the characters
    // copied so far.
    size_t Bytes() const;

private:
    // The configuration's pattern of font `i`, looked for where it was last found; null when
    // `config` does not have it.
    FcPattern* Find(FcConfig* config, size_t i);

    // The request as fontconfig completed it (its first family and the traits), which the
    // rendering settings are asked with.
    FaceRequest completed_;
    std::vector<FontCandidate> fonts_;
    // Where each font was last found among the configuration's fonts, -1 for nowhere. Only a
    // hint: what is found there is checked to be that font.
    std::vector<int> foundAt_;
    std::vector<std::unique_ptr<Coverage>> coverage_; // each font's characters; null until asked
};

} // namespace TavrinBased
