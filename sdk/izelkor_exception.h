// The last-error interface shared by the host and every plug-in: a code, a message and the
// source location of the failure. The host keeps one object per thread behind it (zglobal.h);
// the module's own exception class implements it too.
#pragma once

#include <cstdint>

// Abstract; no data and no virtual destructor. The six operations stand in the order the host
// calls them through the virtual table.
class IZelkorException {
public:
    // The error code; 0 means that no error is recorded.
    virtual int GetExceptionCode() = 0;
    // The message, never null; valid until the object next changes.
    virtual const char* GetExceptionMsg() = 0;
    // The source file of the failure (never null) and, through a non-null `line`, its line.
    virtual const char* GetExceptionSource(int* line) = 0;
    // Replaces all four values; the texts are copied and null stands for an empty text.
    virtual void SetException(int code, const char* msg, int line, const char* file) = 0;
    // Resets the code to 0 and empties the message; the location stays.
    virtual void Clear() = 0;
    // Takes over the code, message, line and source file of `other`.
    virtual void Copy(IZelkorException* other) = 0;

protected:
    ~IZelkorException() = default;
};
