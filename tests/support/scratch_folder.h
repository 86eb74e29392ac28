// A fresh, empty folder of its own for one test, removed with everything below it when the test
// ends; and a look at the calling thread's last error.
#pragma once

#include "zelkor_exception.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

inline LastError lastError()
{
    IZelkorException* e = GetZelkorException();
    return {e->GetExceptionCode(), e->GetExceptionMsg()};
}

// The code and message of the CBaseException `action` throws, or none.
inline std::optional<LastError> thrownBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CBaseException& e) {
        return LastError{e.GetCode(), e.GetMsg()};
    }
    return std::nullopt;
}

// Whether anything, a dangling link included, stands at `path`.
inline bool exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// A folder made with mkdtemp in the system's temporary folder; its path has no trailing '/'
// and no symbolic link in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "marquill-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot make a scratch folder from " << pattern;
        path_ = std::filesystem::canonical(pattern).string();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // The folder's path + "/" + `name`.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes `content` to the file `path`, replacing what it held.
inline void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The whole content of the file `path`.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace marquill_test
