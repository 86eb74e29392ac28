/*
 * Keeps a failure as its own copies of the texts, throws it with the caller's location, and
 * formats log lines for the host's logger. Incoming text pointers pass through one null check
 * first, so a string is not built from null.
 */
#include "zelkor_exception.h"

#include "zglobal.h"

#include <cstdarg>
#include <cstdio>
#include <sstream>

namespace {

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

} // namespace

CBaseException::CBaseException(int code, const char* msg, int line, const char* file)
    : code_(code), message_(OrEmpty(msg)), line_(line), sourceFile_(OrEmpty(file))
{
}

CBaseException::CBaseException(IZelkorException* other) : code_(0), line_(0)
{
    // `line_` is already 0 here, so it stays defined even if `other` does not write it.
    sourceFile_ = OrEmpty(other->GetExceptionSource(&line_));
    message_ = OrEmpty(other->GetExceptionMsg());
    code_ = other->GetExceptionCode();
}

int CBaseException::GetExceptionCode()
{
    return code_;
}

const char* CBaseException::GetExceptionMsg()
{
    return message_.c_str();
}

const char* CBaseException::GetExceptionSource(int* line)
{
    if (line != nullptr)
        *line = line_;
    return sourceFile_.c_str();
}

void CBaseException::SetException(int code, const char* msg, int line, const char* file)
{
    code_ = code;
    message_ = OrEmpty(msg);
    line_ = line;
    sourceFile_ = OrEmpty(file);
}

// Resets code and message only; line and source file keep their previous values.
void CBaseException::Clear()
{
    code_ = 0;
    message_.clear();
}

void CBaseException::Copy(IZelkorException* other)
{
    if (other == this)
        return;
    int line = 0;
    const std::string source = OrEmpty(other->GetExceptionSource(&line));
    const char* msg = other->GetExceptionMsg();
    const int code = other->GetExceptionCode();
    SetException(code, msg, line, source.c_str());
}

namespace ZelkorBased {

void ThrowZelkor(int code, std::string_view message, SourceLocation where)
{
    // A string_view need not end in NUL, but the constructor takes a C string, so this copy
    // supplies the terminator. An embedded NUL cuts the stored message there.
    const std::string text(message);
    throw CBaseException(code, text.c_str(), where.line, where.file);
}

void log_zelkor_msg(LogLevel level, const char* file, unsigned int line, const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf never writes past the buffer: a longer message is cut to 1023 characters.
    const int written = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // After a formatting error the buffer's content cannot be relied on, so an empty message is
    // logged.
    if (written < 0)
        message[0] = '\0';

    std::ostringstream location;
    location << OrEmpty(file) << ':' << line;
    GetZelkorLogger()->WriteLog(level, location.str().c_str(), message, 0, 0);
}

} // namespace ZelkorBased
