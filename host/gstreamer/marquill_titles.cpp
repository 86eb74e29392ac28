// marquilltitles: a GStreamer element that lays the title strips of marquill-host strips over
// the video passing through it. It reads the strips' concat list, loads the picture of the
// stretch each frame falls in (one at a time) and blends it at the frame's bottom centre, where
// ffmpeg's overlay=(W-w)/2:H-h puts it; only the strip's pixels are touched, in the frame's own
// format, so the rest of the video passes unchanged.

#include <cairo.h>
#include <gst/gst.h>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "title_list.h"

namespace {

using marquill_gst::TitleEntry;

// The list and the one picture at hand.
class ShownTitles {
public:
    explicit ShownTitles(std::vector<TitleEntry> entries) : entries_(std::move(entries)) {}
    ShownTitles(const ShownTitles&) = delete;
    ShownTitles& operator=(const ShownTitles&) = delete;
    ~ShownTitles() { Drop(); }

    // The composition to lay over a frame of width x height at `milliseconds`; null when
    // nothing is shown then. Null with `why` set when the picture cannot be read.
    GstVideoOverlayComposition* At(uint64_t milliseconds, int width, int height, std::string& why)
    {
        const std::optional<size_t> index = marquill_gst::EntryAt(entries_, milliseconds);
        if (!index || entries_[*index].blank)
            return nullptr;
        if (composition_ == nullptr || *index != index_ || width != width_ || height != height_) {
            Drop();
            composition_ = Load(entries_[*index].file, width, height, why);
            index_ = *index;
            width_ = width;
            height_ = height;
        }
        return composition_;
    }

private:
    void Drop()
    {
        if (composition_ != nullptr)
            gst_video_overlay_composition_unref(composition_);
        composition_ = nullptr;
    }

    // The picture at `path` as one rectangle at the bottom centre of a width x height frame.
    static GstVideoOverlayComposition* Load(const std::string& path, int width, int height,
                                            std::string& why)
    {
        cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            why = path + ": " + cairo_status_to_string(cairo_surface_status(surface));
            cairo_surface_destroy(surface);
            return nullptr;
        }
        cairo_surface_flush(surface);
        const int stripWidth = cairo_image_surface_get_width(surface);
        const int stripHeight = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const size_t rowBytes = static_cast<size_t>(stripWidth) * 4;
        // Cairo's ARGB32 is premultiplied B, G, R, A in memory on this machine: the overlay's
        // own RGB format.
        GstBuffer* pixels = gst_buffer_new_allocate(nullptr, rowBytes * stripHeight, nullptr);
        GstMapInfo map;
        gst_buffer_map(pixels, &map, GST_MAP_WRITE);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < stripHeight; ++y)
            std::memcpy(map.data + rowBytes * y, data + static_cast<size_t>(stride) * y, rowBytes);
        gst_buffer_unmap(pixels, &map);
        cairo_surface_destroy(surface);
        gst_buffer_add_video_meta(pixels, GST_VIDEO_FRAME_FLAG_NONE,
                                  GST_VIDEO_OVERLAY_COMPOSITION_FORMAT_RGB,
                                  static_cast<guint>(stripWidth), static_cast<guint>(stripHeight));
        GstVideoOverlayRectangle* rectangle = gst_video_overlay_rectangle_new_raw(
            pixels, (width - stripWidth) / 2, height - stripHeight,
            static_cast<guint>(stripWidth), static_cast<guint>(stripHeight),
            GST_VIDEO_OVERLAY_FORMAT_FLAG_PREMULTIPLIED_ALPHA);
        gst_buffer_unref(pixels);
        GstVideoOverlayComposition* composition = gst_video_overlay_composition_new(rectangle);
        gst_video_overlay_rectangle_unref(rectangle);
        return composition;
    }

    std::vector<TitleEntry> entries_;
    GstVideoOverlayComposition* composition_ = nullptr;
    size_t index_ = 0;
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
    const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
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

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec)
{
    MarquillTitles* self = MARQUILL_TITLES(object);
    if (id != kPropertyLocation) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        return;
    }
    g_free(self->location);
    self->location = g_value_dup_string(value);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec)
{
    MarquillTitles* self = MARQUILL_TITLES(object);
    if (id != kPropertyLocation) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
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
        GST_ELEMENT_ERROR(self, RESOURCE, READ, ("Could not read the titles list"), ("%s", why.c_str()));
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

GstFlowReturn TransformFrame(GstVideoFilter* filter, GstVideoFrame* frame)
{
    MarquillTitles* self = MARQUILL_TITLES(filter);
    const GstClockTime pts = GST_BUFFER_PTS(frame->buffer);
    if (self->shown == nullptr || !GST_CLOCK_TIME_IS_VALID(pts))
        return GST_FLOW_OK;
    const guint64 time = gst_segment_to_stream_time(&GST_BASE_TRANSFORM(filter)->segment,
                                                    GST_FORMAT_TIME, pts);
    if (!GST_CLOCK_TIME_IS_VALID(time))
        return GST_FLOW_OK;
    std::string why;
    GstVideoOverlayComposition* composition = self->shown->At(
        time / GST_MSECOND, GST_VIDEO_FRAME_WIDTH(frame), GST_VIDEO_FRAME_HEIGHT(frame), why);
    if (composition == nullptr && !why.empty()) {
        GST_ELEMENT_ERROR(self, RESOURCE, READ, ("Could not read a title strip"), ("%s", why.c_str()));
        return GST_FLOW_ERROR;
    }
    if (composition != nullptr)
        gst_video_overlay_composition_blend(composition, frame);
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
    GstCaps* caps = gst_caps_from_string(GST_VIDEO_CAPS_MAKE(GST_VIDEO_OVERLAY_COMPOSITION_BLEND_FORMATS));
    gst_element_class_add_pad_template(elements,
                                       gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_element_class_add_pad_template(elements,
                                       gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);
    GstBaseTransformClass* transforms = GST_BASE_TRANSFORM_CLASS(klass);
    transforms->start = Start;
    transforms->stop = Stop;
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
