// A host of the module that leaves one block behind on purpose, after drawing a title on the
// main thread and on a thread of its own: the sanitizer build's leak check, with the
// suppressions it runs with, must report that block and fail the run. Only the test
// Sanitizers.LeakCheckFailsARunThatLeavesABlockBehind runs it.

#include "module_loader.h"
#include "operation_error.h"
#include "text_source.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr const char* kMarkup = "<font face=\"DejaVu Sans\" size=\"48\">Left &#x4E2D;</font>";

void* volatile lastBlock = nullptr;

bool DrawTitle(const marquill_host_side::PluginModule& module)
{
    marquill_host_side::TextSource text(module);
    return text.TrySetMarkup(kMarkup) && text.TryRead(0) != nullptr;
}

// Takes 200 bytes and forgets where they are.
__attribute__((noinline)) void LeaveABlockBehind()
{
    lastBlock = std::malloc(200);
    lastBlock = nullptr;
}

} // namespace

int main()
{
    const char* path = std::getenv("MARQUILL_MODULE");
    if (path == nullptr) {
        std::fprintf(stderr, "block_left_behind: MARQUILL_MODULE names no module\n");
        return 2;
    }
    try {
        const marquill_host_side::PluginModule module(path);
        bool drawn = DrawTitle(module);
        std::thread other([&] { drawn = DrawTitle(module) && drawn; });
        other.join();
        if (!drawn) {
            std::fprintf(stderr, "block_left_behind: a title was not drawn\n");
            return 2;
        }
    } catch (const marquill_host_side::OperationError& error) {
        std::fprintf(stderr, "block_left_behind: %s\n", error.what());
        return 2;
    }
    LeaveABlockBehind();
    std::printf("block_left_behind: two titles drawn, one block left behind\n");
    return 0;
}
