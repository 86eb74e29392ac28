// How the host side reports a failed operation on the module: what was being done, and why it
// failed, which for a module call is the calling thread's last error (its code and message).
#pragma once

#include <stdexcept>
#include <string>

#include "izelkor_exception.h"

namespace marquill_host_side {

// An operation that failed. `what()` names the operation, `detail()` says why.
class OperationError : public std::runtime_error {
public:
    OperationError(const std::string& operation, std::string detail);
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// "error <code>: <message>" of `error`, or "no error recorded" when its code is 0.
std::string DescribeError(IZelkorException& error);

// Throws OperationError for `operation`, described by the calling thread's last error.
[[noreturn]] void ThrowLastError(const std::string& operation);

// True when the calling thread's last error holds a code other than 0.
bool LastErrorIsSet();

} // namespace marquill_host_side
