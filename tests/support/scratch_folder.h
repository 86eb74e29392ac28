// A fresh, empty folder of its own for one test (scratch_files.h), and a look at the calling
// thread's last error.
#pragma once

#include "scratch_files.h"
#include "zelkor_exception.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace marquill_test {

// What the calling thread's last-error object holds.
struct LastError {
    int code;
    std::string message;

    bool operator==(const LastError&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LastError& e)
{
    return out << e.code << " \"" << e.message << "\"";
}

inline LastError RecordedError()
{
    IZelkorException* e = GetZelkorException();
    return {e->GetExceptionCode(), e->GetExceptionMsg()};
}

// The code and message of the CBaseException `action` throws, or none.
inline std::optional<LastError> ThrownBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CBaseException& e) {
        return LastError{e.GetCode(), e.GetMsg()};
    }
    return std::nullopt;
}

// Whether anything, a dangling link included, stands at `path`.
inline bool Exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace marquill_test
