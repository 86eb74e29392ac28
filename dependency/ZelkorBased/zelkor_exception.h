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

// The folder the compiler's file names start from, given by the build (zelkor_based's
// CMakeLists.txt); the recorded names are taken relative to it.
#ifndef MARQUILL_SOURCE_ROOT
#define MARQUILL_SOURCE_ROOT ""
#endif

namespace ZelkorBased {

namespace source_names {

constexpr bool StartsWith(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text != *prefix)
            return false;
    }
    return true;
}

constexpr const char* AfterLastSlash(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/')
            name = p + 1;
    }
    return name;
}

} // namespace source_names

// The name a source file is recorded under, from the compiler's name for it: the path relative
// to the source root (`root`, then "./" as a build's -ffile-prefix-map=<root>=. leaves it, are
// stripped), and for the plug-in's own sources (marquill/ and its subfolders) the file name
// alone. The result points into `file`; a file outside the root keeps the compiler's name.
constexpr const char* RecordedSourceName(const char* file, const char* root = MARQUILL_SOURCE_ROOT)
{
    if (file == nullptr)
        return "";
    if (*root != '\0' && source_names::StartsWith(file, root)) {
        const char* rest = file;
        for (const char* r = root; *r != '\0'; ++r)
            ++rest;
        if (*rest == '/')
            file = rest + 1;
    }
    while (source_names::StartsWith(file, "./"))
        file += 2;
    if (source_names::StartsWith(file, "marquill/"))
        return source_names::AfterLastSlash(file);
    return file;
}

// The recorded source file (see RecordedSourceName) and line of a call, taken as a default
// argument so that it names the caller. Unlike std::source_location it also builds with clang 14.
// `current` is constexpr, not consteval: g++ 12 and clang 14 evaluate a consteval call in a
// default argument where the default is written (this header), not at the caller. The name is
// therefore folded to a constant when optimising, and worked out at the call in a -O0 build;
// either way a build's prefix maps do not change it.
struct SourceLocation {
    const char* file;
    int line;

    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            int line = __builtin_LINE())
    {
        return {RecordedSourceName(file), line};
    }
};

// RecordedSourceName of a name known while compiling (__FILE__), always worked out then.
consteval const char* RecordedSourceNameOf(const char* file)
{
    return RecordedSourceName(file);
}

// Throws CBaseException(code, message) recorded against the caller's source file and line.
[[noreturn]] void ThrowZelkor(int code, std::string_view message,
                              SourceLocation where = SourceLocation::current());

// Formats `format` printf-style (at most 1023 characters; a longer message is cut) and writes
// it to the host's logger at `level`, located as "file:line". A failure to build the location
// reaches the caller. Code of the project calls it through LOG_ZELKOR_MSG, which passes the
// caller's recorded source file and line.
void log_zelkor_msg(LogLevel level, const char* file, unsigned int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

} // namespace ZelkorBased

// log_zelkor_msg(level, <this source file, as recorded>, <this line>, format, ...).
#define LOG_ZELKOR_MSG(level, format, ...)                                                         \
    ::ZelkorBased::log_zelkor_msg((level), ::ZelkorBased::RecordedSourceNameOf(__FILE__),          \
                                  static_cast<unsigned int>(__LINE__),                             \
                                  (format)__VA_OPT__(, ) __VA_ARGS__)
