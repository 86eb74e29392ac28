#include "sysutils/directories.h"

#include "entry_guard.h"
#include "error_codes.h"
#include "error_messages.h"
#include "sysutils/files.h"
#include "sysutils/paths.h"
#include "sysutils/string_utils.h"
#include "system_error.h"
#include "zelkor_exception.h"
#include "zglobal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace ZelkorBased {

namespace {

// GetUnicodeFileName tries the name itself and at most this many numbered variants.
constexpr int numberedNameLimit = 40000;

// Read, write and search for everyone, less the umask.
constexpr mode_t createdFolderPermissions = 0777;

// ---- Searching ---------------------------------------------------------------------------------

bool isDotOrDotDot(const char* name)
{
    const std::string_view n = name;
    return n == "." || n == "..";
}

const char* entryName(const find_data* search)
{
    return search->entry->d_name;
}

find_data* startSearch(const char* folder, const char* pattern)
{
    if (folder == nullptr || pattern == nullptr)
        ThrowZelkor(ErrorCode::BadPointer, errmNullFindArgument);
    auto search = std::make_unique<find_data>();
    search->path = include_path_backslash(expand_path(folder).c_str());
    const std::string message = errmNoFileFoundInPath + search->path + pattern;
    search->pattern = pattern;

    search->dir.reset(::opendir(search->path.c_str()));
    if (!search->dir) {
        const int error = errno;
        ThrowZelkor(ErrorCode::General, message + SystemErrorTail(error));
    }
    if (!find_next(search.get())) {
        const int error = errno;
        ThrowZelkor(ErrorCode::General, message + SystemErrorTail(error));
    }
    // A folder lists "." and ".." once each, so after two skips the entry is a real one.
    for (int skipped = 0; skipped < 2 && isDotOrDotDot(entryName(search.get())); ++skipped) {
        if (!find_next(search.get()))
            ThrowZelkor(ErrorCode::NotFound, message);
    }
    return search.release();
}

// ---- Tree walks --------------------------------------------------------------------------------

// Calls `visit(path, isFolder)` for every entry of the open search but "." and "..".
template <typename Visit>
void forEachEntry(find_data* search, Visit&& visit)
{
    do {
        if (!isDotOrDotDot(entryName(search)))
            visit(find_get_path(search), find_is_folder(search));
    } while (find_next(search));
}

// find_first(folder, "*"), or no search when it throws (the exception is dropped).
FindOwner searchAllOrNothing(const char* folder)
{
    try {
        return FindOwner(find_first(folder, "*"));
    } catch (...) {
        return FindOwner();
    }
}

void addFolderSize(const std::string& folder, int64_t& total)
{
    if (folder.empty())
        ThrowZelkor(ErrorCode::BadPointer, errmEmptyPath);
    const std::string path = include_path_backslash(folder.c_str());
    // The search's own failure is recorded first; the one below then replaces it.
    FindOwner search(Guarded([&] { return find_first(path.c_str(), "*"); }));
    if (!search)
        ThrowZelkor(ErrorCode::NotFound, errmNoFileFound);
    forEachEntry(search.get(), [&](const std::string& entry, bool isFolder) {
        total += isFolder ? get_folder_size(entry) : get_file_size(entry);
    });
}

void deleteTree(const char* path)
{
    if (FindOwner search = searchAllOrNothing(path)) {
        forEachEntry(search.get(), [](const std::string& entry, bool isFolder) {
            if (isFolder)
                delete_dir(entry.c_str());
            else
                file_delete(entry);
        });
        search.reset();
        ::rmdir(path);
    } else if (dir_exists(path)) {
        ::rmdir(path);
    } else if (file_exists(path)) {
        file_delete(path);
    }
}

void makeFolderLevel(const std::string& level, const char* wholePath)
{
    if (::mkdir(level.c_str(), createdFolderPermissions) == 0)
        return;
    struct stat status;
    if (errno != EEXIST || ::stat(level.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        ThrowZelkor(ErrorCode::General, std::string(errmCantCreateDirectory) + wholePath);
}

bool statSucceeds(const char* path, struct stat& status)
{
    return path != nullptr && path[0] != '\0' && ::stat(path, &status) == 0;
}

} // namespace

find_data* find_first(const char* folder, const char* pattern)
{
    return startSearch(folder, pattern);
}

bool find_next(find_data* search)
{
    if (search == nullptr || !search->dir)
        return false;
    while (true) {
        // readdir leaves errno alone at the end of the folder and sets it on a read error, so
        // starting from 0 makes the errno that callers see tell the two apart.
        errno = 0;
        search->entry = ::readdir(search->dir.get());
        if (search->entry == nullptr)
            return false;
        if (StrMatch(search->entry->d_name, search->pattern.c_str()))
            return true;
    }
}

std::string find_get_path(find_data* search)
{
    return search->path + entryName(search);
}

bool find_is_folder(find_data* search)
{
    unsigned char type = search->entry->d_type;
    if (type == DT_UNKNOWN) {
        // Some file systems give no type in their entries: ask the entry itself, without
        // following a symbolic link.
        struct stat status;
        if (::lstat(find_get_path(search).c_str(), &status) == 0)
            type = static_cast<unsigned char>(IFTODT(status.st_mode));
    }
    return (type & DT_DIR) != 0;
}

void find_close(find_data* search)
{
    delete search;
}

bool dir_exists(const char* path)
{
    struct stat status;
    return statSucceeds(path, status) && S_ISDIR(status.st_mode);
}

bool file_exists(const char* path)
{
    struct stat status;
    return statSucceeds(path, status);
}

void make_dir(const char* path)
{
    if (path == nullptr)
        ThrowZelkor(ErrorCode::BadPointer, errmBadPointer);
    std::string level = (path[0] == '/' || path[0] == '\\') ? "/" : "";
    for (const std::string& piece : StrSplit(path, "/\\")) {
        level += piece + "/";
        makeFolderLevel(level, path);
    }
}

void delete_dir(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return;
    try {
        deleteTree(path);
    } catch (...) {
        // Silent by contract, even when memory runs out part of the way.
    }
}

int64_t get_folder_size(const std::string& folder)
{
    // A failure part of the way returns what was added up before it.
    int64_t total = 0;
    Guarded([&] { addFolderSize(folder, total); });
    return total;
}

std::string GetUnicodeFileName(const std::string& name)
{
    std::string candidate = expand_path(name.c_str());
    const std::string extension = extract_file_ext(name);
    const std::string base = change_file_ext(candidate, "");
    for (int i = 0; file_exists(candidate.c_str()) && i != numberedNameLimit; ++i)
        candidate = Format("%s_%d", base.c_str(), i) + extension;
    GetZelkorException()->Clear();
    return candidate;
}

} // namespace ZelkorBased
