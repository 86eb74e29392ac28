// The commands of marquill-host. Each returns the exit status on success and throws HostError
// when an operation fails or UsageError for a bad input file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "module_loader.h"

namespace marquill_host {

// The module a command loads: `plugin` (--plugin PATH) when given, else marquill.so beside this
// program, else the installed module from this program's folder. Throws HostError naming the
// places looked at when none exists.
inline std::string FindModulePath(const std::string& plugin)
{
    return marquill_host_side::FindModule(plugin, {"marquill.so", MARQUILL_INSTALLED_MODULE});
}

// Prints the importer information and the movie description.
int RunInfo(const InfoOptions& options);

// Draws one markup and writes it to a PNG file; prints the picture's size as "WxH".
int RunRender(const RenderOptions& options);

// Writes the raw video of a cue file to standard output.
int RunStream(const StreamOptions& options);

// One band of strips: the concat list of its pictures and where they go on the frame.
struct StripBand {
    std::string list; // the list's path
    int64_t left = 0; // the pictures' top-left corner on the frame
    int64_t top = 0;
    uint32_t width = 0; // every picture of the band has this size
    uint32_t height = 0;
};

// What a strips run made: its bands, and the exit status (0, or kExitInterrupted when Ctrl-C
// cut the lists short).
struct StripsMade {
    std::vector<StripBand> bands;
    int status = 0;
};

// Writes the PNG strips of a cue file and their concat lists into `options.folder`, saying on
// standard output what it wrote.
StripsMade MakeStrips(const StripsOptions& options);

// MakeStrips, for the command line.
int RunStrips(const StripsOptions& options);

// Lays the titles over a video with ffmpeg: strips made in a temporary folder, removed at the
// end. Returns 0, or kExitInterrupted after Ctrl-C; throws HostError when ffmpeg fails.
int RunBurn(const BurnOptions& options);

} // namespace marquill_host
