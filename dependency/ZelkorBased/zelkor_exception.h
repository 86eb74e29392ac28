// The module's one exception class, the helper every throw goes through, and the log call.
// A failure inside the module is thrown as CBaseException by value and caught by reference;
// the entry guard (entry_guard.h) turns it into the host's last error.
#pragma once

#include "error_codes.h"
#include "izelkor_exception.h"
#include "izelkor_logger.h"

#include <string>
#include <string_view>

// A failure: code, message, line and source file. Its only base is the host's interface, so a
// host catches it as IZelkorException&. The destructor is deliberately not virtual.
class CBaseException : public IZelkorException {
public:
    // Null texts are stored as empty ones.
    CBaseException(int code, const char* msg, int line, const char* file);
    // Takes over the values of `other`: source and line, then message, then code.
    explicit CBaseException(IZelkorException* other);
    CBaseException(const CBaseException&) = default;
    CBaseException& operator=(const CBaseException&) = default;
    ~CBaseException() = default;

    int GetCode() const { return code_; }
    const char* GetMsg() const { return message_.c_str(); }

    int GetExceptionCode() override;
    const char* GetExceptionMsg() override;
    const char* GetExceptionSource(int* line) override;
    void SetException(int code, const char* msg, int line, const char* file) override;
    void Clear() override;
    void Copy(IZelkorException* other) override;

private:
    int code_;
    std::string message_;
    int line_;
    std::string sourceFile_;
};

namespace ZelkorBased {

// The source file (as the build names it) and line of a call, taken as a default argument so
// that it names the caller. Unlike std::source_location it also builds with clang 14.
struct SourceLocation {
    const char* file;
    int line;

    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            int line = __builtin_LINE())
    {
        return {file, line};
    }
};

// Throws CBaseException(code, message) recorded against the caller's source file and line.
[[noreturn]] void ThrowZelkor(int code, std::string_view message,
                              SourceLocation where = SourceLocation::current());

// Formats `format` printf-style (at most 1023 characters; a longer message is cut) and writes
// it to the host's logger at `level`, located as "file:line". A failure to build the location
// reaches the caller.
void log_zelkor_msg(LogLevel level, const char* file, unsigned int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

} // namespace ZelkorBased
