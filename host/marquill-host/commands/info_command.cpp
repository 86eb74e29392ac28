// info: what the importer says about itself and its movie.

#include <cinttypes>
#include <cstdio>

#include "base/errors.h"
#include "commands/commands.h"
#include "zglobal.h"

namespace marquill_host {
namespace {

void PrintImporterInfo(const TavrinBased::ImporterInfo& info)
{
    // "%s" must not be given a null pointer, so a missing name is printed as a placeholder.
    std::printf("Importer: %s\n", info.name != nullptr ? info.name : "(no name)");
    std::printf("  record size: %" PRIu32 " bytes\n", info.size);
    std::printf("  version:     0x%08" PRIX32 " (%" PRIu32 ")\n", info.version, info.version);
    std::printf("  flags:       0x%08" PRIX32 " (%" PRIu32 ")\n", info.flags, info.flags);
}

void PrintStream(uint32_t index, const TavrinBased::StreamInfo& stream)
{
    std::printf("  stream %" PRIu32 ": %" PRIu32 " x %" PRIu32 ", pixel format %" PRIu32
                ", pixel aspect %g\n",
                index, stream.width, stream.height, stream.pixelFormat, stream.pixelAspect);
}

void PrintMovieInfo(const TavrinBased::MovieInfo& movie)
{
    std::printf("Movie 0: format %s, %" PRIu32 " stream(s)\n",
                movie.formatName != nullptr ? movie.formatName : "(none)", movie.streamCount);
    // A null stream table lists nothing even when streamCount is above zero, so the line above may
    // announce more streams than follow it.
    for (uint32_t i = 0; movie.streams != nullptr && i < movie.streamCount; ++i)
        PrintStream(i, movie.streams[i]);
}

// GetMovieInfo reports a bad index by throwing the module's exception.
const TavrinBased::MovieInfo& MovieInfoOf(TavrinBased::IAVImporter& importer)
{
    const TavrinBased::MovieInfo* movie = nullptr;
    try {
        movie = importer.GetMovieInfo(0);
    } catch (IZelkorException& error) {
        // Caught here rather than left to the handler around the whole command, so that the
        // message names the step that failed.
        throw HostError("reading the movie description", DescribeError(error));
    }
    if (movie == nullptr)
        throw HostError("reading the movie description", "the importer returned none");
    return *movie;
}

// Prints as it goes: the importer information comes before the clip is opened, so it is still
// shown when opening fails. The movie description is read only after Open has succeeded.
int DescribeModule(const marquill_host_side::PluginModule& module)
{
    const marquill_host_side::ImporterPtr importer = module.CreateImporter();
    std::printf("Module: %s\n", module.path().c_str());
    const TavrinBased::ImporterInfo* info = importer->GetImporterInfo();
    if (info == nullptr)
        throw HostError("reading the importer information", "the importer returned none");
    PrintImporterInfo(*info);
    // Cleared just before Open, so that an error left by an earlier call is not reported as the
    // reason this one failed.
    ClearLastError();
    if (!importer->Open(""))
        ThrowLastError("opening the clip");
    std::printf("Movies: %u\n", importer->GetMovieCount());
    PrintMovieInfo(MovieInfoOf(*importer));
    return 0;
}

} // namespace

int RunInfo(const InfoOptions& options)
{
    // Declared outside the lambda so that the module outlives the importer made in DescribeModule
    // and is still loaded while an exception it threw is handled.
    const marquill_host_side::PluginModule module(FindModulePath(options.plugin));
    return CatchModuleExceptions([&] { return DescribeModule(module); });
}

} // namespace marquill_host
