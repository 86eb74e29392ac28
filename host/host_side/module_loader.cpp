#include "module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "operation_error.h"

namespace marquill_host_side {
namespace {

// The folder of the running program, from /proc/self/exe.
std::filesystem::path ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw OperationError("finding the program's folder", "/proc/self/exe: " + error.message());
    return program.parent_path();
}

// The dynamic loader's latest message, or `fallback` when it has none.
std::string LoaderMessage(const char* fallback)
{
    const char* message = dlerror();
    return message != nullptr ? message : fallback;
}

} // namespace

std::string FindModule(const std::string& explicitPath,
                       std::initializer_list<std::string_view> besideProgram)
{
    if (!explicitPath.empty())
        return explicitPath;
    const std::filesystem::path folder = ProgramFolder();
    std::string lookedAt;
    for (const std::string_view relative : besideProgram) {
        const std::filesystem::path candidate = (folder / relative).lexically_normal();
        if (access(candidate.c_str(), F_OK) == 0)
            return candidate.string();
        lookedAt += (lookedAt.empty() ? "no " : " nor ") + candidate.string();
    }
    throw OperationError("finding the module", lookedAt + "; use --plugin PATH");
}

PluginModule::PluginModule(const std::string& path) : path_(path)
{
    // A name without a slash would be searched on the library path; we mean this file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // NODELETE: the module links the font libraries and GLib, whose process-wide state (type
    // registrations, font caches) must not be unmapped under them; dlclose then only drops the
    // reference.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle_ == nullptr)
        throw OperationError("loading the module " + path, LoaderMessage("unknown failure"));
    dlerror();
    void* entry = dlsym(handle_, "CreateImporter");
    if (entry == nullptr) {
        const std::string message = LoaderMessage("CreateImporter is null");
        dlclose(handle_);
        throw OperationError("finding CreateImporter in " + path, message);
    }
    createImporter_ = reinterpret_cast<CreateImporterFunction>(entry);
}

PluginModule::~PluginModule()
{
    dlclose(handle_);
}

ImporterPtr PluginModule::CreateImporter() const
{
    ClearLastError();
    ImporterPtr importer = TryCreateImporter();
    if (!importer)
        ThrowLastError("creating the importer");
    return importer;
}

ImporterPtr PluginModule::TryCreateImporter() const
{
    return ImporterPtr(createImporter_(0));
}

} // namespace marquill_host_side
