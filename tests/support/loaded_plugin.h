// Loads the built module the way a host does (dlopen, then CreateImporter) for the plug-in
// tests, and wraps the host objects so that every test ends them with Free.
#pragma once

#include "av_interfaces.h"
#include "interface_names.h"
#include "plugin_objects.h"
#include "zglobal.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace marquill_test {

using CreateImporterFn = TavrinBased::IAVImporter* (*)(int);

// The module named by MARQUILL_MODULE, loaded once for the whole test program.
inline CreateImporterFn LoadCreateImporter()
{
    static CreateImporterFn create = [] {
        const char* path = std::getenv("MARQUILL_MODULE");
        if (path == nullptr)
            return CreateImporterFn{nullptr};
        void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            return CreateImporterFn{nullptr};
        return reinterpret_cast<CreateImporterFn>(dlsym(module, "CreateImporter"));
    }();
    return create;
}

using marquill_host_side::ClearLastError;
using marquill_host_side::FreeObject;
using marquill_host_side::ImporterPtr;
using marquill_host_side::LastError;
using marquill_host_side::ReadLastError;
using marquill_host_side::SourcePtr;

inline ImporterPtr MakeImporter()
{
    CreateImporterFn create = LoadCreateImporter();
    if (create == nullptr) {
        ADD_FAILURE() << "the module named by MARQUILL_MODULE could not be loaded";
        return nullptr;
    }
    return ImporterPtr(create(0));
}

// Sets a last error that a test expects an operation to leave alone.
inline void SetSentinelError()
{
    GetZelkorException()->SetException(42, "sentinel", 7, "sentinel.cpp");
}

// A source of a fresh importer with its renderer, ready for markup.
class TextSource {
public:
    TextSource() : importer_(MakeImporter())
    {
        if (importer_ == nullptr)
            return;
        source_.reset(importer_->CreateRawSource(0, 0, 0));
        if (source_ != nullptr)
            render_ = static_cast<TavrinBased::ISimpleHTMLRender*>(
                source_->GetInterface(kInterfaceSimpleHTMLRender));
    }

    bool ok() const { return render_ != nullptr; }
    TavrinBased::IAVSource* source() const { return source_.get(); }

    // Sets the markup; true when the last error stayed clear.
    bool SetHTML(const char* html)
    {
        ClearLastError();
        render_->SetHTML(html);
        return ReadLastError().code == 0;
    }

    // Seeks to 0 and reads the frame; null when the read fails.
    TavrinBased::IRawVideoFrame* Read()
    {
        source_->Seek(0);
        TavrinBased::FrameInfo info{};
        if (!source_->ReadFrame(&info, TavrinBased::DesireType{}, 0))
            return nullptr;
        return info.frame;
    }

private:
    ImporterPtr importer_;
    SourcePtr source_;
    TavrinBased::ISimpleHTMLRender* render_ = nullptr;
};

} // namespace marquill_test
