// Font choice: the fallback list's copies of what fontconfig answers (each font's file, face
// index, colour and characters, and its rendering settings at a size) checked against
// fontconfig's own answers to the same request.

#include "font_choice.h"
#include "fontconfig_query.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace TavrinBased;

namespace {

// The first characters of the pages around the ones a set has, and the last of each, beside a
// few inside: where a copy that shifts or masks wrongly would differ.
std::vector<char32_t> EdgesAround(const std::vector<char32_t>& characters)
{
    std::vector<char32_t> edges;
    for (char32_t c : characters) {
        const uint32_t at = c;
        const uint32_t page = at & ~uint32_t{0xFF};
        for (uint32_t near : {page, page + 0x1F, page + 0x20, page + 0xFF, page + 0x100, at - 1, at,
                              at + 1, at + 32, at + 256})
            edges.push_back(near);
        if (page >= 0x100)
            edges.push_back(page - 1);
    }
    return edges;
}

// fontconfig's sorted, trimmed list for `family`, which FontList copies.
FcFontSetPtr SortedFor(const char* family)
{
    FcResult result = FcResultNoMatch;
    return FcFontSetPtr(
        FcFontSort(nullptr, marquill_test::FontListQuery(family).get(), FcTrue, nullptr, &result));
}

bool Flag(const FcPattern* font, const char* object, bool fallback)
{
    FcBool value = fallback ? FcTrue : FcFalse;
    FcPatternGetBool(font, object, 0, &value);
    return value != FcFalse;
}

// What FcFontRenderPrepare gives `font` at `pixelSize`, read as the engine reads it.
RenderSettings PreparedSettings(const char* family, FcPattern* font, unsigned pixelSize)
{
    const FcPatternPtr prepared(
        FcFontRenderPrepare(nullptr, marquill_test::FontListQuery(family, pixelSize).get(), font));
    int style = FC_HINT_SLIGHT;
    FcPatternGetInteger(prepared.get(), FC_HINT_STYLE, 0, &style);
    RenderSettings settings;
    settings.antialias = Flag(prepared.get(), FC_ANTIALIAS, true);
    settings.hinting = Flag(prepared.get(), FC_HINTING, true) && style != FC_HINT_NONE;
    settings.autohint = Flag(prepared.get(), FC_AUTOHINT, false);
    settings.embeddedBitmaps = Flag(prepared.get(), FC_EMBEDDED_BITMAP, true);
    return settings;
}

} // namespace

TEST(Coverage, HasWhatTheCopiedSetHasAndNothingElse)
{
    const struct {
        const char* name;
        std::vector<char32_t> characters;
    } cases[] = {
        {"empty", {}},
        {"page edges", {0x0, 0x1F, 0x20, 0xFF, 0x100, 0x1FF, 0x4E00, 0xFFFF, 0x10000, 0x10FFFF}},
        {"scattered", {0x41, 0x627, 0x915, 0x94D, 0x4E2D, 0x6587, 0x1F600, 0x1F3FD, 0xE0001}},
        {"one full page",
         [] {
             std::vector<char32_t> page;
             for (char32_t c = 0x300; c < 0x400; ++c)
                 page.push_back(c);
             return page;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FcCharSet* set = FcCharSetCreate();
        for (char32_t character : c.characters)
            FcCharSetAddChar(set, character);
        const Coverage coverage(set);
        for (char32_t probe : EdgesAround(c.characters))
            EXPECT_EQ(coverage.Has(probe), FcCharSetHasChar(set, probe) != FcFalse)
                << std::hex << "U+" << static_cast<unsigned>(probe);
        EXPECT_FALSE(coverage.Has(0x10FFFE));
        FcCharSetDestroy(set);
    }
    EXPECT_FALSE(Coverage(nullptr).Has(0x41));
}

TEST(FontList, CopiesEachFontOfFontconfigsSortedListWithItsCharacters)
{
    for (const char* family : {"DejaVu Sans", "DejaVu Serif"}) {
        SCOPED_TRACE(family);
        FontList list(ResolveFontFace(family));
        const FcFontSetPtr sorted = SortedFor(family);
        ASSERT_TRUE(sorted);
        ASSERT_EQ(list.Fonts().size(), static_cast<size_t>(sorted->nfont));
        for (size_t i = 0; i < list.Fonts().size(); ++i) {
            const FontCandidate& font = list.Fonts()[i];
            const FcPattern* expected = sorted->fonts[i];
            FcChar8* file = nullptr;
            int index = -1;
            FcCharSet* charset = nullptr;
            ASSERT_EQ(FcPatternGetString(expected, FC_FILE, 0, &file), FcResultMatch);
            FcPatternGetInteger(expected, FC_INDEX, 0, &index);
            ASSERT_EQ(FcPatternGetCharSet(expected, FC_CHARSET, 0, &charset), FcResultMatch);
            SCOPED_TRACE(font.file);
            EXPECT_EQ(font.file, reinterpret_cast<const char*>(file));
            EXPECT_EQ(font.index, index);
            EXPECT_EQ(font.colour, Flag(expected, FC_COLOR, false));
            // Every character a font may be asked for, against fontconfig's own set.
            size_t differences = 0;
            for (char32_t c = 0; c <= 0x10FFFF; ++c)
                differences += list.Covers(i, c) != (FcCharSetHasChar(charset, c) != FcFalse);
            EXPECT_EQ(differences, 0u);
        }
        EXPECT_FALSE(list.Covers(list.Fonts().size(), 'A'));
    }
}

TEST(FontList, GivesEachFontTheRenderingSettingsTheConfigurationGivesIt)
{
    // Sizes on both sides of the test fonts' rule that leaves DejaVu unhinted below 7.5 pixels,
    // each asked twice, so that a font is found again where it was found first.
    const unsigned sizes[] = {6, 48, 7, 8, 6, 48};
    const char* const family = "DejaVu Sans";
    FontList list(ResolveFontFace(family));
    const FcFontSetPtr sorted = SortedFor(family);
    ASSERT_TRUE(sorted);
    ASSERT_EQ(list.Fonts().size(), static_cast<size_t>(sorted->nfont));
    for (unsigned size : sizes) {
        for (size_t i = 0; i < list.Fonts().size(); ++i) {
            SCOPED_TRACE(list.Fonts()[i].file + " at " + std::to_string(size));
            const RenderSettings expected = PreparedSettings(family, sorted->fonts[i], size);
            const RenderSettings settings = list.SettingsFor(i, size);
            EXPECT_EQ(settings.antialias, expected.antialias);
            EXPECT_EQ(settings.hinting, expected.hinting);
            EXPECT_EQ(settings.autohint, expected.autohint);
            EXPECT_EQ(settings.embeddedBitmaps, expected.embeddedBitmaps);
        }
    }
    // The rules the answers must show: DejaVu Sans first, hinted from 7.5 pixels up.
    ASSERT_FALSE(list.Fonts().empty());
    EXPECT_NE(list.Fonts()[0].file.find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_FALSE(list.SettingsFor(0, 6).hinting);
    EXPECT_TRUE(list.SettingsFor(0, 8).hinting);
    // Past the list: the engine's defaults.
    EXPECT_EQ(list.SettingsFor(list.Fonts().size(), 48), RenderSettings{});
}
