// The host program's info and render commands: the importer's description, the module found
// beside the program, and the PNG picture render writes of one markup.

#include "host_program_fixture.h"
#include "marquill/clip_defaults.h"
#include "png_picture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace marquill_test;

// Runs the host program as a separate process and judges it from outside, by exit status, printed
// text and the file it leaves. Run collects status, output and error text; WithModule adds what
// the command needs to find the module, and one test leaves it out on purpose. Status is checked
// before anything else, so that a failed run shows its own error text and not a confusing mismatch
// further on.
TEST_F(HostProgram, InfoDescribesTheHtmlClip)
{
    const RunResult result = Run(WithModule({"info"}));
    ASSERT_EQ(result.status, 0) << result.err;
    using namespace TavrinBased;
    const std::string expectedLines[] = {"Importer: Marquill",
                                         "record size: ",
                                         "0x01000000 (16777216)",
                                         std::string("format ") + kClipFormatName,
                                         std::to_string(kClipWidth) + " x " +
                                             std::to_string(kClipHeight),
                                         "pixel format " + std::to_string(kClipPixelFormat)};
    for (const std::string& expected : expectedLines) {
        EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
    }
}

TEST_F(HostProgram, InfoFindsTheModuleBesideTheProgramWithoutPlugin)
{
    const fs::path beside = fs::path(host_).parent_path() / "marquill.so";
    std::error_code missing;
    // With an error code to fill, equivalent returns false for a file that is not there instead of
    // throwing, so a build that keeps the module elsewhere skips the test.
    if (!fs::equivalent(beside, module_, missing))
        GTEST_SKIP() << "this build keeps the module away from the program";
    const RunResult result = Run({"info"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Module: " + beside.string()), std::string::npos) << result.out;
}

TEST_F(HostProgram, RenderWritesThePictureItReports)
{
    const fs::path png = Path("hello.png");
    const RunResult result =
        Run(WithModule({"render", kRedHello, "-o", png.string(), "--seek", "1500"}));
    ASSERT_EQ(result.status, 0) << result.err;
    int width = 0;
    int height = 0;
    // The size is read from the start of the output; both numbers must parse, since the loops and
    // corners below rely on them once they match the PNG's.
    ASSERT_EQ(std::sscanf(result.out.c_str(), "%dx%d", &width, &height), 2) << result.out;

    const SurfacePtr surface(cairo_image_surface_create_from_png(png.c_str()));
    ASSERT_EQ(cairo_surface_status(surface.get()), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(surface.get()), width);
    ASSERT_EQ(cairo_image_surface_get_height(surface.get()), height);
    const uint8_t* pixels = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    // Rows are stepped by cairo's stride, which may be more than width * 4. On a little-endian
    // machine the four bytes are blue, green, red, alpha.
    const auto pixel = [&](int x, int y) { return pixels + y * stride + x * 4; };

    int opaqueRed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = pixel(x, y);
            // The comparison adds 1 or 0. Cairo's premultiplied colours equal the straight ones at
            // alpha 255, so blended edge pixels stay out of the count.
            opaqueRed += p[3] == 255 && p[2] == 255 && p[1] == 0 && p[0] == 0;
        }
    }
    EXPECT_GT(opaqueRed, 100);
    for (const auto& [x, y] :
         {std::pair{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}}) {
        SCOPED_TRACE(testing::Message() << "corner " << x << "," << y);
        EXPECT_EQ(pixel(x, y)[3], 0);
    }
}

TEST_F(HostProgram, RenderOfMarkupWithoutFontElementFailsWithTheRenderersError)
{
    const fs::path png = Path("nothing.png");
    const RunResult result =
        Run(WithModule({"render", "<span size=\"48\">Hello</span>", "-o", png.string()}));
    EXPECT_EQ(result.status, kExitFailed);
    EXPECT_NE(result.err.find("marquill-host: drawing the markup: error 10021017: "),
              std::string::npos)
        << result.err;
    // A failed drawing must leave no file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(png));
}

} // namespace
