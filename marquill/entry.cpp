// The module's one export.

#include "entry_guard.h"
#include "importer.h"

// The caller owns the new importer and ends its life with Free, which deletes it.
extern "C" __attribute__((visibility("default"))) TavrinBased::IAVImporter*
CreateImporter(int /*hostArgument*/)
{
    return ZelkorBased::Guarded(
        []() -> TavrinBased::IAVImporter* { return new TavrinBased::CMarquill(); });
}
