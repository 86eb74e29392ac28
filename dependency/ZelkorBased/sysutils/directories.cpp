#include "sysutils/directories.h"

#include "entry_guard.h"
#include "error_codes.h"
#include "error_messages.h"
#include "system_error.h"
#include "sysutils/files.h"
#include "sysutils/paths.h"
#include "sysutils/string_utils.h"
#include "zelkor_exception.h"
#include "zglobal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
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

bool IsDotOrDotDot(const char* name)
{
    const std::string_view n = name;
    return n == "." || n == "..";
}

const char* EntryName(const find_data* search)
{
    return search->entry->d_name;
}

find_data* StartSearch(const char* folder, const char* pattern)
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
    for (int skipped = 0; skipped < 2 && IsDotOrDotDot(EntryName(search.get())); ++skipped) {
        if (!find_next(search.get()))
            ThrowZelkor(ErrorCode::NotFound, message);
    }
    return search.release();
}

// ---- Entry types -------------------------------------------------------------------------------

// Whether an entry of type code `type` is a folder. The codes are numbers, not sets of bits: a
// block device (6), a socket (12) and a whiteout (14) share DT_DIR's bit and are no folders. Where
// the file system gives no type (DT_UNKNOWN), `lstatEntry(status)` examines the entry without
// following a symbolic link; a link is never a folder.
template <typename Lstat>
bool IsFolderEntry(unsigned char type, const Lstat& lstatEntry)
{
    if (type == DT_UNKNOWN) {
        struct stat status;
        if (lstatEntry(status) == 0)
            type = static_cast<unsigned char>(IFTODT(status.st_mode));
    }
    return type == DT_DIR;
}

// ---- Tree walks --------------------------------------------------------------------------------

// Folders a tree walk keeps open at once, whatever the depth of the tree.
constexpr size_t openFolderLimit = 16;

// Flags of a folder a walk opens: only a folder, never through a symbolic link.
constexpr int walkOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The entries of the open folder `folder` but "." and "..", each as its type code, its name and
// a NUL; none when the folder cannot be read. The folder is read through a descriptor of its own,
// so `folder` stays usable for the calls on its entries.
std::optional<std::string> ListFolder(int folder)
{
    FileDescriptor reading(::openat(folder, ".", walkOpenFlags));
    if (!reading)
        return std::nullopt;
    Owned<DIR, ::closedir> stream(::fdopendir(reading.get()));
    if (!stream)
        return std::nullopt;
    reading.release();
    std::string listing;
    while (const dirent* entry = ::readdir(stream.get())) {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        listing += static_cast<char>(entry->d_type);
        listing += entry->d_name;
        listing += '\0';
    }
    return listing;
}

// A depth-first walk below one folder. Each entry is reached from the descriptor of its own
// folder, never by its path from the root again, so a level costs the same at any depth (and
// trees deeper than PATH_MAX are walked too). Each folder is listed once when entered. At most
// openFolderLimit folders stay open: on the way down the open one nearest the root is closed,
// and on the way up a closed folder is opened again as ".." of the folder below it and known
// again by its device and inode, so a walk never goes on in a folder the tree was moved away
// from.
class TreeWalk {
public:
    // Starts in the open folder `root`, whose path is `rootPath` (ending in '/'). Throws
    // 10021005 "No file can be found" when the root cannot be listed.
    TreeWalk(FileDescriptor root, std::string rootPath) : path_(std::move(rootPath))
    {
        Level level;
        if (!Identify(root.get(), level))
            ThrowZelkor(ErrorCode::NotFound, errmNoFileFound);
        std::optional<std::string> listing = ListFolder(root.get());
        if (!listing)
            ThrowZelkor(ErrorCode::NotFound, errmNoFileFound);
        level.listing = std::move(*listing);
        level.pathLength = path_.size();
        level.folder = std::move(root);
        levels_.push_back(std::move(level));
    }

    // Moves to the next entry of the folder the walk stands in: its name (valid until the walk
    // leaves that folder) and whether it is a folder. False at the end of the folder.
    bool Next(const char*& name, bool& isFolder)
    {
        Level& level = levels_.back();
        if (level.next >= level.listing.size())
            return false;
        const auto type = static_cast<unsigned char>(level.listing[level.next]);
        name = level.listing.c_str() + level.next + 1;
        level.next += std::strlen(name) + 2;
        const char* entry = name;
        isFolder = IsFolderEntry(type, [&](struct stat& status) {
            return ::fstatat(level.folder.get(), entry, &status, AT_SYMLINK_NOFOLLOW);
        });
        return true;
    }

    // Enters the folder `name` of the current folder. False, with the walk where it was, when
    // that folder cannot be opened or listed or holds nothing.
    bool Descend(const char* name)
    {
        FileDescriptor child(::openat(folder(), name, walkOpenFlags));
        Level level;
        if (!child || !Identify(child.get(), level))
            return false;
        std::optional<std::string> listing = ListFolder(child.get());
        if (!listing || listing->empty())
            return false;
        level.listing = std::move(*listing);
        level.folder = std::move(child);
        levels_.push_back(std::move(level));
        path_ += name;
        path_ += '/';
        levels_.back().pathLength = path_.size();
        if (levels_.size() - firstOpen_ > openFolderLimit)
            levels_[firstOpen_++].folder.reset();
        return true;
    }

    // Leaves the current folder, which is not the root, for its parent and returns the name of
    // the folder left. Throws 10021008 "Can't return to folder, path = <parent>" (with the errno
    // tail when it could not be opened) when the parent, closed on the way down, cannot be
    // opened again or is not the folder it was; the walk cannot go on then.
    std::string Ascend()
    {
        Level& child = levels_.back();
        Level& parent = levels_[levels_.size() - 2];
        if (!parent.folder)
            Reopen(parent, child);
        const size_t nameLength = child.pathLength - parent.pathLength - 1;
        std::string left = path_.substr(parent.pathLength, nameLength);
        path_.resize(parent.pathLength);
        levels_.pop_back();
        return left;
    }

    bool AtRoot() const { return levels_.size() == 1; }
    // The descriptor of the folder the walk stands in.
    int folder() const { return levels_.back().folder.get(); }
    // The path of the folder the walk stands in, ending in '/'.
    const std::string& path() const { return path_; }

private:
    struct Level {
        // Closed (-1) while the walk is deeper than openFolderLimit folders below it.
        FileDescriptor folder;
        // Who the folder is, to know it again when it is opened through "..".
        dev_t device = 0;
        ino_t inode = 0;
        // What ListFolder gave, and the offset of the next entry in it.
        std::string listing;
        size_t next = 0;
        // The length of the walk's path down to this folder, its trailing '/' included.
        size_t pathLength = 0;
    };

    static bool Identify(int folder, Level& level)
    {
        struct stat status;
        if (folder < 0 || ::fstat(folder, &status) != 0)
            return false;
        level.device = status.st_dev;
        level.inode = status.st_ino;
        return true;
    }

    void Reopen(Level& parent, const Level& child)
    {
        FileDescriptor again(::openat(child.folder.get(), "..", walkOpenFlags));
        const int error = errno;
        Level found;
        const std::string where = path_.substr(0, parent.pathLength);
        if (!again)
            ThrowZelkor(ErrorCode::General,
                        errmCantReturnToFolder + where + SystemErrorTail(error));
        if (!Identify(again.get(), found) || found.device != parent.device ||
            found.inode != parent.inode)
            ThrowZelkor(ErrorCode::General, errmCantReturnToFolder + where);
        parent.folder = std::move(again);
        firstOpen_ = levels_.size() - 2;
    }

    // A deque, so that the names next() hands out stay where they are while folders are entered.
    std::deque<Level> levels_;
    std::string path_;
    // Levels below this index have their folder closed.
    size_t firstOpen_ = 0;
};

// A walk of the folder that `search` stands in, from the start of that folder; the search is
// closed. Throws as TreeWalk does, and 10021005 when the folder cannot be held open.
TreeWalk WalkOf(FindOwner search)
{
    FileDescriptor root(::fcntl(::dirfd(search->dir.get()), F_DUPFD_CLOEXEC, 0));
    std::string path = std::move(search->path);
    search.reset();
    if (!root)
        ThrowZelkor(ErrorCode::NotFound, errmNoFileFound);
    return TreeWalk(std::move(root), std::move(path));
}

// find_first(folder, "*"), or no search when it throws (the exception is dropped).
FindOwner SearchAllOrNothing(const char* folder)
{
    try {
        return FindOwner(find_first(folder, "*"));
    } catch (...) {
        return FindOwner();
    }
}

// Adds the sizes of the files below the walk's root to `total`, as it goes. A folder below
// that cannot be searched or holds nothing records 10021005 "No file can be found" and adds
// nothing; a file whose size cannot be read records its failure and adds nothing.
void AddSizesBelow(TreeWalk& walk, int64_t& total)
{
    const char* name = nullptr;
    bool isFolder = false;
    while (true) {
        if (walk.Next(name, isFolder)) {
            if (!isFolder)
                total += get_file_size_at(walk.folder(), walk.path(), name);
            else if (!walk.Descend(name))
                Guarded([] { ThrowZelkor(ErrorCode::NotFound, errmNoFileFound); });
        } else if (walk.AtRoot()) {
            return;
        } else {
            walk.Ascend();
        }
    }
}

// Deletes everything below the walk's root, each folder after what it held. What cannot be
// deleted stays, and so do the folders above it.
void DeleteBelow(TreeWalk& walk)
{
    const char* name = nullptr;
    bool isFolder = false;
    while (true) {
        if (walk.Next(name, isFolder)) {
            if (!isFolder)
                file_delete_at(walk.folder(), walk.path(), name);
            else if (!walk.Descend(name))
                ::unlinkat(walk.folder(), name, AT_REMOVEDIR); // goes only when empty
        } else if (walk.AtRoot()) {
            return;
        } else {
            const std::string left = walk.Ascend();
            ::unlinkat(walk.folder(), left.c_str(), AT_REMOVEDIR);
        }
    }
}

void AddFolderSize(const std::string& folder, int64_t& total)
{
    if (folder.empty())
        ThrowZelkor(ErrorCode::BadPointer, errmEmptyPath);
    const std::string path = include_path_backslash(folder.c_str());
    // The search's own failure is recorded first; the one below then replaces it.
    FindOwner search(Guarded([&] { return find_first(path.c_str(), "*"); }));
    if (!search)
        ThrowZelkor(ErrorCode::NotFound, errmNoFileFound);
    TreeWalk walk = WalkOf(std::move(search));
    AddSizesBelow(walk, total);
}

void DeleteTree(const char* path)
{
    if (FindOwner search = SearchAllOrNothing(path)) {
        TreeWalk walk = WalkOf(std::move(search));
        DeleteBelow(walk);
        ::rmdir(path);
    } else if (dir_exists(path)) {
        ::rmdir(path);
    } else if (file_exists(path)) {
        file_delete(path);
    }
}

void MakeFolderLevel(const std::string& level, const char* wholePath)
{
    if (::mkdir(level.c_str(), createdFolderPermissions) == 0)
        return;
    struct stat status;
    if (errno != EEXIST || ::stat(level.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        ThrowZelkor(ErrorCode::General, std::string(errmCantCreateDirectory) + wholePath);
}

bool StatSucceeds(const char* path, struct stat& status)
{
    return path != nullptr && path[0] != '\0' && ::stat(path, &status) == 0;
}

} // namespace

find_data* find_first(const char* folder, const char* pattern)
{
    return StartSearch(folder, pattern);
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
    return search->path + EntryName(search);
}

bool find_is_folder(find_data* search)
{
    return IsFolderEntry(search->entry->d_type, [&](struct stat& status) {
        return ::lstat(find_get_path(search).c_str(), &status);
    });
}

void find_close(find_data* search)
{
    delete search;
}

bool dir_exists(const char* path)
{
    struct stat status;
    return StatSucceeds(path, status) && S_ISDIR(status.st_mode);
}

bool file_exists(const char* path)
{
    struct stat status;
    return StatSucceeds(path, status);
}

void make_dir(const char* path)
{
    if (path == nullptr)
        ThrowZelkor(ErrorCode::BadPointer, errmBadPointer);
    std::string level = (path[0] == '/' || path[0] == '\\') ? "/" : "";
    for (const std::string& piece : StrSplit(path, "/\\")) {
        level += piece + "/";
        MakeFolderLevel(level, path);
    }
}

void delete_dir(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return;
    try {
        DeleteTree(path);
    } catch (...) {
        // Silent by contract, even when memory runs out part of the way.
    }
}

int64_t get_folder_size(const std::string& folder)
{
    // A failure part of the way returns what was added up before it.
    int64_t total = 0;
    Guarded([&] { AddFolderSize(folder, total); });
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
