/*
 * Turns system error codes into thrown HostErrors and prints errors for the user on standard
 * error; ending the program is left to the caller.
 */
#include "base/errors.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace marquill_host {

void ThrowSystemError(const std::string& where, int code, std::string_view cause)
{
    // `code` was taken at the call, so building this string cannot change which error is reported.
    std::string detail(cause);
    if (!detail.empty())
        detail += ": ";
    detail += std::strerror(code);
    throw HostError(where, std::move(detail));
}

void PrintError(const HostError& error)
{
    if (error.detail().empty()) {
        std::fprintf(stderr, "marquill-host: %s\n", error.what());
        return;
    }
    std::fprintf(stderr, "marquill-host: %s: %s\n", error.what(), error.detail().c_str());
}

void PrintUsageError(const UsageError& error)
{
    std::fprintf(stderr, "marquill-host: %s\nTry 'marquill-host --help' for more information.\n",
                 error.what());
}

} // namespace marquill_host
