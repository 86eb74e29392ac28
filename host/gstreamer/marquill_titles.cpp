// marquilltitles: a GStreamer element that lays the title strips of marquill-host strips over
// the video passing through it. It reads the strips' concat list, loads the picture of the
// stretch each frame falls in (one at a time) and lays it at the frame's bottom centre, where
// ffmpeg's overlay=(W-w)/2:H-h puts it; only the titles' pixels are touched, in the frame's own
// format, so the rest of the video passes unchanged. On 8-bit 4:2:0 video (what decoders give)
// the strip is turned into the frame's colour matrix once and laid on with its alpha; other
// formats go through GStreamer's overlay blending.

#include <cairo.h>
#include <gst/gst.h>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "title_list.h"

namespace {

using marquill_gst::TitleEntry;

// One strip as read from its PNG: premultiplied B, G, R, A (cairo's ARGB32 on this machine).
struct StripPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // rows of width * 4 bytes
};

std::optional<StripPicture> ReadStrip(const std::string& path, std::string& why)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        why = path + ": " + cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_surface_flush(surface);
    StripPicture strip;
    strip.width = cairo_image_surface_get_width(surface);
    strip.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const size_t rowBytes = static_cast<size_t>(strip.width) * 4;
    strip.pixels.resize(rowBytes * static_cast<size_t>(strip.height));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < strip.height; ++y)
        std::memcpy(strip.pixels.data() + rowBytes * static_cast<size_t>(y),
                    data + static_cast<size_t>(stride) * static_cast<size_t>(y), rowBytes);
    cairo_surface_destroy(surface);
    return strip;
}

// The strip as one overlay rectangle at (x, y), for gst_video_overlay_composition_blend, which
// lays it on a frame of any format.
GstVideoOverlayComposition* CompositionOf(const StripPicture& strip, int x, int y)
{
    const size_t bytes = strip.pixels.size();
    GstBuffer* pixels = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    gst_buffer_fill(pixels, 0, strip.pixels.data(), bytes);
    gst_buffer_add_video_meta(pixels, GST_VIDEO_FRAME_FLAG_NONE,
                              GST_VIDEO_OVERLAY_COMPOSITION_FORMAT_RGB,
                              static_cast<guint>(strip.width), static_cast<guint>(strip.height));
    GstVideoOverlayRectangle* rectangle = gst_video_overlay_rectangle_new_raw(
        pixels, x, y, static_cast<guint>(strip.width), static_cast<guint>(strip.height),
        GST_VIDEO_OVERLAY_FORMAT_FLAG_PREMULTIPLIED_ALPHA);
    gst_buffer_unref(pixels);
    GstVideoOverlayComposition* composition = gst_video_overlay_composition_new(rectangle);
    gst_video_overlay_rectangle_unref(rectangle);
    return composition;
}

// x * y / 255, rounded, for bytes.
unsigned MultiplyBytes(unsigned x, unsigned y)
{
    const unsigned product = x * y + 128;
    return (product + (product >> 8)) >> 8;
}

// The strip made ready, once, for frames of 8-bit 4:2:0 video (I420, YV12, NV12, NV21) of one
// colour matrix and range: luma and chroma premultiplied by their alpha, chroma and its alpha
// averaged over each 2 x 2 block as the frame samples them, and the span of each row that has
// any alpha, so that laying it on a frame touches only the titles' pixels.
struct PlanarStrip {
    int width = 0;                                         // even
    int height = 0;                                        // even
    std::vector<uint8_t> luma, lumaAlpha;                  // width x height
    std::vector<uint8_t> blue, red, chromaAlpha;           // width / 2 x height / 2
    std::vector<std::pair<int, int>> lumaRows, chromaRows; // [first, last) with alpha

    PlanarStrip(const StripPicture& strip, double kr, double kb, bool fullRange)
        : width(strip.width & ~1), height(strip.height & ~1), luma(size_t(width) * size_t(height)),
          lumaAlpha(luma.size()), blue(luma.size() / 4), red(luma.size() / 4),
          chromaAlpha(luma.size() / 4)
    {
        const double kg = 1 - kr - kb;
        const double lumaScale = fullRange ? 255 : 219, lumaBase = fullRange ? 0 : 16;
        const double chromaScale = fullRange ? 255 : 224;
        std::vector<double> cb(luma.size()), cr(luma.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &strip.pixels[(size_t(y) * size_t(strip.width) + size_t(x)) * 4];
                const size_t at = size_t(y) * size_t(width) + size_t(x);
                const double a = p[3];
                lumaAlpha[at] = p[3];
                if (p[3] == 0)
                    continue;
                // Premultiplied colour over alpha is the straight colour, 0 ... 1.
                const double b = p[0] / a, g = p[1] / a, r = p[2] / a;
                const double e = kr * r + kg * g + kb * b;
                const double straightLuma = lumaBase + lumaScale * e;
                luma[at] = static_cast<uint8_t>(std::lround(straightLuma * a / 255));
                cb[at] = 128 + chromaScale * (b - e) / (2 * (1 - kb));
                cr[at] = 128 + chromaScale * (r - e) / (2 * (1 - kr));
            }
        }
        for (int y = 0; y < height / 2; ++y) {
            for (int x = 0; x < width / 2; ++x) {
                double alpha = 0, blueSum = 0, redSum = 0;
                for (const int dy : {0, 1}) {
                    for (const int dx : {0, 1}) {
                        const size_t at = size_t(2 * y + dy) * size_t(width) + size_t(2 * x + dx);
                        alpha += lumaAlpha[at];
                        blueSum += lumaAlpha[at] * cb[at];
                        redSum += lumaAlpha[at] * cr[at];
                    }
                }
                const size_t at = size_t(y) * size_t(width / 2) + size_t(x);
                chromaAlpha[at] = static_cast<uint8_t>(std::lround(alpha / 4));
                blue[at] = static_cast<uint8_t>(std::lround(blueSum / (4 * 255)));
                red[at] = static_cast<uint8_t>(std::lround(redSum / (4 * 255)));
            }
        }
        lumaRows = Spans(lumaAlpha, width, height);
        chromaRows = Spans(chromaAlpha, width / 2, height / 2);
    }

    static std::vector<std::pair<int, int>> Spans(const std::vector<uint8_t>& alpha, int w, int h)
    {
        std::vector<std::pair<int, int>> rows(size_t(h), {0, 0});
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = &alpha[size_t(y) * size_t(w)];
            int first = 0, last = w;
            while (first < w && row[first] == 0)
                ++first;
            while (last > first && row[last - 1] == 0)
                --last;
            rows[size_t(y)] = {first, last};
        }
        return rows;
    }

    // Lays plane `values` (with `alpha`, `w` wide) over the frame's component at (left, top),
    // its samples `step` bytes apart, cut to the component's `columns` x `lines`.
    static void LayOver(const std::vector<uint8_t>& values, const std::vector<uint8_t>& alpha,
                        const std::vector<std::pair<int, int>>& rows, int w, uint8_t* target,
                        int stride, int step, int left, int top, int columns, int lines)
    {
        for (int y = 0; y < int(rows.size()); ++y) {
            const int line = top + y;
            if (line < 0 || line >= lines)
                continue;
            const int first = std::max(rows[size_t(y)].first, -left);
            const int last = std::min(rows[size_t(y)].second, columns - left);
            uint8_t* out = target + ptrdiff_t(line) * stride + ptrdiff_t(left + first) * step;
            const size_t at = size_t(y) * size_t(w);
            for (int x = first; x < last; ++x, out += step) {
                const unsigned a = alpha[at + size_t(x)];
                if (a == 0)
                    continue;
                *out = static_cast<uint8_t>(values[at + size_t(x)] + MultiplyBytes(*out, 255 - a));
            }
        }
    }

    void LayOver(GstVideoFrame* frame, int left, int top) const
    {
        const int frameWidth = GST_VIDEO_FRAME_WIDTH(frame),
                  frameHeight = GST_VIDEO_FRAME_HEIGHT(frame);
        LayOver(luma, lumaAlpha, lumaRows, width,
                static_cast<uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(frame, GST_VIDEO_COMP_Y)),
                GST_VIDEO_FRAME_COMP_STRIDE(frame, GST_VIDEO_COMP_Y),
                GST_VIDEO_FRAME_COMP_PSTRIDE(frame, GST_VIDEO_COMP_Y), left, top, frameWidth,
                frameHeight);
        const int chromaColumns = (frameWidth + 1) / 2, chromaLines = (frameHeight + 1) / 2;
        const std::pair<int, const std::vector<uint8_t>*> components[] = {{GST_VIDEO_COMP_U, &blue},
                                                                          {GST_VIDEO_COMP_V, &red}};
        for (const auto& [component, values] : components)
            LayOver(*values, chromaAlpha, chromaRows, width / 2,
                    static_cast<uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(frame, component)),
                    GST_VIDEO_FRAME_COMP_STRIDE(frame, component),
                    GST_VIDEO_FRAME_COMP_PSTRIDE(frame, component), left / 2, top / 2,
                    chromaColumns, chromaLines);
    }
};

// True for the 8-bit 4:2:0 formats PlanarStrip lays itself on.
bool IsPlanar420(GstVideoFormat format)
{
    return format == GST_VIDEO_FORMAT_I420 || format == GST_VIDEO_FORMAT_YV12 ||
           format == GST_VIDEO_FORMAT_NV12 || format == GST_VIDEO_FORMAT_NV21;
}

// The list and the one picture at hand, in the forms the frames have asked for.
class ShownTitles {
public:
    explicit ShownTitles(std::vector<TitleEntry> entries) : entries_(std::move(entries)) {}
    ShownTitles(const ShownTitles&) = delete;
    ShownTitles& operator=(const ShownTitles&) = delete;
    ~ShownTitles() { Drop(); }

    // True when a title is shown at `milliseconds`.
    bool Shows(uint64_t milliseconds) const
    {
        const std::optional<size_t> index = marquill_gst::EntryAt(entries_, milliseconds);
        return index && !entries_[*index].blank;
    }

    // Lays what is shown at `milliseconds` over `frame`, at the frame's bottom centre. False,
    // with `why` set, when the picture cannot be read.
    bool LayOver(uint64_t milliseconds, GstVideoFrame* frame, std::string& why)
    {
        const std::optional<size_t> index = marquill_gst::EntryAt(entries_, milliseconds);
        if (!index || entries_[*index].blank)
            return true;
        if (!strip_ || *index != index_) {
            Drop();
            strip_ = ReadStrip(entries_[*index].file, why);
            if (!strip_)
                return false;
            index_ = *index;
        }
        const int width = GST_VIDEO_FRAME_WIDTH(frame), height = GST_VIDEO_FRAME_HEIGHT(frame);
        const int left = (width - strip_->width) / 2, top = height - strip_->height;
        const GstVideoInfo& info = frame->info;
        if (IsPlanar420(GST_VIDEO_INFO_FORMAT(&info)) && left % 2 == 0 && top % 2 == 0) {
            const GstVideoColorimetry& colour = info.colorimetry;
            if (!planar_ || matrix_ != colour.matrix || range_ != colour.range) {
                double kr = 0.299, kb = 0.114;
                if (!gst_video_color_matrix_get_Kr_Kb(colour.matrix, &kr, &kb)) {
                    kr = 0.299;
                    kb = 0.114;
                }
                planar_.emplace(*strip_, kr, kb, colour.range == GST_VIDEO_COLOR_RANGE_0_255);
                matrix_ = colour.matrix;
                range_ = colour.range;
            }
            planar_->LayOver(frame, left, top);
            return true;
        }
        if (composition_ == nullptr || width != width_ || height != height_) {
            if (composition_ != nullptr)
                gst_video_overlay_composition_unref(composition_);
            composition_ = CompositionOf(*strip_, left, top);
            width_ = width;
            height_ = height;
        }
        gst_video_overlay_composition_blend(composition_, frame);
        return true;
    }

private:
    void Drop()
    {
        if (composition_ != nullptr)
            gst_video_overlay_composition_unref(composition_);
        composition_ = nullptr;
        strip_.reset();
        planar_.reset();
    }

    std::vector<TitleEntry> entries_;
    size_t index_ = 0;
    std::optional<StripPicture> strip_;
    std::optional<PlanarStrip> planar_;
    GstVideoColorMatrix matrix_ = GST_VIDEO_COLOR_MATRIX_UNKNOWN;
    GstVideoColorRange range_ = GST_VIDEO_COLOR_RANGE_UNKNOWN;
    GstVideoOverlayComposition* composition_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// The titles list read from `location`; none, with the reason in `why`, when it cannot be.
std::optional<std::vector<TitleEntry>> ReadListFile(const std::string& location, std::string& why)
{
    std::ifstream input(location, std::ios::binary);
    if (!input) {
        why = location + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
    const size_t slash = location.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : location.substr(0, slash);
    auto entries = marquill_gst::ReadTitleList(text, folder, why);
    if (!entries)
        why = location + ": " + why;
    return entries;
}

} // namespace

G_BEGIN_DECLS

#define MARQUILL_TYPE_TITLES (marquill_titles_get_type())
G_DECLARE_FINAL_TYPE(MarquillTitles, marquill_titles, MARQUILL, TITLES, GstVideoFilter)

struct _MarquillTitles {
    GstVideoFilter parent;
    gchar* location;
    ShownTitles* shown;
};

G_END_DECLS

G_DEFINE_TYPE(MarquillTitles, marquill_titles, GST_TYPE_VIDEO_FILTER)

namespace {

enum { kPropertyLocation = 1 };

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* property)
{
    MarquillTitles* self = MARQUILL_TITLES(object);
    if (id != kPropertyLocation) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property);
        return;
    }
    g_free(self->location);
    self->location = g_value_dup_string(value);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* property)
{
    MarquillTitles* self = MARQUILL_TITLES(object);
    if (id != kPropertyLocation) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property);
        return;
    }
    g_value_set_string(value, self->location);
}

gboolean Start(GstBaseTransform* transform)
{
    MarquillTitles* self = MARQUILL_TITLES(transform);
    if (self->location == nullptr) {
        GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("No titles list"),
                          ("set location to the titles.ffconcat that marquill-host strips wrote"));
        return FALSE;
    }
    std::string why;
    auto entries = ReadListFile(self->location, why);
    if (!entries) {
        GST_ELEMENT_ERROR(self, RESOURCE, READ, ("Could not read the titles list"),
                          ("%s", why.c_str()));
        return FALSE;
    }
    delete self->shown;
    self->shown = new ShownTitles(std::move(*entries));
    return TRUE;
}

gboolean Stop(GstBaseTransform* transform)
{
    MarquillTitles* self = MARQUILL_TITLES(transform);
    delete self->shown;
    self->shown = nullptr;
    return TRUE;
}

// The stream time of `buffer` in milliseconds, or none.
std::optional<uint64_t> StreamMilliseconds(GstBaseTransform* transform, GstBuffer* buffer)
{
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(pts))
        return std::nullopt;
    const guint64 time = gst_segment_to_stream_time(&transform->segment, GST_FORMAT_TIME, pts);
    if (!GST_CLOCK_TIME_IS_VALID(time))
        return std::nullopt;
    return time / GST_MSECOND;
}

// A frame on which no title is shown passes through untouched: not made writable, so not
// copied.
void BeforeTransform(GstBaseTransform* transform, GstBuffer* buffer)
{
    MarquillTitles* self = MARQUILL_TITLES(transform);
    const std::optional<uint64_t> time = StreamMilliseconds(transform, buffer);
    gst_base_transform_set_passthrough(transform, self->shown == nullptr || !time ||
                                                      !self->shown->Shows(*time));
}

GstFlowReturn TransformFrame(GstVideoFilter* filter, GstVideoFrame* frame)
{
    MarquillTitles* self = MARQUILL_TITLES(filter);
    const std::optional<uint64_t> time =
        StreamMilliseconds(GST_BASE_TRANSFORM(filter), frame->buffer);
    if (self->shown == nullptr || !time)
        return GST_FLOW_OK;
    std::string why;
    if (!self->shown->LayOver(*time, frame, why)) {
        GST_ELEMENT_ERROR(self, RESOURCE, READ, ("Could not read a title strip"),
                          ("%s", why.c_str()));
        return GST_FLOW_ERROR;
    }
    return GST_FLOW_OK;
}

void Finalize(GObject* object)
{
    MarquillTitles* self = MARQUILL_TITLES(object);
    delete self->shown;
    g_free(self->location);
    G_OBJECT_CLASS(marquill_titles_parent_class)->finalize(object);
}

} // namespace

static void marquill_titles_class_init(MarquillTitlesClass* klass)
{
    GObjectClass* objects = G_OBJECT_CLASS(klass);
    objects->set_property = SetProperty;
    objects->get_property = GetProperty;
    objects->finalize = Finalize;
    g_object_class_install_property(
        objects, kPropertyLocation,
        g_param_spec_string("location", "Location",
                            "The titles.ffconcat list that marquill-host strips wrote", nullptr,
                            static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    GstElementClass* elements = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(
        elements, "Marquill titles", "Filter/Editor/Video/Overlay/Subtitle",
        "Lays the title strips of marquill-host strips over the video", "Marquill");
    GstCaps* caps =
        gst_caps_from_string(GST_VIDEO_CAPS_MAKE(GST_VIDEO_OVERLAY_COMPOSITION_BLEND_FORMATS));
    gst_element_class_add_pad_template(
        elements, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_element_class_add_pad_template(
        elements, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);
    GstBaseTransformClass* transforms = GST_BASE_TRANSFORM_CLASS(klass);
    transforms->start = Start;
    transforms->stop = Stop;
    transforms->before_transform = BeforeTransform;
    GST_VIDEO_FILTER_CLASS(klass)->transform_frame_ip = TransformFrame;
}

static void marquill_titles_init(MarquillTitles* self)
{
    self->location = nullptr;
    self->shown = nullptr;
}

static gboolean PluginInit(GstPlugin* plugin)
{
    return gst_element_register(plugin, "marquilltitles", GST_RANK_NONE, MARQUILL_TYPE_TITLES);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, marquilltitles,
                  "Title strips of marquill-host laid over video", PluginInit, "0.1.0", "MIT/X11",
                  "Marquill", "Marquill")
