// A host program built against an installed Marquill: it uses both host libraries and loads the
// installed module. It prints the importer's name and exits with 0, or says what failed and
// exits with 1. The module's path comes from the build (MARQUILL_MODULE_PATH) or argv[1].

#include "av_interfaces.h"
#include "image_parameters.h"
#include "zglobal.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#ifndef MARQUILL_MODULE_PATH
#define MARQUILL_MODULE_PATH nullptr
#endif

namespace {

int fail(const char* what)
{
    std::fprintf(stderr, "consumer: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const char* modulePath = argc > 1 ? argv[1] : MARQUILL_MODULE_PATH;
    if (modulePath == nullptr)
        return fail("no module path");

    ImageParameters params{};
    if (!GetImageParameters(TavrinPixelFormatARGB32, 80, 20, &params) || params.rowBytes[0] != 320)
        return fail("tavrin: wrong geometry of format 30 at 80 x 20");

    GetZelkorException()->SetException(10021017, "from the consumer", 7, "consumer.cpp");
    if (GetZelkorException()->GetExceptionCode() != 10021017)
        return fail("zglobal: the last error does not read back");
    ReleaseZelkorException();

    void* module = dlopen(modulePath, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return fail(dlerror());
    using CreateImporterFn = TavrinBased::IAVImporter* (*)(int);
    const auto create = reinterpret_cast<CreateImporterFn>(dlsym(module, "CreateImporter"));
    if (create == nullptr)
        return fail("the module exports no CreateImporter");
    TavrinBased::IAVImporter* importer = create(0);
    if (importer == nullptr)
        return fail("CreateImporter gave null");
    const TavrinBased::ImporterInfo* info = importer->GetImporterInfo();
    if (info == nullptr || info->name == nullptr || std::strlen(info->name) == 0)
        return fail("the importer has no name");
    std::printf("%s\n", info->name);
    importer->Free();
    return 0;
}
