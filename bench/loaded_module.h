// The built module for the benchmark programs, loaded through the host side's loader the way a
// host loads it, with one text source of its own. The module is MARQUILL_MODULE, or the one the
// build puts beside the host program (../bin/marquill.so from the benchmark's folder).
#pragma once

#include "module_loader.h"
#include "operation_error.h"
#include "text_source.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace marquill_bench {

// The module, loaded once for the program; exits the program when it cannot be loaded.
inline const marquill_host_side::PluginModule& TheModule()
{
    static const marquill_host_side::PluginModule* module = [] {
        try {
            const char* named = std::getenv("MARQUILL_MODULE");
            return new marquill_host_side::PluginModule(marquill_host_side::FindModule(
                named != nullptr ? named : "", {"../bin/marquill.so"}));
        } catch (const marquill_host_side::OperationError& error) {
            std::fprintf(stderr, "cannot load the module: %s: %s\n", error.what(),
                         error.detail().c_str());
            std::exit(1);
        }
    }();
    return *module;
}

// One importer and one text source of the module; exits the program when either cannot be made.
class LoadedModule {
public:
    LoadedModule()
    {
        try {
            text_.emplace(TheModule());
        } catch (const marquill_host_side::OperationError& error) {
            std::fprintf(stderr, "cannot make a text source: %s: %s\n", error.what(),
                         error.detail().c_str());
            std::exit(1);
        }
    }

    void SetHTML(const char* markup) { text_->TrySetMarkup(markup); }

    // Seek + ReadFrame, as a host reads the picture; null when no frame comes.
    TavrinBased::IRawVideoFrame* Read() { return text_->TryRead(0); }

    // The picture's size (8 bytes, little-endian width and height) and rows (width x 4 bytes
    // each), empty when no frame comes.
    std::vector<unsigned char> Picture()
    {
        TavrinBased::IRawVideoFrame* frame = Read();
        if (frame == nullptr)
            return {};
        const marquill_host_side::PlaneView plane = marquill_host_side::ReadPlane(*frame);
        std::vector<unsigned char> rows;
        rows.reserve(size_t{plane.width} * 4 * plane.height + 8);
        for (const uint32_t side : {plane.width, plane.height}) {
            for (int shift = 0; shift < 32; shift += 8)
                rows.push_back(static_cast<unsigned char>(side >> shift));
        }
        for (uint32_t y = 0; y < plane.height; ++y) {
            const unsigned char* row = plane.pixels + size_t{y} * plane.pitch;
            rows.insert(rows.end(), row, row + size_t{plane.width} * 4);
        }
        return rows;
    }

private:
    std::optional<marquill_host_side::TextSource> text_;
};

} // namespace marquill_bench
