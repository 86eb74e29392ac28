// The built module, loaded the way a host loads it (dlopen, CreateImporter, Open, a text source
// with its renderer), for the benchmark programs. The module is MARQUILL_MODULE, or the one the
// build puts beside the host program (../bin/marquill.so from the benchmark's folder).
#pragma once

#include "av_interfaces.h"
#include "interface_names.h"
#include "raw_video_frame.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace marquill_bench {

inline std::string ModulePath()
{
    if (const char* path = std::getenv("MARQUILL_MODULE"))
        return path;
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder(self, length > 0 ? static_cast<size_t>(length) : 0);
    folder.erase(folder.find_last_of('/') + 1);
    return folder + "../bin/marquill.so";
}

// One importer and one text source of the module; exits the program when the module is missing.
class LoadedModule {
public:
    LoadedModule()
    {
        void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (module == nullptr) {
            std::fprintf(stderr, "cannot load the module: %s\n", dlerror());
            std::exit(1);
        }
        using Create = TavrinBased::IAVImporter* (*)(int);
        auto create = reinterpret_cast<Create>(dlsym(module, "CreateImporter"));
        importer_ = create(0);
        importer_->Open("");
        source_ = importer_->CreateRawSource(0, 0, 0);
        render_ = static_cast<TavrinBased::ISimpleHTMLRender*>(
            source_->GetInterface(kInterfaceSimpleHTMLRender));
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    ~LoadedModule()
    {
        source_->Free();
        importer_->Free();
    }

    void SetHTML(const char* markup) { render_->SetHTML(markup); }

    // Seek + ReadFrame, as a host reads the picture; null when no frame comes.
    TavrinBased::IRawVideoFrame* Read()
    {
        source_->Seek(0);
        TavrinBased::FrameInfo info{};
        return source_->ReadFrame(&info, TavrinBased::DesireType{}, 0) ? info.frame : nullptr;
    }

    // The picture's rows as bytes (width x 4 a row), empty when no frame comes.
    std::vector<unsigned char> Picture()
    {
        TavrinBased::IRawVideoFrame* frame = Read();
        if (frame == nullptr)
            return {};
        unsigned width = 0;
        unsigned height = 0;
        frame->GetDimension(&width, &height);
        unsigned pitch = 0;
        const unsigned char* data = frame->GetBuffer(0, nullptr, &pitch, nullptr);
        std::vector<unsigned char> rows;
        rows.reserve(size_t(width) * 4 * height + 8);
        const unsigned char size[8] = {
            static_cast<unsigned char>(width), static_cast<unsigned char>(width >> 8),
            static_cast<unsigned char>(width >> 16), static_cast<unsigned char>(width >> 24),
            static_cast<unsigned char>(height), static_cast<unsigned char>(height >> 8),
            static_cast<unsigned char>(height >> 16), static_cast<unsigned char>(height >> 24)};
        rows.insert(rows.end(), size, size + 8);
        for (unsigned y = 0; y < height; ++y)
            rows.insert(rows.end(), data + size_t(y) * pitch, data + size_t(y) * pitch + width * 4);
        return rows;
    }

private:
    TavrinBased::IAVImporter* importer_ = nullptr;
    TavrinBased::IAVSource* source_ = nullptr;
    TavrinBased::ISimpleHTMLRender* render_ = nullptr;
};

} // namespace marquill_bench
