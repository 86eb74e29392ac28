// The tree walks (get_folder_size, then delete_dir) on a chain of nested folders, each holding a
// file of one byte, at growing depths. Each depth is reported against half of it: a walk whose
// cost per level does not grow with the depth gives ratios near 2 (one that resolves the whole
// path again at every level gives 4 or more).

#include "nested_folders.h"
#include "ratio_reporter.h"
#include "sysutils/directories.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace ZelkorBased;

// A folder of its own in the system's temporary folder, removed with the program.
class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "marquill-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~BenchFolder()
    {
        if (!path_.empty())
            delete_dir(path_.c_str());
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void BM_SizeThenDeleteNestedFolders(benchmark::State& state)
{
    const auto levels = static_cast<size_t>(state.range(0));
    const BenchFolder scratch;
    const std::string tree = scratch.path() + "/tree";
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = ::mkdir(tree.c_str(), 0755) == 0 &&
                          marquill_test::MakeNestedFolders(tree, levels, "d", 1);
        state.ResumeTiming();
        if (!made) {
            state.SkipWithError("cannot make the tree");
            break;
        }
        if (get_folder_size(tree) != static_cast<int64_t>(levels)) {
            state.SkipWithError("the size walk missed files");
            break;
        }
        delete_dir(tree.c_str());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * levels));
}
BENCHMARK(BM_SizeThenDeleteNestedFolders)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Arg(1600)
    ->Arg(3200)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return marquill_bench::RunWithRatios(
        argc, argv,
        {{"BM_SizeThenDeleteNestedFolders/400", "BM_SizeThenDeleteNestedFolders/200"},
         {"BM_SizeThenDeleteNestedFolders/800", "BM_SizeThenDeleteNestedFolders/400"},
         {"BM_SizeThenDeleteNestedFolders/1600", "BM_SizeThenDeleteNestedFolders/800"},
         {"BM_SizeThenDeleteNestedFolders/3200", "BM_SizeThenDeleteNestedFolders/1600"}});
}
