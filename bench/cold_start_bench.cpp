// A cold start: a fresh process that loads the module and reads its first frame, against a fresh
// process that draws the same text with the bare text library. Each timed iteration starts this
// program again in one of its child roles and waits for it.

#include "bare_text.h"
#include "loaded_module.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>

extern char** environ;

namespace {

const char* const kText = "Hello, World! 00:00:00:00";
const char* const kMarkup =
    "<font face=\"DejaVu Sans\" color=\"#FFFFFF\" size=\"48\">Hello, World! 00:00:00:00</font>";

int ChildModule()
{
    marquill_bench::LoadedModule module;
    module.SetHTML(kMarkup);
    return module.Read() != nullptr ? 0 : 1;
}

int ChildBare()
{
    marquill_bench::BareText bare;
    bare.Style(marquill_bench::BareStyle{});
    bare.Render(kText);
    return 0;
}

// Runs this program as `role` and waits for it; false when it could not start or failed.
bool RunChild(const char* role)
{
    char self[] = "/proc/self/exe";
    char flag[] = "--cold-child";
    std::string roleName = role;
    char* argv[] = {self, flag, roleName.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ColdStart(benchmark::State& state, const char* role)
{
    for (auto _ : state) {
        if (!RunChild(role)) {
            state.SkipWithError("the child process failed");
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--cold-child") == 0)
        return std::strcmp(argv[2], "module") == 0 ? ChildModule() : ChildBare();
    benchmark::RegisterBenchmark("ColdStart/module", ColdStart, "module")->Iterations(10);
    benchmark::RegisterBenchmark("ColdStart/bare", ColdStart, "bare")->Iterations(10);
    return marquill_bench::RunWithRatios(argc, argv, {{"ColdStart/module", "ColdStart/bare"}});
}
