// Ownership of the objects a plug-in hands out: the host ends each one with its Free and never
// deletes it.
#pragma once

#include <memory>

#include "av_interfaces.h"

namespace marquill_host {

// Calls Free on a plug-in object.
struct FreeObject {
    template <typename Object>
    void operator()(Object* object) const
    {
        object->Free();
    }
};

using ImporterPtr = std::unique_ptr<TavrinBased::IAVImporter, FreeObject>;
using SourcePtr = std::unique_ptr<TavrinBased::IAVSource, FreeObject>;

} // namespace marquill_host
