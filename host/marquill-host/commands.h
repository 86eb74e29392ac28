// The commands of marquill-host. Each returns the exit status on success and throws HostError
// when an operation fails or UsageError for a bad input file.
#pragma once

#include "command_line.h"

namespace marquill_host {

// Prints the importer information and the movie description.
int RunInfo(const InfoOptions& options);

// Draws one markup and writes it to a PNG file; prints the picture's size as "WxH".
int RunRender(const RenderOptions& options);

// Writes the raw video of a cue file to standard output.
int RunStream(const StreamOptions& options);

} // namespace marquill_host
