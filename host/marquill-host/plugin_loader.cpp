#include "plugin_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "errors.h"

namespace marquill_host {
namespace {

constexpr const char* kModuleName = "marquill.so";
// Where an install puts the module, relative to the program's folder.
constexpr const char* kInstalledModule = MARQUILL_INSTALLED_MODULE;

// The folder of the running program, from /proc/self/exe.
std::filesystem::path ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw HostError("finding the program's folder", "/proc/self/exe: " + error.message());
    return program.parent_path();
}

// The dynamic loader's latest message, or `fallback` when it has none.
std::string LoaderMessage(const char* fallback)
{
    const char* message = dlerror();
    return message != nullptr ? message : fallback;
}

} // namespace

std::string FindModulePath(const std::string& explicitPath)
{
    if (!explicitPath.empty())
        return explicitPath;
    const std::filesystem::path folder = ProgramFolder();
    const std::array<std::filesystem::path, 2> candidates = {
        folder / kModuleName, (folder / kInstalledModule).lexically_normal()};
    for (const std::filesystem::path& candidate : candidates) {
        if (access(candidate.c_str(), F_OK) == 0)
            return candidate.string();
    }
    throw HostError("finding the module", "no " + candidates[0].string() + " nor " +
                                              candidates[1].string() + "; use --plugin PATH");
}

PluginModule::PluginModule(const std::string& path) : path_(path)
{
    // A name without a slash would be searched on the library path; we mean this file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // NODELETE: the module links Pango, fontconfig and GLib, whose process-wide state (type
    // registrations, font caches) must not be unmapped under them; dlclose then only drops the
    // reference.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle_ == nullptr)
        throw HostError("loading the module " + path, LoaderMessage("unknown failure"));
    dlerror();
    void* entry = dlsym(handle_, "CreateImporter");
    if (entry == nullptr) {
        const std::string message = LoaderMessage("CreateImporter is null");
        dlclose(handle_);
        throw HostError("finding CreateImporter in " + path, message);
    }
    createImporter_ = reinterpret_cast<CreateImporterFunction>(entry);
}

PluginModule::~PluginModule() { dlclose(handle_); }

ImporterPtr PluginModule::CreateImporter() const
{
    ClearLastError();
    ImporterPtr importer(createImporter_(0));
    if (!importer)
        ThrowLastError("creating the importer");
    return importer;
}

} // namespace marquill_host
