/*
 * Turns the module's last error into text or a HostError, and prints failures on standard error.
 */
#include "errors.h"

#include <cstdio>

#include "plugin_objects.h"

namespace marquill_host {

HostError::HostError(const std::string& operation, std::string detail)
    : std::runtime_error(operation), detail_(std::move(detail))
{
}

std::string DescribeError(IZelkorException& error)
{
    const int code = error.GetExceptionCode();
    // Code 0 means nothing was recorded, so the message is not read at all.
    if (code == 0)
        return "no error recorded";
    const std::string message = error.GetExceptionMsg();
    return "error " + std::to_string(code) + ": " + (message.empty() ? "(no message)" : message);
}

void ThrowLastError(const std::string& operation)
{
    // The description is copied into the HostError, so clearing the last error afterwards leaves
    // it intact.
    throw HostError(operation, DescribeError(*GetZelkorException()));
}

void ClearLastError() { marquill_host_side::ClearLastError(); }

bool LastErrorIsSet() { return marquill_host_side::ReadLastError().code != 0; }

void PrintError(const HostError& error)
{
    // what() holds only the operation, so the reason is printed from detail().
    std::fprintf(stderr, "marquill-host: %s: %s\n", error.what(), error.detail().c_str());
}

void PrintUsageError(const UsageError& error)
{
    std::fprintf(stderr, "marquill-host: %s\nTry 'marquill-host --help' for more information.\n",
                 error.what());
}

} // namespace marquill_host
