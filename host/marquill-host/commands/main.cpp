// marquill-host: a command-line host for the Marquill importer plug-in. It loads the module with
// the dynamic loader and drives it through the host interfaces alone.

#include <malloc.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <variant>

#include "base/errors.h"
#include "commands/added_fonts.h"
#include "commands/commands.h"
#include "commands/interruption.h"
#include "zglobal.h"

namespace {

using namespace marquill_host;

struct Dispatch {
    int operator()(const HelpRequest& request) const
    {
        std::fputs(UsageText(request.command).c_str(), stdout);
        return 0;
    }
    int operator()(const VersionRequest&) const
    {
        std::printf("marquill-host %s\n", MARQUILL_VERSION);
        return 0;
    }
    int operator()(const InfoOptions& options) const { return RunInfo(options); }
    int operator()(const RenderOptions& options) const { return RunRender(options); }
    int operator()(const StreamOptions& options) const { return RunStream(options); }
    int operator()(const StripsOptions& options) const { return RunStrips(options); }
    int operator()(const BurnOptions& options) const { return RunBurn(options); }
};

// The --fonts-dir of a command that draws; empty for the others.
struct FontsDirOf {
    std::string operator()(const RenderOptions& options) const { return options.fontsDir; }
    std::string operator()(const StreamOptions& options) const { return options.titles.fontsDir; }
    std::string operator()(const StripsOptions& options) const { return options.titles.fontsDir; }
    std::string operator()(const BurnOptions& options) const { return options.titles.fontsDir; }
    template <typename Other>
    std::string operator()(const Other&) const
    {
        return "";
    }
};

int RunCommand(const Command& command)
{
    const std::string fontsDir = std::visit(FontsDirOf{}, command);
    // A generated font configuration is removed however the run ends: Ctrl-C is caught from
    // before it is written, and the command stops at its next look at the signal (a second
    // Ctrl-C still ends the program at once, but for burn, which waits for ffmpeg).
    std::optional<InterruptWatch> watch;
    if (!fontsDir.empty())
        watch.emplace(std::holds_alternative<BurnOptions>(command)
                          ? InterruptWatch::Repeat::kNoted
                          : InterruptWatch::Repeat::kEndsProgram);
    // Set before the module, and fontconfig with it, is loaded; kept until it is unloaded.
    const AddedFonts fonts(fontsDir);
    return std::visit(Dispatch{}, command);
}

int Run(int argc, char** argv)
{
    try {
        return RunCommand(ParseCommandLine(argc, argv));
    } catch (const UsageError& error) {
        PrintUsageError(error);
        return kExitUsage;
    } catch (const HostError& error) {
        PrintError(error);
        return kExitFailed;
    } catch (IZelkorException& error) {
        PrintError(HostError("the module failed", DescribeError(error)));
        return kExitFailed;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "marquill-host: %s\n", error.what());
        return kExitFailed;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The titles are drawn in pictures of a few hundred kilobytes to a few megabytes, made and
    // let go for every cue; kept in the heap rather than mapped and unmapped each time, they are
    // not faulted in and zeroed by the kernel again and again.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    // A run that Ctrl-C reached ends with 130 whatever came of it: the stream's reader in the
    // same pipeline may have gone with the same signal, or the signal may have come after the
    // command's last look.
    int status = Run(argc, argv);
    if (WasInterrupted())
        status = kExitInterrupted;
    if (std::fflush(stdout) != 0 && status == 0) {
        std::perror("marquill-host: writing standard output");
        return kExitFailed;
    }
    return status;
}
