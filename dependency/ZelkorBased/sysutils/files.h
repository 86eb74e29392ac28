// File input and output through descriptors: create, open, close, seek, truncate, read and write,
// and the size, renaming and deletion of a file by name (or by its name in an open folder). Every
// function is guarded: a failure is recorded in the calling thread's last-error object (messages
// of failed system calls end with ": errno: N text") and the function returns its failure value;
// nothing throws.
#pragma once

#include <cstdint>
#include <string>

namespace ZelkorBased {

// Open modes of file_open. Apart from FILE_OPEN_CREATE only the low two bits count.
inline constexpr uint16_t FILE_OPEN_READ = 0;
inline constexpr uint16_t FILE_OPEN_WRITE = 1;
inline constexpr uint16_t FILE_OPEN_READ_WRITE = 2;
inline constexpr uint16_t FILE_OPEN_CREATE = 65535;

// Creates `name` for reading and writing (permissions 0666 less the umask), truncating it to 0
// bytes if it exists. Returns the descriptor, which the caller closes with file_close; -1 on
// failure with 10021010 for an empty name or 10021013 "file_create error, filename is <name>"
// (the name part cut at 255 bytes) + the errno tail. Does not clear the last error on success.
int file_create(const std::string& name);

// Opens the existing file `name` for reading (FILE_OPEN_READ), writing (FILE_OPEN_WRITE) or both
// (FILE_OPEN_READ_WRITE); FILE_OPEN_CREATE is file_create. Bits above the low two are ignored.
// Returns the caller's descriptor and clears the last error (except for FILE_OPEN_CREATE); -1 on
// failure: 10021010 when the low two bits are 3, 10021013 "file_open error, filename = <name>" +
// the errno tail when the file cannot be opened.
int file_open(const std::string& name, uint16_t mode);

// Closes `fd` and clears the last error; records 10021013 "file_close error" + the errno tail
// when close fails.
void file_close(int fd);

// Moves the position of `fd` by `offset` from the start (origin 0), the current position (1) or
// the end (2). Returns the new position; -1 with 10021013 "file_seek error" + the errno tail.
int64_t file_seek(int fd, int64_t offset, int origin);

// Cuts the file of `fd` at its current position. Returns true; false with 10021013
// "file_set_current_end" + the errno tail (a failed position query records its own failure
// first, which the failed truncation then replaces).
bool file_set_current_end(int fd);

// Writes up to `count` bytes of `buffer` once, without retrying a short write. Returns the bytes
// written; -1 with 10021003 for a null buffer or 10021013 "file_write error" + the errno tail.
int file_write(int fd, const void* buffer, uint32_t count);

// Reads up to `count` bytes into `buffer` once. Returns the bytes read, at least 1; -1 with
// 10021003 for a null buffer, 10021016 "End of file" when nothing was read (also for a count of
// 0), or 10021013 "file_read error" + the errno tail.
int file_read(int fd, void* buffer, uint32_t count);

// The size in bytes of the file `name` (of the target for a symbolic link); 0 with 10021008
// "get file=<name> size failed" (cut at 255 bytes, no errno tail) when stat fails.
int64_t get_file_size(const std::string& name);

// Renames `oldName` to `newName`, replacing a file of that name. Returns true; false with
// 10021013 "move_file error, filename = <oldName>" + the errno tail.
bool move_file(const std::string& oldName, const std::string& newName);

// Removes the name `name` and clears the last error. Returns true; false with 10021013
// "file_delete error, filename = <name>" + the errno tail.
bool file_delete(const std::string& name);

// get_file_size and file_delete of the entry `name` of the open folder `folder` (a descriptor),
// found from that folder alone: no path is resolved from the root, so a walk down a tree costs
// nothing per level and works below any depth. Results and records are those of the functions
// by name, whose messages name the file as `folderPath` + `name` (`folderPath` ends in '/').
int64_t get_file_size_at(int folder, const std::string& folderPath, const char* name);
bool file_delete_at(int folder, const std::string& folderPath, const char* name);

} // namespace ZelkorBased
