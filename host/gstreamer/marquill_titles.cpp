// marquilltitles: a GStreamer element that lays the title strips of marquill-host strips over
// the video passing through it. It reads the strips' concat lists, one for each band of the
// frame, and lays on each frame the picture of each band that ffmpeg's overlay would: the last
// whose start is at or before the frame's time, at the place the list's comment gives (the
// bottom centre, where overlay=(W-w)/2:H-h puts it, for a list without one). When downstream
// composes overlays itself (it accepts the caps feature meta:GstVideoOverlayComposition and the
// meta in the allocation query) the strip goes along as a GstVideoOverlayCompositionMeta and the
// frame is neither copied nor touched. Otherwise only the titles' pixels are touched, in the
// frame's own format, so the rest of the video passes unchanged: on 8-bit 4:2:0 video (what
// decoders give) the strip is turned into the frame's colour matrix once and laid on with its
// alpha; other formats go through GStreamer's overlay blending. Each strip is read and converted
// once, on a thread of its own while the strip before it is shown, so that the streaming thread
// only lays it on.

#include <cairo.h>
#include <gst/gst.h>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "title_list.h"

namespace {

using marquill_gst::BandPlace;
using marquill_gst::TitleEntry;

// One strip as read from its PNG: premultiplied B, G, R, A (cairo's ARGB32 on this machine).
struct StripPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // rows of width * 4 bytes
};

// A strip may be larger than the frame (it is laid centred and cut), but not beyond this many
// times the frame each way: its pixels and the planes made from them (two of doubles) are held
// while it is shown, and a strip that large is no strip of this video.
constexpr int64_t kStripBoundPerFrame = 2;

// The width and height that the PNG file at `path` declares in its header (its IHDR chunk, the
// first after the 8-byte signature), or none, with the reason in `why`.
std::optional<std::pair<int64_t, int64_t>> PngSize(const std::string& path, std::string& why)
{
    std::ifstream input(path, std::ios::binary);
    unsigned char header[24] = {};
    if (!input.read(reinterpret_cast<char*>(header), sizeof header)) {
        why = path + ": " + (input.is_open() ? "too short for a PNG file" : std::strerror(errno));
        return std::nullopt;
    }
    static const unsigned char kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                             0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (std::memcmp(header, kStart, sizeof kStart) != 0) {
        why = path + ": not a PNG file";
        return std::nullopt;
    }
    const auto bigEndian = [&](int at) {
        return int64_t{header[at]} << 24 | int64_t{header[at + 1]} << 16 |
               int64_t{header[at + 2]} << 8 | int64_t{header[at + 3]};
    };
    return std::pair{bigEndian(16), bigEndian(20)};
}

// The strip at `path`, for frames of `frameWidth` x `frameHeight`; none, with the reason in
// `why`, when it cannot be read or its header declares a size beyond kStripBoundPerFrame times
// the frame each way (refused before a pixel is decoded).
std::optional<StripPicture> ReadStrip(const std::string& path, int frameWidth, int frameHeight,
                                      std::string& why)
{
    const auto size = PngSize(path, why);
    if (!size)
        return std::nullopt;
    const int64_t widest = kStripBoundPerFrame * frameWidth;
    const int64_t highest = kStripBoundPerFrame * frameHeight;
    if (size->first > widest || size->second > highest) {
        why = path + ": a strip of " + std::to_string(size->first) + "x" +
              std::to_string(size->second) + " is larger than the " +
              std::to_string(kStripBoundPerFrame) + " times the frame each way (" +
              std::to_string(widest) + "x" + std::to_string(highest) +
              ") that a strip of this video may be";
        return std::nullopt;
    }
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

// The form a frame needs its strip in: PlanarStrip for 8-bit 4:2:0 video whose strip falls on
// even samples (of this matrix and range), the picture alone otherwise.
struct FrameForm {
    bool planar = false;
    GstVideoColorMatrix matrix = GST_VIDEO_COLOR_MATRIX_UNKNOWN;
    GstVideoColorRange range = GST_VIDEO_COLOR_RANGE_UNKNOWN;
    int width = 0; // the frame's, which bounds the strip's size
    int height = 0;

    bool operator==(const FrameForm&) const = default;
};

// One strip read and made ready for frames of one form; `why` says what went wrong when
// `picture` is missing.
struct ReadyStrip {
    size_t index = 0;
    FrameForm form;
    std::optional<StripPicture> picture;
    std::optional<PlanarStrip> planar;
    std::string why;
};

// Reads the strip of `ready` from `path` and converts it for its form.
void MakeReadyInto(ReadyStrip& ready, const std::string& path)
{
    const FrameForm& form = ready.form;
    ready.picture = ReadStrip(path, form.width, form.height, ready.why);
    if (ready.picture && form.planar) {
        double kr = 0.299, kb = 0.114;
        if (!gst_video_color_matrix_get_Kr_Kb(form.matrix, &kr, &kb)) {
            kr = 0.299;
            kb = 0.114;
        }
        ready.planar.emplace(*ready.picture, kr, kb, form.range == GST_VIDEO_COLOR_RANGE_0_255);
    }
}

// The strip of entry `index` at `path` read and made ready for `form`. Never throws: a failure,
// an allocation that fails among them, is the strip's `why`.
ReadyStrip MakeReady(size_t index, std::string path, FrameForm form) noexcept
{
    ReadyStrip ready;
    ready.index = index;
    ready.form = form;
    try {
        MakeReadyInto(ready, path);
    } catch (const std::bad_alloc&) {
        ready.picture.reset();
        ready.planar.reset();
        ready.why = path + ": not enough memory to read and convert the strip";
    } catch (const std::exception& error) {
        ready.picture.reset();
        ready.planar.reset();
        ready.why = path + ": " + error.what();
    }
    return ready;
}

// One band's list and the one picture at hand, in the form the frames have asked for, and the
// next picture being made ready beside it.
class ShownTitles {
public:
    // The entries of a list whose strips go at `place`, or at the bottom centre without one.
    ShownTitles(std::vector<TitleEntry> entries, std::optional<BandPlace> place)
        : entries_(std::move(entries)), place_(place)
    {
    }
    ShownTitles(const ShownTitles&) = delete;
    ShownTitles& operator=(const ShownTitles&) = delete;
    ~ShownTitles() { Drop(); }

    // True when a title is shown at `milliseconds`.
    bool Shows(uint64_t milliseconds) const
    {
        const std::optional<size_t> index = marquill_gst::EntryAt(entries_, milliseconds);
        return index && !entries_[*index].blank;
    }

    // The place the list was made for; none for a list without one.
    const std::optional<BandPlace>& place() const { return place_; }

    // Lays what is shown at `milliseconds` over `frame`, at the band's place. False, with `why`
    // set, when the picture cannot be read.
    bool LayOver(uint64_t milliseconds, GstVideoFrame* frame, std::string& why)
    {
        const std::optional<size_t> index = marquill_gst::EntryAt(entries_, milliseconds);
        if (!index || entries_[*index].blank)
            return true;
        const int width = GST_VIDEO_FRAME_WIDTH(frame), height = GST_VIDEO_FRAME_HEIGHT(frame);
        const GstVideoInfo& info = frame->info;
        FrameForm form{false, GST_VIDEO_COLOR_MATRIX_UNKNOWN, GST_VIDEO_COLOR_RANGE_UNKNOWN, width,
                       height};
        if (IsPlanar420(GST_VIDEO_INFO_FORMAT(&info)))
            form = {true, info.colorimetry.matrix, info.colorimetry.range, width, height};
        if (!Take(*index, form, why))
            return false;
        const auto [left, top] = CornerOn(width, height);
        if (ready_->planar && left % 2 == 0 && top % 2 == 0) {
            ready_->planar->LayOver(frame, left, top);
            return true;
        }
        gst_video_overlay_composition_blend(Composition(width, height), frame);
        return true;
    }

    // Attaches what is shown at `milliseconds` to `buffer` (writable, a frame of `width` x
    // `height`) as an overlay composition, added to the one it may carry already. False, with
    // `why` set, when the picture cannot be read.
    bool Attach(uint64_t milliseconds, GstBuffer* buffer, int width, int height, std::string& why)
    {
        const std::optional<size_t> index = marquill_gst::EntryAt(entries_, milliseconds);
        if (!index || entries_[*index].blank)
            return true;
        if (!Take(*index,
                  FrameForm{false, GST_VIDEO_COLOR_MATRIX_UNKNOWN, GST_VIDEO_COLOR_RANGE_UNKNOWN,
                            width, height},
                  why))
            return false;
        GstVideoOverlayComposition* ours = Composition(width, height);
        GstVideoOverlayCompositionMeta* before =
            gst_buffer_get_video_overlay_composition_meta(buffer);
        if (before == nullptr) {
            gst_buffer_add_video_overlay_composition_meta(buffer, ours);
            return true;
        }
        GstVideoOverlayComposition* both = gst_video_overlay_composition_copy(before->overlay);
        gst_video_overlay_composition_add_rectangle(
            both, gst_video_overlay_composition_get_rectangle(ours, 0));
        gst_buffer_remove_video_overlay_composition_meta(buffer, before);
        gst_buffer_add_video_overlay_composition_meta(buffer, both);
        gst_video_overlay_composition_unref(both);
        return true;
    }

private:
    // Makes entry `index` in `form` the picture at hand: the one made ready ahead when it is
    // that one, else read now; then starts making the next picture of the list ready.
    bool Take(size_t index, const FrameForm& form, std::string& why)
    {
        if (ready_ && ready_->index == index && ready_->form == form)
            return true;
        Drop();
        if (next_.valid()) {
            ReadyStrip next = next_.get();
            if (next.index == index && next.form == form)
                ready_ = std::move(next);
        }
        if (!ready_)
            ready_ = MakeReady(index, entries_[index].file, form);
        if (!ready_->picture) {
            why = ready_->why;
            ready_.reset();
            return false;
        }
        size_t after = index + 1;
        while (after < entries_.size() && entries_[after].blank)
            ++after;
        if (after < entries_.size())
            next_ = std::async(std::launch::async, MakeReady, after, entries_[after].file, form);
        return true;
    }

    // Where the picture at hand goes on a frame of `width` x `height`: the band's place, or the
    // bottom centre for a list that gives none.
    std::pair<int, int> CornerOn(int width, int height) const
    {
        if (place_)
            return {static_cast<int>(place_->left), static_cast<int>(place_->top)};
        const StripPicture& strip = *ready_->picture;
        return {(width - strip.width) / 2, height - strip.height};
    }

    // The picture at hand as one overlay rectangle at its place on a frame of `width` x
    // `height`; owned by this.
    GstVideoOverlayComposition* Composition(int width, int height)
    {
        if (composition_ == nullptr || width != width_ || height != height_) {
            if (composition_ != nullptr)
                gst_video_overlay_composition_unref(composition_);
            const auto [left, top] = CornerOn(width, height);
            composition_ = CompositionOf(*ready_->picture, left, top);
            width_ = width;
            height_ = height;
        }
        return composition_;
    }

    // Lets go of the picture at hand (not of the one being made ready).
    void Drop()
    {
        if (composition_ != nullptr)
            gst_video_overlay_composition_unref(composition_);
        composition_ = nullptr;
        ready_.reset();
    }

    std::vector<TitleEntry> entries_;
    std::optional<BandPlace> place_;
    std::optional<ReadyStrip> ready_;
    std::future<ReadyStrip> next_; // waited for when this goes
    GstVideoOverlayComposition* composition_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// The band's list read from `location`; none, with the reason in `why`, when it cannot be.
std::unique_ptr<ShownTitles> ReadListFile(const std::string& location, std::string& why)
{
    std::ifstream input(location, std::ios::binary);
    if (!input) {
        why = location + ": " + std::strerror(errno);
        return nullptr;
    }
    const std::string text((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
    const size_t slash = location.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : location.substr(0, slash);
    auto entries = marquill_gst::ReadTitleList(text, folder, why);
    if (!entries) {
        why = location + ": " + why;
        return nullptr;
    }
    return std::make_unique<ShownTitles>(std::move(*entries), marquill_gst::ReadBandPlace(text));
}

// Every band's titles, laid one after the other, the first band's first.
class ShownBands {
public:
    // The bands of the lists `location` names (BandListsOf); none, with the reason in `why`,
    // when one of them cannot be read.
    static std::unique_ptr<ShownBands> Read(const std::string& location, std::string& why)
    {
        auto shown = std::make_unique<ShownBands>();
        const auto exists = [](const std::string& path) {
            return ::access(path.c_str(), F_OK) == 0;
        };
        for (const std::string& list : marquill_gst::BandListsOf(location, exists)) {
            shown->lists_.push_back(list);
            shown->bands_.push_back(ReadListFile(list, why));
            if (!shown->bands_.back())
                return nullptr;
        }
        return shown;
    }

    // True when any band shows a title at `milliseconds`.
    bool Shows(uint64_t milliseconds) const
    {
        return std::any_of(bands_.begin(), bands_.end(),
                           [&](const auto& band) { return band->Shows(milliseconds); });
    }

    bool LayOver(uint64_t milliseconds, GstVideoFrame* frame, std::string& why)
    {
        for (const auto& band : bands_) {
            if (!band->LayOver(milliseconds, frame, why))
                return false;
        }
        return true;
    }

    bool Attach(uint64_t milliseconds, GstBuffer* buffer, int width, int height, std::string& why)
    {
        for (const auto& band : bands_) {
            if (!band->Attach(milliseconds, buffer, width, height, why))
                return false;
        }
        return true;
    }

    // The first list made for a frame other than `width` x `height`, and what it says, as
    // "LIST was made for a frame of WxH"; empty when every list that says was made for it.
    std::string OtherFrame(int width, int height) const
    {
        for (size_t i = 0; i < bands_.size(); ++i) {
            const std::optional<BandPlace>& place = bands_[i]->place();
            if (place && (place->frameWidth != width || place->frameHeight != height))
                return lists_[i] + " was made for a frame of " + std::to_string(place->frameWidth) +
                       "x" + std::to_string(place->frameHeight);
        }
        return "";
    }

private:
    std::vector<std::string> lists_;
    std::vector<std::unique_ptr<ShownTitles>> bands_;
};

} // namespace

G_BEGIN_DECLS

#define MARQUILL_TYPE_TITLES (marquill_titles_get_type())
G_DECLARE_FINAL_TYPE(MarquillTitles, marquill_titles, MARQUILL, TITLES, GstVideoFilter)

struct _MarquillTitles {
    GstVideoFilter parent;
    gchar* location;
    ShownBands* shown;
    gboolean warnedFrame;     // whether it has said that the lists were made for another frame
    gboolean askedDownstream; // whether downstream composes, since the caps were set
    gboolean attach;          // downstream composes: the strips go as overlay compositions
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

// Runs `body` and returns its result. An exception, an allocation that failed among them,
// becomes an element error and `failed` is returned: none may cross GStreamer's C frames, where
// it would end the whole process.
template <typename Result, typename Body>
Result Guarded(MarquillTitles* self, Result failed, Body&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("Not enough memory for the titles"),
                          ("an allocation failed"));
    } catch (const std::exception& error) {
        GST_ELEMENT_ERROR(self, CORE, FAILED, ("The titles failed"), ("%s", error.what()));
    }
    return failed;
}

gboolean Start(GstBaseTransform* transform)
{
    MarquillTitles* self = MARQUILL_TITLES(transform);
    return Guarded(self, gboolean{FALSE}, [&]() -> gboolean {
        if (self->location == nullptr) {
            GST_ELEMENT_ERROR(
                self, RESOURCE, NOT_FOUND, ("No titles list"),
                ("set location to the titles.ffconcat that marquill-host strips wrote"));
            return FALSE;
        }
        std::string why;
        std::unique_ptr<ShownBands> shown = ShownBands::Read(self->location, why);
        if (!shown) {
            GST_ELEMENT_ERROR(self, RESOURCE, READ, ("Could not read the titles list"),
                              ("%s", why.c_str()));
            return FALSE;
        }
        delete self->shown;
        self->shown = shown.release();
        self->warnedFrame = FALSE;
        return TRUE;
    });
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

// `caps` with the overlay composition feature added to (`add`) or taken from each structure,
// as GStreamer's own overlays write it: "memory:SystemMemory, meta:GstVideoOverlayComposition".
GstCaps* WithComposition(GstCaps* caps, bool add)
{
    GstCaps* result = gst_caps_new_empty();
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        GstCapsFeatures* features = gst_caps_features_copy(gst_caps_get_features(caps, i));
        if (!gst_caps_features_is_any(features)) {
            if (add)
                gst_caps_features_add(features,
                                      GST_CAPS_FEATURE_META_GST_VIDEO_OVERLAY_COMPOSITION);
            else
                gst_caps_features_remove(features,
                                         GST_CAPS_FEATURE_META_GST_VIDEO_OVERLAY_COMPOSITION);
        }
        result = gst_caps_merge_structure_full(
            result, gst_structure_copy(gst_caps_get_structure(caps, i)), features);
    }
    return result;
}

// Downstream is offered the frames with the overlay composition feature first, then without;
// upstream gets them without.
GstCaps* TransformCaps(GstBaseTransform*, GstPadDirection direction, GstCaps* caps, GstCaps* filter)
{
    GstCaps* result = WithComposition(caps, direction == GST_PAD_SINK);
    if (direction == GST_PAD_SINK)
        result = gst_caps_merge(result, gst_caps_copy(caps));
    if (filter != nullptr) {
        GstCaps* both = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(result);
        result = both;
    }
    return result;
}

// Says once, as a warning, when a list was made for frames of another size than the video's:
// its strips are laid at its places all the same, which are then not the titles' own.
gboolean SetInfo(GstVideoFilter* filter, GstCaps*, GstVideoInfo* in, GstCaps*, GstVideoInfo*)
{
    MarquillTitles* self = MARQUILL_TITLES(filter);
    self->askedDownstream = FALSE;
    self->attach = FALSE;
    return Guarded(self, gboolean{FALSE}, [&]() -> gboolean {
        if (self->shown == nullptr || self->warnedFrame)
            return TRUE;
        const std::string other =
            self->shown->OtherFrame(GST_VIDEO_INFO_WIDTH(in), GST_VIDEO_INFO_HEIGHT(in));
        if (!other.empty()) {
            GST_ELEMENT_WARNING(self, STREAM, FORMAT,
                                ("The titles were made for another frame size"),
                                ("%s, the video's frames are %dx%d", other.c_str(),
                                 GST_VIDEO_INFO_WIDTH(in), GST_VIDEO_INFO_HEIGHT(in)));
            self->warnedFrame = TRUE;
        }
        return TRUE;
    });
}

// True when downstream takes the frames with the overlay composition feature and says in the
// allocation query that it reads the meta: it lays the strip on itself.
bool DownstreamComposes(GstBaseTransform* transform)
{
    GstCaps* caps = gst_pad_get_current_caps(transform->srcpad);
    if (caps == nullptr)
        return false;
    bool composes = gst_caps_features_contains(gst_caps_get_features(caps, 0),
                                               GST_CAPS_FEATURE_META_GST_VIDEO_OVERLAY_COMPOSITION);
    if (composes) {
        GstQuery* query = gst_query_new_allocation(caps, FALSE);
        composes = gst_pad_peer_query(transform->srcpad, query) &&
                   gst_query_find_allocation_meta(
                       query, GST_VIDEO_OVERLAY_COMPOSITION_META_API_TYPE, nullptr);
        gst_query_unref(query);
    }
    gst_caps_unref(caps);
    return composes;
}

// A frame on which no title is shown passes through untouched: not made writable, so not
// copied. Downstream is asked once, at the first title after the caps are set, whether it
// composes.
void BeforeTransform(GstBaseTransform* transform, GstBuffer* buffer)
{
    MarquillTitles* self = MARQUILL_TITLES(transform);
    const std::optional<uint64_t> time = StreamMilliseconds(transform, buffer);
    const bool shows = self->shown != nullptr && time && self->shown->Shows(*time);
    if (shows && !self->askedDownstream) {
        self->attach = DownstreamComposes(transform);
        self->askedDownstream = TRUE;
    }
    gst_base_transform_set_passthrough(transform, !shows);
}

// Where downstream composes, the strip is attached to the buffer (made writable by sharing the
// frame's memory, which is neither copied nor mapped); otherwise the video filter maps the
// frame and TransformFrame lays the strip on.
GstFlowReturn TransformInPlace(GstBaseTransform* transform, GstBuffer* buffer)
{
    MarquillTitles* self = MARQUILL_TITLES(transform);
    return Guarded(self, GST_FLOW_ERROR, [&]() -> GstFlowReturn {
        if (!self->attach || gst_base_transform_is_passthrough(transform))
            return GST_BASE_TRANSFORM_CLASS(marquill_titles_parent_class)
                ->transform_ip(transform, buffer);
        const std::optional<uint64_t> time = StreamMilliseconds(transform, buffer);
        if (self->shown == nullptr || !time)
            return GST_FLOW_OK;
        const GstVideoInfo& info = GST_VIDEO_FILTER(transform)->out_info;
        std::string why;
        if (!self->shown->Attach(*time, buffer, GST_VIDEO_INFO_WIDTH(&info),
                                 GST_VIDEO_INFO_HEIGHT(&info), why)) {
            GST_ELEMENT_ERROR(self, RESOURCE, READ, ("Could not read a title strip"),
                              ("%s", why.c_str()));
            return GST_FLOW_ERROR;
        }
        return GST_FLOW_OK;
    });
}

GstFlowReturn TransformFrame(GstVideoFilter* filter, GstVideoFrame* frame)
{
    MarquillTitles* self = MARQUILL_TITLES(filter);
    return Guarded(self, GST_FLOW_ERROR, [&]() -> GstFlowReturn {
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
    });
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
                            "The titles.ffconcat list that marquill-host strips wrote; the lists "
                            "of its other bands (titles-2.ffconcat ...) are read from beside it",
                            nullptr,
                            static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    GstElementClass* elements = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(
        elements, "Marquill titles", "Filter/Editor/Video/Overlay/Subtitle",
        "Lays the title strips of marquill-host strips over the video", "Marquill");
    GstCaps* caps =
        gst_caps_from_string(GST_VIDEO_CAPS_MAKE(GST_VIDEO_OVERLAY_COMPOSITION_BLEND_FORMATS));
    GstCaps* composed = gst_caps_merge(WithComposition(caps, true), gst_caps_copy(caps));
    gst_element_class_add_pad_template(
        elements, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_element_class_add_pad_template(
        elements, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, composed));
    gst_caps_unref(caps);
    gst_caps_unref(composed);
    GstBaseTransformClass* transforms = GST_BASE_TRANSFORM_CLASS(klass);
    transforms->start = Start;
    transforms->stop = Stop;
    transforms->before_transform = BeforeTransform;
    transforms->transform_caps = TransformCaps;
    transforms->transform_ip = TransformInPlace;
    GST_VIDEO_FILTER_CLASS(klass)->set_info = SetInfo;
    GST_VIDEO_FILTER_CLASS(klass)->transform_frame_ip = TransformFrame;
}

static void marquill_titles_init(MarquillTitles* self)
{
    self->location = nullptr;
    self->shown = nullptr;
    self->warnedFrame = FALSE;
    self->askedDownstream = FALSE;
    self->attach = FALSE;
}

static gboolean PluginInit(GstPlugin* plugin)
{
    return gst_element_register(plugin, "marquilltitles", GST_RANK_NONE, MARQUILL_TYPE_TITLES);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, marquilltitles,
                  "Title strips of marquill-host laid over video", PluginInit, "0.1.0", "MIT/X11",
                  "Marquill", "Marquill")
