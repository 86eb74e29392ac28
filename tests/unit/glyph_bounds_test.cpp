// A glyph's box known before it is drawn: the box a face finds from a glyph's outline (or its
// strike's metrics) holds every pixel of the image it then draws, and an outline's lies within
// OutlineInkShortfall of that image's ink, so that a picture refused by the boxes would have been
// refused once drawn. Both
// rasterisers refuse a picture beyond the limits before drawing its glyphs, and FreeType's
// refusal of a glyph for its size refuses the picture, where a damaged glyph is left out.

#include "edited_font.h"
#include "font_face.h"
#include "heap_in_use.h"
#include "paragraph_rasteriser.h"
#include "render_limits.h"
#include "text_handles.h"
#include "text_rasteriser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace TavrinBased;
using marquill_test::TheEditedFonts;

namespace TavrinBased {

std::ostream& operator<<(std::ostream& out, const PixelBox& box)
{
    return out << "[" << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom
               << ")";
}

} // namespace TavrinBased

namespace {

const std::string kFonts = "/usr/share/fonts/truetype/";
constexpr color_t kBlack{0, 0, 0, 255};
// What a refused giant glyph may leave on the heap at its highest: far less than its bitmap,
// and far less than any picture near the limits.
constexpr uint64_t kRefusalHeapBytes = uint64_t{24} * 1024 * 1024;

bool Holds(const PixelBox& outer, const PixelBox& inner)
{
    return inner.Empty() || (outer.left <= inner.left && outer.top <= inner.top &&
                             outer.right >= inner.right && outer.bottom >= inner.bottom);
}

// Whether `ink` holds `box` less the shortfall an outline drawn at `size` may have on each
// side: the least ink the rasterisers count on before drawing.
bool WithinTheShortfall(const PixelBox& box, const PixelBox& ink, unsigned size)
{
    const long most = OutlineInkShortfall(size);
    return Holds(ink,
                 PixelBox{box.left + most, box.top + most, box.right - most, box.bottom - most});
}

PixelBox ImageBox(const GlyphImage& image)
{
    return PixelBox{image.left, image.top, image.left + image.width, image.top + image.height};
}

// A face of `file` in a FreeType library of its own.
class OpenedFace {
public:
    explicit OpenedFace(const std::string& file)
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) == 0)
            library_.reset(library);
        face_ = FontFace::Open(library_.get(), file, 0);
    }

    FontFace* get() const { return face_.get(); }

    unsigned GlyphOf(char32_t character, unsigned size) const
    {
        hb_codepoint_t glyph = 0;
        hb_font_get_nominal_glyph(face_->HbFontAt(size), character, &glyph);
        return glyph;
    }

private:
    FtLibraryPtr library_;
    std::unique_ptr<FontFace> face_;
};

// What breaks the bounds of `glyph` of `face` at `size` with `settings` against the image drawn
// of it: empty when nothing does. The control box holds the exact bounds, and both hold the
// image's ink; an antialiased outline's image is its control box's pixels, and an outline's ink
// reaches to within OutlineInkShortfall of each edge of its exact bounds.
std::string BrokenBound(FontFace& face, unsigned glyph, unsigned size,
                        const RenderSettings& settings)
{
    const GlyphBounds control = face.BoundsOfGlyph(glyph, size, settings, false);
    const GlyphBounds exact = face.BoundsOfGlyph(glyph, size, settings, true);
    GlyphImage image;
    if (!face.DrawGlyph(glyph, size, settings, image) || image.beyondRenderer)
        return "not drawn";
    std::ostringstream broken;
    if (control.fate != exact.fate)
        return "the fates differ";
    if (control.fate != GlyphFate::Drawn) {
        if (!image.ink.Empty())
            broken << "ink " << image.ink << " of a glyph left out";
        return broken.str();
    }
    if (!Holds(control.box, exact.box))
        broken << "control box " << control.box << " misses exact " << exact.box << "; ";
    if (!Holds(control.box, ImageBox(image)))
        broken << "control box " << control.box << " misses image " << ImageBox(image) << "; ";
    if (!Holds(exact.box, image.ink))
        broken << "exact " << exact.box << " misses ink " << image.ink << "; ";
    if (exact.edgesInked != (!image.IsColour() && settings.antialias))
        broken << "edges inked told wrong; ";
    // A one-bit image may round its edges inward.
    if (!image.IsColour() && settings.antialias && !Holds(ImageBox(image), control.box))
        broken << "image " << ImageBox(image) << " smaller than " << control.box << "; ";
    if (exact.edgesInked && !WithinTheShortfall(exact.box, image.ink, size))
        broken << "ink " << image.ink << " further inside " << exact.box << "; ";
    return broken.str();
}

} // namespace

TEST(GlyphBounds, HoldTheDrawnImageAndReachNearItsInk)
{
    const RenderSettings light;
    RenderSettings unhinted;
    unhinted.hinting = false;
    RenderSettings autohinted;
    autohinted.autohint = true;
    RenderSettings mono;
    mono.antialias = false;
    const struct {
        const char* file;
        const char32_t* text;
        std::vector<unsigned> sizes;
    } fonts[] = {
        {"dejavu/DejaVuSans.ttf", U"Hag@Wjy,.'~|fi\u00c5\u0416", {7, 12, 33, 48, 200}},
        {"dejavu/DejaVuSerif-BoldItalic.ttf", U"fQjg)\u00e7", {9, 48, 150}},
        {"dejavu/DejaVuSansMono-Oblique.ttf", U"_-0&\\", {13, 96}},
        {"liberation2/LiberationSans-Regular.ttf", U"Wfgy%", {11, 72}},
        // A colour strike of 109 pixels, scaled to the size asked.
        {"noto/NotoColorEmoji.ttf", U"\U0001F600\U0001F44D\u2764\U0001F1EB", {16, 109, 300}},
    };
    const struct {
        const char* name;
        const RenderSettings* settings;
    } settingsCases[] = {
        {"light hinting", &light},
        {"no hinting", &unhinted},
        {"autohinted", &autohinted},
        {"one bit", &mono},
    };
    for (const auto& font : fonts) {
        const OpenedFace face(kFonts + font.file);
        ASSERT_NE(face.get(), nullptr) << font.file;
        for (const auto& settings : settingsCases) {
            for (const unsigned size : font.sizes) {
                for (const char32_t* c = font.text; *c != 0; ++c) {
                    SCOPED_TRACE(testing::Message()
                                 << font.file << ", " << settings.name << ", size " << size
                                 << ", U+" << std::hex << static_cast<unsigned>(*c));
                    const unsigned glyph = face.GlyphOf(*c, size);
                    ASSERT_NE(glyph, 0u);
                    EXPECT_EQ(BrokenBound(*face.get(), glyph, size, *settings.settings), "");
                }
            }
        }
    }
}

// Every glyph of a few fonts, the marks, the blanks and the empty glyphs among them.
TEST(GlyphBounds, HoldEveryGlyphOfAFont)
{
    RenderSettings mono;
    mono.antialias = false;
    RenderSettings light;
    for (const char* file : {"dejavu/DejaVuSans.ttf", "dejavu/DejaVuSerif-BoldItalic.ttf",
                             "liberation2/LiberationSans-Regular.ttf"}) {
        const OpenedFace face(kFonts + file);
        ASSERT_NE(face.get(), nullptr) << file;
        for (const unsigned size : {11u, 64u}) {
            const unsigned glyphs =
                hb_face_get_glyph_count(hb_font_get_face(face.get()->HbFontAt(size)));
            ASSERT_GT(glyphs, 1000u);
            for (const RenderSettings* settings : {&light, &mono}) {
                for (unsigned glyph = 0; glyph < glyphs; ++glyph) {
                    EXPECT_EQ(BrokenBound(*face.get(), glyph, size, *settings), "")
                        << file << ", size " << size << (settings->antialias ? "" : ", one bit")
                        << ", glyph " << glyph;
                }
            }
        }
    }
}

TEST(GlyphBounds, TellAGlyphTooLargeForItsSizeFromADamagedOne)
{
    const OpenedFace giant(TheEditedFonts().File("GigantSans"));
    const OpenedFace broken(TheEditedFonts().File("BrokenSans"));
    ASSERT_NE(giant.get(), nullptr);
    ASSERT_NE(broken.get(), nullptr);
    const RenderSettings settings;
    for (const unsigned size : {1000u, 2000u, 6000u}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        // The square's box, found without drawing it: 11.7 em a side from the origin.
        const GlyphBounds square =
            giant.get()->BoundsOfGlyph(giant.GlyphOf(U'H', size), size, settings, true);
        ASSERT_EQ(square.fate, GlyphFate::Drawn);
        const auto side = static_cast<long>(marquill_test::EditedFonts::kGiantEms * size);
        EXPECT_LE(std::labs(square.box.right - square.box.left - side), 2) << square.box;
        EXPECT_LE(std::labs(square.box.bottom - square.box.top - side), 2) << square.box;
        EXPECT_EQ(
            broken.get()->BoundsOfGlyph(broken.GlyphOf(U'I', size), size, settings, false).fate,
            GlyphFate::LeftOut);
        GlyphImage image;
        EXPECT_FALSE(broken.get()->DrawGlyph(broken.GlyphOf(U'I', size), size, settings, image));
        EXPECT_FALSE(image.beyondRenderer);
    }
    // At 6000 pixels the square passes what FreeType's rasteriser addresses: it refuses it for
    // its size, without drawing.
    GlyphImage image;
    EXPECT_TRUE(giant.get()->DrawGlyph(giant.GlyphOf(U'H', 6000), 6000, settings, image));
    EXPECT_TRUE(image.beyondRenderer);
    EXPECT_EQ(image.width, 0);
}

TEST(GlyphBounds, PicturesBeyondTheLimitsAreRefusedBeforeTheirGlyphsAreDrawn)
{
    TheEditedFonts();
    const struct {
        const char* name;
        bool paragraphs;
    } rasterisers[] = {{"single line", false}, {"paragraphs", true}};
    const struct {
        const char* what;
        const char* text;
        const char* face;
        unsigned size;
    } titles[] = {
        {"a giant glyph", "Hi", "Gigant Sans", 1000},
        {"a giant glyph", "Hi", "Gigant Sans", 2000},
        {"a giant glyph", "Hi", "Gigant Sans", 6000},
        // Pictures that their advance alone makes too wide: no glyph need be drawn to know.
        {"letters", "abcdefgh", "DejaVu Sans", 6000},
        {"hexadecimal boxes", "\u0378\u0379\u0380\u0381\u0382", "DejaVu Sans", 6000},
    };
    for (const auto& rasteriser : rasterisers) {
        for (const auto& title : titles) {
            SCOPED_TRACE(testing::Message()
                         << rasteriser.name << ", " << title.what << " at " << title.size);
            marquill_test::HeapPeak peak;
            const uint64_t before = marquill_test::HeapInUse();
            const TextRaster raster =
                rasteriser.paragraphs
                    ? RasteriseParagraphs(0, title.size, title.text, title.face, kBlack)
                    : RasteriseTextLine(0, title.size, title.text, title.face, kBlack);
            const uint64_t highest = peak.Highest();
            EXPECT_EQ(raster.refusal, RasterRefusal::BeyondBitmapLimits);
            EXPECT_FALSE(raster.bitmap);
            // The size reported is beyond the limits.
            EXPECT_FALSE(FitsBitmapLimits(raster.width, raster.height))
                << raster.width << " x " << raster.height;
            if (!marquill_test::kSanitizedHeap) {
                EXPECT_LT(highest, before + kRefusalHeapBytes) << highest - before;
            }
        }
    }
}

TEST(GlyphBounds, ADamagedGlyphIsLeftOutOfAPictureThatIsDrawn)
{
    TheEditedFonts();
    for (const bool paragraphs : {false, true}) {
        SCOPED_TRACE(paragraphs ? "paragraphs" : "single line");
        const auto draw = [&](const char* text) {
            return paragraphs ? RasteriseParagraphs(0, 40, text, "Broken Sans", kBlack)
                              : RasteriseTextLine(0, 40, text, "Broken Sans", kBlack);
        };
        const TextRaster withBroken = draw("HIH");
        EXPECT_EQ(withBroken.refusal, RasterRefusal::None);
        EXPECT_TRUE(withBroken.bitmap);
    }
}
