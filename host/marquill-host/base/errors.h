// How the host program reports what went wrong: usage errors end the program with status 2,
// failed operations with status 1. A failed plug-in operation is described by the calling
// thread's last error (its code and message).
#pragma once

#include <cerrno>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "izelkor_exception.h"
#include "operation_error.h"
#include "plugin_objects.h"

namespace marquill_host {

inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// A command line the program cannot run. `what()` is the one-line reason.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation that failed. `what()` names the operation, `detail()` says why; the host side's
// loader and text source throw the same type.
using HostError = marquill_host_side::OperationError;

using marquill_host_side::ClearLastError;
using marquill_host_side::DescribeError;
using marquill_host_side::LastErrorIsSet;
using marquill_host_side::ThrowLastError;

// Runs `body` and returns its result. An exception that leaves the module (its IZelkorException
// or a standard exception) becomes a HostError here, while the module that may hold the thrown
// object's code is still loaded.
template <typename Body>
auto CatchModuleExceptions(Body&& body) -> decltype(body())
{
    try {
        return body();
    } catch (const HostError&) {
        throw;
    } catch (const UsageError&) {
        throw;
    } catch (IZelkorException& error) {
        throw HostError("the module failed", DescribeError(error));
    } catch (const std::exception& error) {
        throw HostError("the module failed", error.what());
    }
}

// Throws the HostError of a system call that failed while doing `where` (which names the file,
// stream or program): its detail is the system's reason for `code`, strerror's text, after
// `cause` and ": " when a cause is given. Every errno failure of the program is thrown here.
[[noreturn]] void ThrowSystemError(const std::string& where, int code = errno,
                                   std::string_view cause = {});

// Prints "marquill-host: <operation>: <detail>" on standard error, or the operation alone when
// the detail is empty (an error that one sentence says whole).
void PrintError(const HostError& error);

// Prints "marquill-host: <reason>" and a pointer to --help on standard error.
void PrintUsageError(const UsageError& error);

} // namespace marquill_host
