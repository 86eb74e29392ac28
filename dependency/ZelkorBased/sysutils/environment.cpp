#include "sysutils/environment.h"

#include "entry_guard.h"
#include "error_codes.h"
#include "error_messages.h"
#include "system_error.h"
#include "sysutils/string_utils.h"
#include "zelkor_exception.h"
#include "zglobal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace ZelkorBased {

namespace {

constexpr const char* homeVariable = "HOME";
constexpr const char* libraryPathVariable = "LD_LIBRARY_PATH";

// The executable path buffer: a path is at most executablePathSize - 1 bytes long.
constexpr size_t executablePathSize = 4096;

bool GetVariable(const std::string& name, std::string& value)
{
    const char* text = ::getenv(name.c_str());
    if (text == nullptr) {
        const int error = errno;
        ThrowZelkor(ErrorCode::NotFound,
                    errmGetEnvironmentVariableFailed + name + SystemErrorTail(error));
    }
    value = text;
    return true;
}

bool SetVariable(const std::string& name, const std::string& value)
{
    if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
        const int error = errno;
        ThrowZelkor(ErrorCode::General, errmSetEnvironmentVariableFailed + SystemErrorTail(error));
    }
    GetZelkorException()->Clear();
    return true;
}

bool DeleteVariable(const std::string& name)
{
    ::unsetenv(name.c_str());
    GetZelkorException()->Clear();
    return true;
}

} // namespace

bool get_environment_variable(const std::string& name, std::string& value)
{
    return Guarded([&] { return GetVariable(name, value); });
}

bool set_environment_variable(const std::string& name, const std::string& value)
{
    return Guarded([&] { return SetVariable(name, value); });
}

bool delete_environment_variable(const std::string& name)
{
    return Guarded([&] { return DeleteVariable(name); });
}

std::string get_home_path()
{
    std::string home;
    get_environment_variable(homeVariable, home);
    return home;
}

std::string get_executable_path()
{
    // readlink writes no terminating NUL and cuts a longer target at the buffer's size: a result
    // that fills the whole buffer may have been cut, and counts as a failure.
    char path[executablePathSize] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path)
        return {};
    return std::string(path, static_cast<size_t>(length));
}

void dll_set_load_path(const std::string& folder)
{
    // The dynamic loader reads an empty entry of the list as the working folder, so that any
    // library lying there would be loaded: no empty entry is ever added.
    if (folder.empty())
        return;
    std::string current;
    get_environment_variable(libraryPathVariable, current);
    const std::vector<std::string> entries = StrSplit(current, ":");
    if (std::find(entries.begin(), entries.end(), folder) != entries.end())
        return;
    set_environment_variable(libraryPathVariable,
                             current.empty() ? folder : current + ":" + folder);
}

void* load_dll(const char* path)
{
    return ::dlopen(path, RTLD_LAZY);
}

void* get_proc_addr(void* handle, const char* name)
{
    // glibc reads a null handle as RTLD_DEFAULT and would search every loaded library, so the
    // null handle of a failed load_dll would still find symbols.
    if (handle == nullptr || name == nullptr)
        return nullptr;
    return ::dlsym(handle, name);
}

int free_dll(void* handle)
{
    // glibc's dlclose dereferences the handle without checking it.
    if (handle == nullptr)
        return -1;
    return ::dlclose(handle);
}

} // namespace ZelkorBased
