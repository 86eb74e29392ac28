// The GStreamer element marquilltitles, loaded from the build as MARQUILL_GST_PLUGINS names it,
// in a pipeline of test frames into an appsink: the strip goes on as an overlay composition
// where the sink says it composes, and is laid into the frame's pixels everywhere else; frames
// without a title pass as they came.

#include "scratch_files.h"

#include <cairo.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using marquill_test::ScratchFolder;
using marquill_test::WriteFile;

constexpr int kWidth = 160, kHeight = 90;
constexpr int kStripWidth = 64, kStripHeight = 16;

// An opaque white strip of kStripWidth x kStripHeight as a PNG.
void WriteWhiteStrip(const std::string& path)
{
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kStripWidth, kStripHeight);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgba(cairo, 1, 1, 1, 1);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// A transparent PNG of `width` x `height`, written row by row through libpng so that a picture
// of gigabytes never lies in memory: its rows of zeros pack into a few megabytes.
void WriteTransparentPng(const std::string& path, int width, int height)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ASSERT_FALSE(setjmp(png_jmpbuf(png)));
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(width) * 4);
    for (int y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    ASSERT_EQ(std::fclose(file), 0);
}

// Answers the allocation query on the sink's pad, saying that the sink reads overlay
// compositions, as a sink that composes them itself does.
GstPadProbeReturn SayComposes(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    if (GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION)
        return GST_PAD_PROBE_OK;
    gst_query_add_allocation_meta(query, GST_VIDEO_OVERLAY_COMPOSITION_META_API_TYPE, nullptr);
    return GST_PAD_PROBE_HANDLED;
}

// What one frame came out as.
struct Frame {
    guint rectangles = 0; // in its overlay composition, if it has one
    int x = 0, y = 0;
    guint width = 0, height = 0;
    int lowestLuma = 255, highestLuma = 0;    // over the strip's place in the frame
    std::vector<std::pair<int, int>> corners; // of every rectangle of the composition
    std::vector<uint8_t> luma;                // kWidth x kHeight

    // The lowest and highest luma of the strip whose top-left corner is at (left, top).
    std::pair<int, int> LumaRange(int left, int top) const
    {
        int lowest = 255, highest = 0;
        for (int row = top; row < top + kStripHeight; ++row) {
            for (int column = left; column < left + kStripWidth; ++column) {
                lowest = std::min<int>(lowest, luma[size_t(row) * kWidth + size_t(column)]);
                highest = std::max<int>(highest, luma[size_t(row) * kWidth + size_t(column)]);
            }
        }
        return {lowest, highest};
    }
};

class TitlesElement : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* plugins = std::getenv("MARQUILL_GST_PLUGINS");
        if (plugins == nullptr)
            GTEST_SKIP() << "MARQUILL_GST_PLUGINS is not set: this build has no element to load "
                            "(a sanitizer build)";
        gst_init(nullptr, nullptr);
        gst_registry_scan_path(gst_registry_get(), plugins);
        for (const char* element : {"marquilltitles", "videotestsrc", "appsink"}) {
            GstElementFactory* factory = gst_element_factory_find(element);
            if (factory == nullptr)
                GTEST_SKIP() << "GStreamer has no " << element
                             << "; scripts/bootstrap.sh installs it";
            gst_object_unref(factory);
        }
        WriteWhiteStrip(folder_ / "white.png");
        // Frame 0 (0 ms) without a title, frames 1 and 2 with it, frames 3 and 4 without.
        WriteFile(folder_ / "titles.ffconcat", "ffconcat version 1.0\n"
                                               "file 'blank.png'\nduration 0.100\n"
                                               "file 'white.png'\nduration 0.200\n"
                                               "file 'blank.png'\nduration 0.040\n");
    }

    // Five black I420 frames at 10 a second through the element into an appsink of `caps`;
    // with `composes`, the sink answers the allocation query with the overlay meta.
    // The pipeline's error goes to `failure` where it is given, else fails the test.
    // The pipeline's first warning goes to `warned` where it is given.
    std::vector<Frame> Run(const std::string& caps, bool composes, std::string* failed = nullptr,
                           std::string* warned = nullptr)
    {
        const std::string description =
            "videotestsrc num-buffers=5 pattern=black ! video/x-raw,format=I420,width=" +
            std::to_string(kWidth) + ",height=" + std::to_string(kHeight) +
            ",framerate=10/1 ! marquilltitles location=" + folder_ / "titles.ffconcat" +
            " ! appsink name=out sync=false caps=\"" + caps + "\"";
        GError* error = nullptr;
        GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
        if (pipeline == nullptr) {
            ADD_FAILURE() << description << ": " << (error ? error->message : "");
            g_clear_error(&error);
            return {};
        }
        GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
        if (composes) {
            GstPad* pad = gst_element_get_static_pad(sink, "sink");
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, SayComposes, nullptr,
                              nullptr);
            gst_object_unref(pad);
        }
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        std::vector<Frame> frames;
        GstSample* sample = nullptr;
        // Each frame within 10 s, so that a pipeline that fails ends the loop instead of
        // leaving it waiting for frames that never come.
        const GstClockTime wait = 10 * GST_SECOND;
        while ((g_signal_emit_by_name(sink, "try-pull-sample", wait, &sample), sample != nullptr)) {
            frames.push_back(Read(sample));
            gst_sample_unref(sample);
        }
        GstBus* bus = gst_element_get_bus(pipeline);
        if (warned != nullptr) {
            if (GstMessage* warning = gst_bus_pop_filtered(bus, GST_MESSAGE_WARNING)) {
                gchar* debug = nullptr;
                gst_message_parse_warning(warning, &error, &debug);
                *warned = std::string(error->message) + ": " + (debug ? debug : "");
                g_free(debug);
                g_clear_error(&error);
                gst_message_unref(warning);
            }
        }
        GstMessage* failure = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
        if (failure != nullptr) {
            gchar* debug = nullptr;
            gst_message_parse_error(failure, &error, &debug);
            const std::string message = std::string(error->message) + ": " + (debug ? debug : "");
            if (failed != nullptr)
                *failed = message;
            else
                ADD_FAILURE() << message;
            g_free(debug);
            g_clear_error(&error);
            gst_message_unref(failure);
        }
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(sink);
        gst_object_unref(pipeline);
        return frames;
    }

    static Frame Read(GstSample* sample)
    {
        Frame frame;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (GstVideoOverlayCompositionMeta* meta =
                gst_buffer_get_video_overlay_composition_meta(buffer)) {
            frame.rectangles = gst_video_overlay_composition_n_rectangles(meta->overlay);
            gst_video_overlay_rectangle_get_render_rectangle(
                gst_video_overlay_composition_get_rectangle(meta->overlay, 0), &frame.x, &frame.y,
                &frame.width, &frame.height);
            for (guint i = 0; i < frame.rectangles; ++i) {
                int x = 0, y = 0;
                guint width = 0, height = 0;
                gst_video_overlay_rectangle_get_render_rectangle(
                    gst_video_overlay_composition_get_rectangle(meta->overlay, i), &x, &y, &width,
                    &height);
                frame.corners.emplace_back(x, y);
            }
        }
        GstVideoInfo info;
        EXPECT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
        GstVideoFrame mapped;
        if (!gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ)) {
            ADD_FAILURE() << "cannot map a frame";
            return frame;
        }
        const auto* luma = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
        for (int y = 0; y < kHeight; ++y)
            frame.luma.insert(frame.luma.end(), luma + y * stride, luma + y * stride + kWidth);
        for (int y = kHeight - kStripHeight; y < kHeight; ++y) {
            for (int x = (kWidth - kStripWidth) / 2; x < (kWidth + kStripWidth) / 2; ++x) {
                frame.lowestLuma = std::min<int>(frame.lowestLuma, luma[y * stride + x]);
                frame.highestLuma = std::max<int>(frame.highestLuma, luma[y * stride + x]);
            }
        }
        gst_video_frame_unmap(&mapped);
        return frame;
    }

    ScratchFolder folder_;
};

TEST_F(TitlesElement, AttachesTheStripWhereTheSinkComposesAndLaysItOnEverywhereElse)
{
    const char* composed = "video/x-raw(memory:SystemMemory, meta:GstVideoOverlayComposition)";
    const struct {
        const char* name;
        const char* caps;
        bool composes;
        bool attached;
    } cases[] = {
        {"the sink composes", composed, true, true},
        {"the feature, but no meta in the allocation query", composed, false, false},
        {"plain video", "video/x-raw", false, false},
        {"the meta in the allocation query, but not the feature", "video/x-raw", true, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<Frame> frames = Run(test.caps, test.composes);
        ASSERT_EQ(frames.size(), 5u);
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            const Frame& frame = frames[i];
            const bool titled = i == 1 || i == 2;
            EXPECT_EQ(frame.rectangles, titled && test.attached ? 1u : 0u);
            if (frame.rectangles == 1) {
                // At the frame's bottom centre, where the pixels would have gone.
                EXPECT_EQ(frame.x, (kWidth - kStripWidth) / 2);
                EXPECT_EQ(frame.y, kHeight - kStripHeight);
                EXPECT_EQ(frame.width, guint(kStripWidth));
                EXPECT_EQ(frame.height, guint(kStripHeight));
            }
            if (titled && !test.attached) {
                // White laid over the whole strip: limited range white is 235.
                EXPECT_GE(frame.lowestLuma, 230);
            } else {
                // Black as it came: limited range black is 16, untouched.
                EXPECT_EQ(frame.lowestLuma, 16);
                EXPECT_EQ(frame.highestLuma, 16);
            }
        }
    }
}

TEST_F(TitlesElement, RefusesAStripBeyondTwiceTheFrameFromItsHeaderAndLaysOneWithin)
{
    // The frame is 160 x 90: a strip up to 320 x 180 is laid (centred and cut), one larger
    // either way is refused before its pixels are decoded, 16,000 x 16,000 (a gigabyte of
    // pixels, a few megabytes of file) among them.
    const struct {
        int width, height;
        bool laid;
    } cases[] = {
        {2 * kWidth, 2 * kHeight, true},
        {2 * kWidth + 1, kHeight, false},
        {kWidth, 2 * kHeight + 1, false},
        {16000, 16000, false},
    };
    for (const auto& test : cases) {
        const std::string size = std::to_string(test.width) + "x" + std::to_string(test.height);
        SCOPED_TRACE(size);
        WriteTransparentPng(folder_ / "white.png", test.width, test.height);
        std::string failure;
        const std::vector<Frame> frames = Run("video/x-raw", false, &failure);
        if (test.laid) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(frames.size(), 5u);
            continue;
        }
        EXPECT_LT(frames.size(), 5u);
        EXPECT_NE(failure.find(folder_ / "white.png"), std::string::npos) << failure;
        EXPECT_NE(failure.find("a strip of " + size + " is larger than the 2 times the frame"),
                  std::string::npos)
            << failure;
    }
}

TEST_F(TitlesElement, LaysEveryBandAtThePlaceItsListGivesAndWarnsOfAnotherFrameSize)
{
    // Band 1 at the top left from frame 1 to frame 3, band 2 lower right on frames 2 and 3: on
    // frame 2 both show, each from its own list.
    const auto list = [](const std::string& frame, int left, int top, const char* blank,
                         const char* before, const char* shown) {
        return "ffconcat version 1.0\n# marquill-host strips: frame " + frame + ", at " +
               std::to_string(left) + "," + std::to_string(top) + ", " +
               std::to_string(kStripWidth) + "x" + std::to_string(kStripHeight) + "\nfile '" +
               blank + "'\nduration " + before + "\nfile 'white.png'\nduration " + shown +
               "\nfile '" + blank + "'\nduration 0.040\n";
    };
    const std::pair<int, int> places[] = {{4, 6}, {90, 70}};
    const struct {
        const char* name;
        std::string frame;
        bool warns;
    } sizes[] = {{"the video's frame", "160x90", false}, {"another frame", "1920x1080", true}};
    const char* composed = "video/x-raw(memory:SystemMemory, meta:GstVideoOverlayComposition)";
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.name);
        WriteFile(folder_ / "titles.ffconcat", list(size.frame, places[0].first, places[0].second,
                                                    "blank.png", "0.050", "0.300"));
        WriteFile(folder_ / "titles-2.ffconcat", list(size.frame, places[1].first, places[1].second,
                                                      "blank-2.png", "0.150", "0.200"));
        for (const bool composes : {true, false}) {
            SCOPED_TRACE(composes ? "composed downstream" : "laid into the pixels");
            std::string warned;
            const std::vector<Frame> frames =
                Run(composes ? composed : "video/x-raw", composes, nullptr, &warned);
            ASSERT_EQ(frames.size(), 5u);
            EXPECT_EQ(warned.find("1920x1080, the video's frames are 160x90") != std::string::npos,
                      size.warns)
                << warned;
            for (size_t i = 0; i < frames.size(); ++i) {
                SCOPED_TRACE(i);
                const bool shown[] = {i >= 1 && i <= 3, i >= 2 && i <= 3};
                std::vector<std::pair<int, int>> corners;
                for (size_t band = 0; band < 2; ++band) {
                    if (shown[band])
                        corners.push_back(places[band]);
                    if (composes)
                        continue;
                    const auto [lowest, highest] =
                        frames[i].LumaRange(places[band].first, places[band].second);
                    if (shown[band]) {
                        EXPECT_GE(lowest, 230);
                    } else {
                        EXPECT_EQ(highest, 16);
                    }
                }
                EXPECT_EQ(frames[i].corners, composes ? corners : decltype(corners){});
            }
        }
    }
}

} // namespace
