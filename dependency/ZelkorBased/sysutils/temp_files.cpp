#include "sysutils/temp_files.h"

#include "error_codes.h"
#include "error_messages.h"
#include "sysutils/paths.h"
#include "zelkor_exception.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace ZelkorBased {

namespace {

// The start of every generated name's last component.
constexpr const char* namePrefix = "tmpf";
// Letters and digits after the prefix, and what they are drawn from.
constexpr int randomLength = 6;
constexpr std::string_view randomAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// 62^3 tries before giving up: with 62^6 names per folder, running out means the folder is
// unusable rather than full.
constexpr int nameAttempts = 62 * 62 * 62;

bool IsFolder(const char* path)
{
    struct stat status;
    return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder of a new name: TMPDIR first (ignored in a set-user-ID program), then the given
// folder, then the system's, each only when it is an existing folder.
std::optional<std::string> TemporaryFolder(const std::string& folder)
{
    if (const char* tmpdir = ::secure_getenv("TMPDIR"); tmpdir != nullptr && IsFolder(tmpdir))
        return tmpdir;
    if (!folder.empty() && IsFolder(folder.c_str()))
        return folder;
    if (IsFolder(P_tmpdir))
        return P_tmpdir;
    return std::nullopt;
}

// `folder` + "/" + prefix + random letters, with the folder's trailing '/'s dropped.
std::string RandomName(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string name = folder + "/" + namePrefix;
    for (int i = 0; i < randomLength; ++i)
        name += randomAlphabet[::arc4random_uniform(randomAlphabet.size())];
    return name;
}

// A name in `folder` that nothing has, not even a dangling symbolic link; none when lstat fails
// for another reason or every try is taken.
std::optional<std::string> FreeName(const std::string& folder)
{
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        std::string name = RandomName(folder);
        struct stat status;
        if (::lstat(name.c_str(), &status) != 0)
            return errno == ENOENT ? std::optional(name) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

CTmpFile::CTmpFile(const std::string& folder, const std::string& suffix) : owned(false)
{
    path_name = CreateTempFile(folder, suffix);
}

CTmpFile::CTmpFile(const std::string& suffix, const char* name) : owned(false)
{
    // A name with a '/' would take the path, and the file the destructor deletes, out of the
    // temporary folder.
    if (name != nullptr && std::string_view(name).find('/') != std::string_view::npos)
        ThrowZelkor(ErrorCode::InvalidArgument, std::string(errmTmpFileNameHasFolder) + name);
    path_name = CreateTempFile("", suffix);
    if (name != nullptr)
        path_name = extract_file_path(path_name) + name + extract_file_ext(path_name);
}

CTmpFile::~CTmpFile()
{
    if (owned)
        ::unlink(path_name.c_str());
}

std::string CTmpFile::CreateTempFile(const std::string& folder, const std::string& suffix)
{
    std::optional<std::string> name;
    if (const std::optional<std::string> where = TemporaryFolder(folder))
        name = FreeName(*where);
    if (!name)
        ThrowZelkor(ErrorCode::General, errmUnexpectedError);
    return *name + suffix;
}

std::string& CTmpFile::GetFilePathName()
{
    return path_name;
}

void CTmpFile::SetOwned(bool deleteWithObject)
{
    owned = deleteWithObject;
}

} // namespace ZelkorBased
