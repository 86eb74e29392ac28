// The entry guard of every interface operation that can fail: it runs the operation's body and
// turns whatever the body throws into the calling thread's last error, then returns the
// operation's failure result (false, null or nothing).
#pragma once

#include "error_codes.h"
#include "error_messages.h"
#include "zelkor_exception.h"
#include "zglobal.h"

#include <exception>
#include <type_traits>

#include <cxxabi.h>

// Marks a function that catches the forced unwind of a thread's cancellation by reference, as
// glibc asks; that exception has no object, which the null-reference check of the
// undefined-behaviour sanitizer would take for a fault.
#define ZELKOR_CATCHES_FORCED_UNWIND __attribute__((no_sanitize("null")))

namespace ZelkorBased {

// Runs `body()` and returns its result. When it throws:
//   CBaseException      -> the last error copies it (code, message, the throw's location);
//   std::exception      -> 10021015 with what(), at the guard's location;
//   anything else       -> 10021008 errmUnknownException, at the guard's location;
// and the result is value-initialised: false, null, or nothing for a void body. The unwinding
// of a thread cancelled inside the body (pthread_cancel) passes through untouched: it is no
// failure, and the process aborts when it is caught and not thrown on.
template <typename Body>
ZELKOR_CATCHES_FORCED_UNWIND auto Guarded(Body&& body,
                                          SourceLocation where = SourceLocation::current())
    -> decltype(body())
{
    using Result = decltype(body());
    try {
        return body();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (CBaseException& e) {
        GetZelkorException()->Copy(&e);
    } catch (const std::exception& e) {
        GetZelkorException()->SetException(ErrorCode::StdException, e.what(), where.line,
                                           where.file);
    } catch (...) {
        GetZelkorException()->SetException(ErrorCode::General, errmUnknownException, where.line,
                                           where.file);
    }
    if constexpr (!std::is_void_v<Result>)
        return Result{};
}

} // namespace ZelkorBased
