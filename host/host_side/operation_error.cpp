/*
 * Words the last error as text and throws it as an OperationError. The error is read at the moment
 * of the call, so ask before anything clears it.
 */
#include "operation_error.h"

#include "zglobal.h"

namespace marquill_host_side {

OperationError::OperationError(const std::string& operation, std::string detail)
    : std::runtime_error(operation), detail_(std::move(detail))
{
}

std::string DescribeError(IZelkorException& error)
{
    const int code = error.GetExceptionCode();
    if (code == 0)
        return "no error recorded";
    const char* text = error.GetExceptionMsg();
    // A null message becomes an empty one, so both read as, say, "error 5: (no message)".
    const std::string message = text != nullptr ? text : "";
    return "error " + std::to_string(code) + ": " + (message.empty() ? "(no message)" : message);
}

void ThrowLastError(const std::string& operation)
{
    throw OperationError(operation, DescribeError(*GetZelkorException()));
}

bool LastErrorIsSet()
{
    return GetZelkorException()->GetExceptionCode() != 0;
}

} // namespace marquill_host_side
