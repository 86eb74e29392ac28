// A real TrueType font with one glyph's outline rewritten in place, for tests of glyphs that no
// picture can hold or that cannot be loaded: the file stays valid in every other way (its tables
// keep their places and sizes), and its names can take another family so that it is told apart
// from the font it was made from.
#pragma once

#include "scratch_files.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace marquill_test {

namespace edited_font_detail {

inline uint32_t ReadBig(const std::string& bytes, size_t at, int count)
{
    if (at + static_cast<size_t>(count) > bytes.size())
        throw std::runtime_error("font table out of the file");
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

inline void WriteBig(std::string& bytes, size_t at, uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
}

// A table's place in the file.
struct Table {
    size_t offset = 0;
    size_t length = 0;
};

inline Table FindTable(const std::string& font, std::string_view tag)
{
    const uint32_t tables = ReadBig(font, 4, 2);
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t record = 12 + size_t{i} * 16;
        if (font.compare(record, 4, tag) == 0)
            return Table{ReadBig(font, record + 8, 4), ReadBig(font, record + 12, 4)};
    }
    throw std::runtime_error("no " + std::string(tag) + " table");
}

// The glyph `character` maps to in `font`, by FreeType.
inline unsigned GlyphOf(const std::string& font, char32_t character)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("no FreeType");
    FT_Face face = nullptr;
    unsigned glyph = 0;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.data()),
                           static_cast<FT_Long>(font.size()), 0, &face) == 0) {
        glyph = FT_Get_Char_Index(face, character);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    if (glyph == 0)
        throw std::runtime_error("the font has no glyph for the character");
    return glyph;
}

// Where the outline of `glyph` lies in the file.
inline Table GlyphData(const std::string& font, unsigned glyph)
{
    const Table head = FindTable(font, "head");
    const Table loca = FindTable(font, "loca");
    const Table glyf = FindTable(font, "glyf");
    const bool longOffsets = ReadBig(font, head.offset + 50, 2) != 0;
    const auto offset = [&](unsigned g) -> size_t {
        return longOffsets ? ReadBig(font, loca.offset + size_t{g} * 4, 4)
                           : size_t{ReadBig(font, loca.offset + size_t{g} * 2, 2)} * 2;
    };
    const size_t begin = offset(glyph);
    return Table{glyf.offset + begin, offset(glyph + 1) - begin};
}

} // namespace edited_font_detail

// `font` with the outline of the glyph of `character` replaced by a square of `side` font units
// (at most 32767) standing on its origin, its advance unchanged. The new outline takes 34 bytes
// of the old one's place.
inline std::string WithSquareGlyph(std::string font, char32_t character, int side)
{
    using namespace edited_font_detail;
    const Table glyph = GlyphData(font, GlyphOf(font, character));
    constexpr size_t kSquareBytes = 34;
    if (glyph.length < kSquareBytes || side <= 0 || side > 32767)
        throw std::runtime_error("no room for the square");
    const auto s = static_cast<uint32_t>(side);
    const auto minus = [](uint32_t v) { return (0x10000 - v) & 0xFFFF; };
    // One contour, its box, its last point 3, no instructions, four points on the curve with
    // two-byte x and y deltas: (0, 0), (0, side), (side, side), (side, 0).
    const uint32_t words[] = {1, 0, 0, s, s, 3, 0};
    size_t at = glyph.offset;
    for (const uint32_t word : words)
        WriteBig(font, at, word, 2), at += 2;
    for (int i = 0; i < 4; ++i)
        WriteBig(font, at++, 0x01, 1);
    for (const uint32_t dx : {0u, 0u, s, 0u})
        WriteBig(font, at, dx, 2), at += 2;
    for (const uint32_t dy : {0u, s, 0u, minus(s)})
        WriteBig(font, at, dy, 2), at += 2;
    for (; at < glyph.offset + glyph.length; ++at)
        font[at] = 0;
    return font;
}

// `font` with the outline of the glyph of `character` damaged: its one contour claims far more
// points than its bytes hold, so FreeType cannot load it.
inline std::string WithDamagedGlyph(std::string font, char32_t character)
{
    using namespace edited_font_detail;
    const Table glyph = GlyphData(font, GlyphOf(font, character));
    if (glyph.length < 14)
        throw std::runtime_error("no room for the damage");
    WriteBig(font, glyph.offset, 1, 2);
    WriteBig(font, glyph.offset + 10, 0xFFF0, 2); // the contour's last point
    WriteBig(font, glyph.offset + 12, 0, 2);      // no instructions
    return font;
}

// `font` with every `from` in its names (single-byte and UTF-16 ones) replaced by `to`, of the
// same length.
inline std::string Renamed(std::string font, const std::string& from, const std::string& to)
{
    using namespace edited_font_detail;
    if (from.size() != to.size())
        throw std::runtime_error("a name of another length");
    const Table name = FindTable(font, "name");
    std::string wideFrom, wideTo;
    for (size_t i = 0; i < from.size(); ++i)
        wideFrom += std::string(1, '\0') + from[i], wideTo += std::string(1, '\0') + to[i];
    for (const auto& [old, now] : {std::pair{from, to}, std::pair{wideFrom, wideTo}}) {
        for (size_t at = font.find(old, name.offset);
             at != std::string::npos && at + old.size() <= name.offset + name.length;
             at = font.find(old, at + old.size()))
            font.replace(at, old.size(), now);
    }
    return font;
}

// A scratch font folder and the fontconfig configuration that lists it alone, set as
// FONTCONFIG_FILE when made, which must come before fontconfig is first used in the process:
// DejaVu Sans as it is installed, "Gigant Sans" (DejaVu Sans whose "H" is a square of
// kGiantEms em on its normal advance) and "Broken Sans" (DejaVu Sans whose "I" cannot be loaded).
class EditedFonts {
public:
    static constexpr double kGiantEms = 11.7;
    static constexpr int kUnitsPerEm = 2048; // DejaVu Sans's

    EditedFonts()
    {
        const std::string sans = ReadFile(kSans);
        WriteFile(folder_ / "DejaVuSans.ttf", sans);
        WriteFile(folder_ / "GigantSans.ttf",
                  Renamed(WithSquareGlyph(sans, U'H', static_cast<int>(kGiantEms * kUnitsPerEm)),
                          "DejaVu", "Gigant"));
        WriteFile(folder_ / "BrokenSans.ttf",
                  Renamed(WithDamagedGlyph(sans, U'I'), "DejaVu", "Broken"));
        WriteFile(folder_ / "fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
                                          "\"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n  <dir>" +
                                              folder_.path() + "</dir>\n  <cachedir>" +
                                              folder_ / "cache" + "</cachedir>\n</fontconfig>\n");
        ::setenv("FONTCONFIG_FILE", (folder_ / "fonts.conf").c_str(), 1);
    }

    // The file of a family: "DejaVuSans", "GigantSans" or "BrokenSans".
    std::string File(const std::string& family) const { return folder_ / (family + ".ttf"); }

private:
    static constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ScratchFolder folder_;
};

// The program's one set of edited fonts, made on first use and kept to the end: the module's
// fontconfig reads from its folder until then.
inline const EditedFonts& TheEditedFonts()
{
    static const EditedFonts* const fonts = new EditedFonts;
    return *fonts;
}

} // namespace marquill_test
