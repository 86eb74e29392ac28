// Font choice through fontconfig, the system's own font configuration: what a face name
// resolves to, the fallback list of fonts for a resolved face, and each font's rendering
// settings (hinting, anti-aliasing, embedded bitmaps) as the configuration gives them.
// fontconfig's queries are thread-safe; nothing here is shared between threads but the
// configuration that fontconfig itself keeps.
#pragma once

#include "text_handles.h"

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

// One font of a fallback list: its file and face index, the characters it has, and whether it
// draws in colour.
struct FontCandidate {
    std::string file;
    int index = 0;
    const FcCharSet* charset = nullptr; // belongs to the list's font set
    bool colour = false;
    FcPattern* pattern = nullptr; // belongs to the list's font set
};

// The installed fonts in the order fontconfig prefers them for a face, each with the characters
// it adds (fontconfig's sorted, trimmed list): the first font that has a character draws it.
class FontList {
public:
    // The list for `face`; an empty list when fontconfig has no font at all.
    explicit FontList(const FaceRequest& face);
    FontList(const FontList&) = delete;
    FontList& operator=(const FontList&) = delete;

    const std::vector<FontCandidate>& Fonts() const { return fonts_; }

    // The rendering settings the configuration gives font `i` at `pixelSize` pixels.
    RenderSettings SettingsFor(size_t i, unsigned pixelSize) const;

    // Bytes this list keeps, roughly: the font set and the candidates.
    size_t Bytes() const;

private:
    FcPatternPtr query_;
    FcFontSetPtr sorted_;
    std::vector<FontCandidate> fonts_;
};

} // namespace TavrinBased
