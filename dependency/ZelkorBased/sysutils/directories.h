// Folders: a wildcard search over the entries of one folder, existence tests, creating a folder
// with its missing parents, deleting a whole tree, the total size of the files below a folder,
// and the first free numbered variant of a file name.
//
// The functions follow three failure conventions, given with each: throwing (CBaseException
// reaches the caller), guarded (the failure goes to the calling thread's last-error object) and
// silent (only the result tells).
#pragma once

#include "owned.h"

#include <cstdint>
#include <string>

#include <dirent.h>

namespace ZelkorBased {

// One folder search, made by find_first on the heap and owned by the caller until find_close.
// A search must not be used by two threads at once.
struct find_data {
    // The current entry, owned by the stream; null before the first read and after the last.
    dirent* entry = nullptr;
    // The searched folder, resolved, ending in '/'.
    std::string path;
    // The open directory stream, closed with the record.
    Owned<DIR, ::closedir> dir;
    // The wildcard pattern ('*', '?', letters without regard to case) entry names must match.
    std::string pattern;
};

// Starts a search of `folder` (resolved to an absolute path; a relative one from the working
// folder) for entries whose names match `pattern`, positioned on the first match that is not
// "." or "..". Throws CBaseException:
//   10021003 "File path or pattern can't not be null" for a null argument;
//   10021008 "Can't expand path, path = <folder>" when the folder cannot be resolved for a
//            reason other than a missing component;
//   10021008 "No file can be found, path = <folder>/<pattern>" + the errno tail when the folder
//            cannot be opened or nothing matches (errno 0 when the folder was read to its end);
//   10021005 "No file can be found, path = <folder>/<pattern>" when only "." and ".." match.
// The caller passes the result to find_close.
find_data* find_first(const char* folder, const char* pattern);

// Moves `search` to its next matching entry ("." and ".." included when they match). False at
// the end of the folder, on a read error and for a null search; records nothing.
bool find_next(find_data* search);

// The folder of `search` followed by the current entry's name. Only while the search stands on
// an entry.
std::string find_get_path(find_data* search);

// Whether the current entry is a folder: its type code is DT_DIR (a socket or a block device,
// whose codes share DT_DIR's bit, is not). Where the file system gives no type (DT_UNKNOWN) the
// entry is examined with lstat. Symbolic links are files. Only while the search stands on an
// entry.
bool find_is_folder(find_data* search);

// Closes the stream of `search` and releases the record; nothing for null.
void find_close(find_data* search);

// A search that find_close ends when its owner goes.
using FindOwner = Owned<find_data, find_close>;

// Whether `path` names a folder (stat, so a link to a folder counts). False for null or empty.
bool dir_exists(const char* path);

// Whether `path` names anything at all, folders included (stat). False for null or empty.
bool file_exists(const char* path);

// Creates `path` and every missing folder above it (permissions 0777 less the umask). '/' and
// the backslash both separate levels; a relative path starts at the working folder; an empty
// path creates nothing. Throws 10021003 "Bad pointer" for null, and 10021008 "Can't create
// directory, DirName = <path>" when a level cannot be created or exists as something other than
// a folder; the levels made before stay.
void make_dir(const char* path);

// Deletes the folder `path` with everything below it, or the single file `path`. Symbolic links
// inside the tree are deleted, never followed; a link given as `path` itself is resolved, so the
// folder it points to is emptied while the link and that folder stay. Reports nothing; the last
// error shows the outcome of the last file deletion. What cannot be deleted stays, with the
// folders above it.
//
// The two tree walks, delete_dir and get_folder_size, reach each entry from its own folder's
// descriptor, so their time grows with the number of entries and the length of their paths
// alone, and trees deeper than PATH_MAX are walked too; they hold at most 18 descriptors at any
// depth. A walk that cannot find a folder it left again (the tree was moved meanwhile) stops.
void delete_dir(const char* path);

// The total size of the files below `folder` (of their targets for symbolic links; folders add
// nothing). Guarded: 0 with 10021003 "empty path" for an empty path, 0 with 10021005 "No file can
// be found" when the folder cannot be searched or is empty; a folder below that cannot be
// searched or is empty records 10021005 too and adds nothing. A successful call does not clear
// the last error, so an empty folder anywhere below leaves its 10021005 recorded. A walk that
// cannot return to a folder records 10021008 "Can't return to folder, path = <folder>" and
// returns what it added up before.
int64_t get_folder_size(const std::string& folder);

// `name` resolved to an absolute path when no file has that name; otherwise the first of
// <name without extension>_0<extension>, _1, ... up to _39999 that is free (the last one if none
// is). Clears the last error. Throws 10021008 "Can't expand path, path = <name>" when the name
// cannot be resolved.
std::string GetUnicodeFileName(const std::string& name);

} // namespace ZelkorBased
