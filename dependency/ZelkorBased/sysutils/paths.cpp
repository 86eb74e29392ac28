#include "sysutils/paths.h"

#include "entry_guard.h"
#include "error_codes.h"
#include "error_messages.h"
#include "zelkor_exception.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace ZelkorBased {

namespace {

constexpr char separator = '/';
constexpr char backslash = '\\';

bool IsSeparatorOrBackslash(char c)
{
    return c == separator || c == backslash;
}

// Where the extension of `name` starts, or npos when it has none: the last '.' counts only when
// it lies after the last '/' or backslash.
size_t ExtensionStart(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    const size_t lastSeparator = name.find_last_of("/\\");
    if (lastSeparator != std::string_view::npos && dot < lastSeparator)
        return std::string_view::npos;
    return dot;
}

} // namespace

// ---- Pure string operations ------------------------------------------------------------------

std::string extract_file_ext(const std::string& name)
{
    const size_t start = ExtensionStart(name);
    return start == std::string::npos ? std::string() : name.substr(start);
}

std::string change_file_ext(const std::string& name, const std::string& ext)
{
    const std::string_view text(name.c_str());
    const size_t start = ExtensionStart(text);
    std::string result(text.substr(0, start));
    result += ext;
    return result;
}

std::string include_path_backslash(const char* path)
{
    std::string result(path);
    if (result.empty())
        return std::string(1, separator);
    if (IsSeparatorOrBackslash(result.back()))
        result.back() = separator;
    else
        result += separator;
    return result;
}

std::string& path_connect(std::string& path, const char* name, bool trailing)
{
    path = include_path_backslash(path.c_str());
    path += name;
    if (trailing)
        path = include_path_backslash(path.c_str());
    return path;
}

// ---- Resolving against the file system -------------------------------------------------------

std::string expand_path(const char* path)
{
    // glibc's realpath, like the BSD one, leaves in the caller's buffer the resolved path up to
    // and including the first component that does not exist when it fails with ENOENT (and
    // nothing for ""): that text is the result for a path that does not exist yet.
    char resolved[PATH_MAX] = {};
    if (realpath(path, resolved) == nullptr && errno != ENOENT)
        ThrowZelkor(ErrorCode::General, std::string(errmCantExpandPath) + path);

    std::string result(resolved);
    const std::string_view argument(path);
    if (!argument.empty() && argument.back() == separator)
        result = include_path_backslash(result.c_str());
    return result;
}

std::string extract_file_path(const std::string& path)
{
    const std::string expanded = expand_path(path.c_str());
    const size_t last = expanded.rfind(separator);
    if (last == std::string::npos)
        return include_path_backslash(expanded.c_str());
    return expanded.substr(0, last + 1);
}

std::string extract_file_name(const std::string& path)
{
    return Guarded([&] {
        const std::string expanded = expand_path(path.c_str());
        const size_t last = expanded.rfind(separator);
        return last == std::string::npos ? expanded : expanded.substr(last + 1);
    });
}

} // namespace ZelkorBased
