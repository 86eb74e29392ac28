// How the host program reports what went wrong: usage errors end the program with status 2,
// failed operations with status 1. A failed plug-in operation is described by the calling
// thread's last error (its code and message).
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "izelkor_exception.h"

namespace marquill_host {

inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// A command line the program cannot run. `what()` is the one-line reason.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation that failed. `what()` names the operation, `detail()` says why.
class HostError : public std::runtime_error {
public:
    HostError(const std::string& operation, std::string detail);
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// "error <code>: <message>" of `error`, or "no error recorded" when its code is 0.
std::string DescribeError(IZelkorException& error);

// Throws HostError for `operation`, described by the calling thread's last error.
[[noreturn]] void ThrowLastError(const std::string& operation);

// Resets the calling thread's last error, so that a later check sees only new failures.
void ClearLastError();

// True when the calling thread's last error holds a code other than 0.
bool LastErrorIsSet();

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

// Prints "marquill-host: <operation>: <detail>" on standard error.
void PrintError(const HostError& error);

// Prints "marquill-host: <reason>" and a pointer to --help on standard error.
void PrintUsageError(const UsageError& error);

} // namespace marquill_host
