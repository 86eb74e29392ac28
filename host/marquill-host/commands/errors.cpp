/*
 * Prints the one-line report of a failed operation or a bad command line on standard error,
 * leaving standard output to the commands' results.
 */
#include "commands/errors.h"

#include <cstdio>

namespace marquill_host {

void PrintError(const HostError& error)
{
    std::fprintf(stderr, "marquill-host: %s: %s\n", error.what(), error.detail().c_str());
}

void PrintUsageError(const UsageError& error)
{
    std::fprintf(stderr, "marquill-host: %s\nTry 'marquill-host --help' for more information.\n",
                 error.what());
}

} // namespace marquill_host
