#include "commands/burn_arguments.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "commands/video_probe.h"

namespace marquill_host {
namespace {

// The encoding when nothing follows OUTPUT: H.264 at a quality few can tell from the source,
// or VP9 for WebM, which takes no H.264.
// The packets each input may have read ahead (ffmpeg's -thread_queue_size).
constexpr const char* kInputQueue = "1024";

const std::vector<std::string> kDefaultEncoding = {"-c:v", "libx264", "-crf", "18"};
const std::vector<std::string> kDefaultWebmEncoding = {"-c:v", "libvpx-vp9", "-crf",
                                                       "30",   "-b:v",       "0"};

bool EndsWith(const std::string& name, std::initializer_list<const char*> extensions)
{
    for (const char* extension : extensions) {
        const std::string_view tail(extension);
        if (name.size() >= tail.size() &&
            std::equal(
                tail.begin(), tail.end(), name.end() - static_cast<long>(tail.size()),
                [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
            return true;
    }
    return false;
}

// The streams of the video besides its picture, copied: the sound, the subtitles (turned into
// the one text format MP4 and WebM take) and, in Matroska, the attachments (fonts).
std::vector<std::string> OtherStreams(const std::string& output)
{
    std::vector<std::string> streams = {"-map", "0:a?", "-map", "0:s?", "-c:a", "copy"};
    if (EndsWith(output, {".mp4", ".m4v", ".mov"})) {
        streams.insert(streams.end(), {"-c:s", "mov_text"});
    } else if (EndsWith(output, {".webm"})) {
        streams.insert(streams.end(), {"-c:s", "webvtt"});
    } else {
        streams.insert(streams.end(), {"-c:s", "copy"});
        if (EndsWith(output, {".mkv", ".mka"}))
            streams.insert(streams.end(), {"-map", "0:t?", "-c:t", "copy"});
    }
    return streams;
}

} // namespace

// The filter graph that lays band after band over the video: [0:v] and the first band's
// pictures (input 1) make [b1], [b1] and the second band's make [b2], ..., the last [titled].
// Each band is placed where strips put it; a band's list ends on a blank picture, and the video
// goes on after it (eof_action=pass).
std::string FilterGraph(const std::vector<OverlayBand>& bands)
{
    if (bands.empty())
        return "[0:v]null[titled]";
    std::string graph;
    std::string under = "0:v";
    for (size_t i = 0; i < bands.size(); ++i) {
        const std::string made = i + 1 == bands.size() ? "titled" : "b" + std::to_string(i + 1);
        if (i > 0)
            graph += ";";
        graph += "[" + under + "][" + std::to_string(i + 1) +
                 ":v]overlay=" + std::to_string(bands[i].left) + ":" +
                 std::to_string(bands[i].top) + ":eof_action=pass[" + made + "]";
        under = made;
    }
    return graph;
}

std::vector<std::string> BurnArguments(const BurnOptions& options,
                                       const std::vector<OverlayBand>& bands)
{
    std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-hide_banner"};
    if (options.quiet)
        arguments.insert(arguments.end(), {"-loglevel", "error", "-nostats"});
    arguments.push_back(options.overwrite ? "-y" : "-n");
    // Each input read ahead far enough that its reading thread never waits on a full queue while
    // the encoder's threads take every core: with the default of 8 packets ffmpeg now and then
    // stalls for half a second over a video with two bands.
    arguments.insert(arguments.end(),
                     {"-thread_queue_size", kInputQueue, "-i", MediaUrlOf(options.video)});
    for (const OverlayBand& band : bands)
        arguments.insert(arguments.end(), {"-thread_queue_size", kInputQueue, "-safe", "0", "-f",
                                           "concat", "-i", band.list});
    // One filter thread: the concat reader's pictures and the video meet frame by frame in order.
    arguments.insert(arguments.end(), {"-filter_complex_threads", "1", "-filter_complex",
                                       FilterGraph(bands), "-map", "[titled]"});
    for (std::string& option : OtherStreams(options.output))
        arguments.push_back(std::move(option));
    const std::vector<std::string>& encoding = !options.encoder.empty() ? options.encoder
                                               : EndsWith(options.output, {".webm"})
                                                   ? kDefaultWebmEncoding
                                                   : kDefaultEncoding;
    arguments.insert(arguments.end(), encoding.begin(), encoding.end());
    arguments.push_back(MediaUrlOf(options.output));
    return arguments;
}

} // namespace marquill_host
