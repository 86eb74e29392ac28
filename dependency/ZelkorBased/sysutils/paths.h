// Paths and file names: taking a name apart (its extension), putting paths together (a trailing
// separator, a folder joined with a name) and resolving a path against the file system.
//
// The separator is '/'. The pure string functions also read a backslash as a separator (see each
// one); the resolving functions leave that to realpath, for which a backslash is an ordinary
// character. Every `const char*` argument must be non-null. Nothing here keeps state.
#pragma once

#include <string>

namespace ZelkorBased {

// ---- Pure string operations ------------------------------------------------------------------

// The extension of `name`: the text from its last '.' to the end, the dot included, when that
// dot lies after the last '/' or backslash; otherwise "". "archive.tar.gz" gives ".gz",
// ".profile" gives ".profile", "dir.old/movie" gives "".
std::string extract_file_ext(const std::string& name);

// `name` (read to its first NUL) with its extension, as extract_file_ext finds it, replaced by
// `ext`, which is appended unchanged: pass it with its dot (".bak"); "" removes the extension.
// A name without an extension gets `ext` appended.
std::string change_file_ext(const std::string& name, const std::string& ext);

// `path` ending in exactly one '/' more than it had, unless it already ended in '/' or a
// backslash: then that last character becomes '/'. "" gives "/". Only the last character is
// looked at.
std::string include_path_backslash(const char* path);

// Joins `name` to `path` in place: path = include_path_backslash(path) + name, followed by
// include_path_backslash once more when `trailing` is true. Returns `path` itself.
std::string& path_connect(std::string& path, const char* name, bool trailing);

// ---- Resolving against the file system -------------------------------------------------------

// The absolute form of `path` with symbolic links, "." and ".." resolved (realpath), relative
// paths completed from the working folder. A path that does not exist is not an error: the
// result is the resolved path up to and including its first missing component (later ones are
// dropped), so a new file in an existing folder gives its absolute name; "" gives "". A trailing
// '/' of `path` is kept. Throws CBaseException 10021008 "Can't expand path, path = <path>" when
// resolution fails for any other reason (a loop of links, a file used as a folder, a folder
// that may not be searched, a name too long).
std::string expand_path(const char* path);

// The folder part of expand_path(path): everything up to and including its last '/'. A folder
// written with a trailing '/' gives that folder itself; "" gives "/". Throws as expand_path.
std::string extract_file_path(const std::string& path);

// The file-name part of expand_path(path): everything after its last '/' ("" when it ends in
// '/'). Never throws: a failure is recorded in the calling thread's last-error object and the
// result is ""; a success leaves the last-error object as it was.
std::string extract_file_name(const std::string& path);

} // namespace ZelkorBased
