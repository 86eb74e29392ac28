// Finding and loading the plug-in module with the dynamic loader, as a host application does.
#pragma once

#include <string>

#include "plugin_objects.h"

namespace marquill_host {

using marquill_host_side::ImporterPtr;
using marquill_host_side::SourcePtr;

// The module file to load: `explicitPath` when it is not empty; otherwise marquill.so in the
// folder of this program, then ../lib/marquill/marquill.so from that folder (the installed
// layout). Throws HostError naming the places looked at when neither exists.
std::string FindModulePath(const std::string& explicitPath);

// A loaded module and its CreateImporter entry; unloads the module when destroyed. Objects the
// module made must be freed before it.
class PluginModule {
public:
    // Loads the module at `path` and resolves CreateImporter. Throws HostError with the dynamic
    // loader's message when either fails.
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // A new importer from CreateImporter(0). Throws HostError with the last error when the
    // module returns null.
    ImporterPtr CreateImporter() const;

    const std::string& path() const { return path_; }

private:
    using CreateImporterFunction = TavrinBased::IAVImporter* (*)(int);

    std::string path_;
    void* handle_ = nullptr;
    CreateImporterFunction createImporter_ = nullptr;
};

} // namespace marquill_host
