// The built module for the plug-in tests, loaded through the host side's loader the way a host
// loads it (dlopen, then CreateImporter), and the host side's text source wrapped so that a test
// checks `ok()` instead of catching. Every object ends with Free.
#pragma once

#include "av_interfaces.h"
#include "interface_names.h"
#include "module_loader.h"
#include "operation_error.h"
#include "plugin_objects.h"
#include "text_source.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace marquill_test {

using marquill_host_side::ClearLastError;
using marquill_host_side::FreeObject;
using marquill_host_side::ImporterPtr;
using marquill_host_side::LastError;
using marquill_host_side::ReadLastError;
using marquill_host_side::SourcePtr;

// The module named by MARQUILL_MODULE, loaded once for the whole test program; null when it is
// not named or cannot be loaded.
inline const marquill_host_side::PluginModule* TheModule()
{
    static const std::unique_ptr<marquill_host_side::PluginModule> module =
        []() -> std::unique_ptr<marquill_host_side::PluginModule> {
        const char* path = std::getenv("MARQUILL_MODULE");
        if (path == nullptr)
            return nullptr;
        try {
            return std::make_unique<marquill_host_side::PluginModule>(path);
        } catch (const marquill_host_side::OperationError&) {
            return nullptr;
        }
    }();
    return module.get();
}

// A fresh importer; null, with a failure recorded, when the module could not be loaded.
inline ImporterPtr MakeImporter()
{
    const marquill_host_side::PluginModule* module = TheModule();
    if (module == nullptr) {
        ADD_FAILURE() << "the module named by MARQUILL_MODULE could not be loaded";
        return nullptr;
    }
    return module->TryCreateImporter();
}

// Sets a last error that a test expects an operation to leave alone.
inline void SetSentinelError()
{
    GetZelkorException()->SetException(42, "sentinel", 7, "sentinel.cpp");
}

// A source of a fresh importer with its renderer, ready for markup.
class TextSource {
public:
    TextSource()
    {
        const marquill_host_side::PluginModule* module = TheModule();
        if (module == nullptr) {
            ADD_FAILURE() << "the module named by MARQUILL_MODULE could not be loaded";
            return;
        }
        try {
            text_.emplace(*module);
        } catch (const marquill_host_side::OperationError& error) {
            ADD_FAILURE() << error.what() << ": " << error.detail();
        }
    }

    bool ok() const { return text_.has_value(); }
    TavrinBased::IAVSource* source() const { return text_->source(); }

    // Sets the markup; true when the last error stayed clear.
    bool SetHTML(const char* html) { return text_->TrySetMarkup(html); }

    // Seeks to 0 and reads the frame; null when the read fails.
    TavrinBased::IRawVideoFrame* Read() { return text_->TryRead(0); }

private:
    std::optional<marquill_host_side::TextSource> text_;
};

} // namespace marquill_test
