/*
 * Builds a HostError from an operation and a system error number, and prints errors to standard
 * error under the program's name; choosing the exit status is left to the caller.
 */
#include "commands/errors.h"

#include <cstdio>
#include <cstring>

namespace marquill_host {

HostError SystemError(const std::string& operation, int code)
{
    return HostError(operation, std::strerror(code));
}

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
