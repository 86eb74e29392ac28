// Finding and loading the plug-in module with the dynamic loader, as a host application does:
// dlopen, then its one export CreateImporter. The command-line host, the plug-in tests and the
// benchmarks load the module through this one loader.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "plugin_objects.h"

namespace marquill_host_side {

// The module file to load: `explicitPath` when it is not empty; otherwise the first of
// `besideProgram` (paths relative to the running program's folder, for instance "marquill.so")
// that exists. Throws OperationError naming the places looked at when none exists.
std::string FindModule(const std::string& explicitPath,
                       std::initializer_list<std::string_view> besideProgram);

// A loaded module and its CreateImporter entry; unloads the module when destroyed. Objects the
// module made must be freed before it.
class PluginModule {
public:
    // Loads the module at `path` and resolves CreateImporter. Throws OperationError with the
    // dynamic loader's message when either fails.
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // A new importer from CreateImporter(0), the last error cleared first. Throws OperationError
    // with the last error when the module returns null.
    ImporterPtr CreateImporter() const;

    // CreateImporter(0) as it comes, null included; the last error is left as it was.
    ImporterPtr TryCreateImporter() const;

    const std::string& path() const { return path_; }

private:
    using CreateImporterFunction = TavrinBased::IAVImporter* (*)(int);

    std::string path_;
    void* handle_ = nullptr;
    CreateImporterFunction createImporter_ = nullptr;
};

} // namespace marquill_host_side
