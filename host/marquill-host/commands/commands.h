// The commands of marquill-host. Each returns the exit status on success and throws HostError
// when an operation fails or UsageError for a bad input file.
#pragma once

#include <string>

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

// Writes the PNG strips of a cue file and their concat list into a folder.
int RunStrips(const StripsOptions& options);

} // namespace marquill_host
