#include "sysutils/files.h"

#include "entry_guard.h"
#include "error_codes.h"
#include "error_messages.h"
#include "owned.h"
#include "system_error.h"
#include "sysutils/string_utils.h"
#include "zelkor_exception.h"
#include "zglobal.h"

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace ZelkorBased {

namespace {

static_assert(sizeof(off_t) == 8, "file positions and sizes are 64-bit");

// O_RDONLY, O_WRONLY, O_RDWR by the low two bits of an open mode; 3 is refused before the lookup.
constexpr int accessMode[3] = {O_RDONLY, O_WRONLY, O_RDWR};

// Read and write for everyone, less the umask.
constexpr mode_t createdFilePermissions = 0666;

// Throws 10021013 with `message` + the errno tail of `error`, located at the caller. The caller
// reads errno into `error` right after the failing call, before it builds the message.
[[noreturn]] void ThrowSystemCallFailure(int error, const std::string& message,
                                         SourceLocation where = SourceLocation::current())
{
    ThrowZelkor(ErrorCode::SystemCall, message + SystemErrorTail(error), where);
}

int CreateFile(const std::string& name)
{
    if (name.empty())
        ThrowZelkor(ErrorCode::InvalidArgument, errmEmptyFileName);
    FileDescriptor file(::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, createdFilePermissions));
    if (!file) {
        const int error = errno;
        ThrowSystemCallFailure(error, Format(errmFileCreateFailed, name.c_str()));
    }
    return file.release();
}

int OpenFile(const std::string& name, uint16_t mode)
{
    if ((mode & 3) == 3)
        ThrowZelkor(ErrorCode::InvalidArgument, errmFileOpenBadMode + name);
    const int flags = accessMode[mode & 3];
    // O_EXCL without O_CREAT matters only for block devices, which it opens only when no one
    // else has them; a device in use is then opened shared by the second attempt.
    FileDescriptor file(::open(name.c_str(), flags | O_EXCL, createdFilePermissions));
    if (!file)
        file.reset(::open(name.c_str(), flags, createdFilePermissions));
    if (!file) {
        const int error = errno;
        ThrowSystemCallFailure(error, errmFileOpenFailed + name);
    }
    GetZelkorException()->Clear();
    return file.release();
}

void CloseFile(int fd)
{
    if (::close(fd) != 0) {
        const int error = errno;
        ThrowSystemCallFailure(error, errmFileCloseFailed);
    }
    GetZelkorException()->Clear();
}

int64_t SeekFile(int fd, int64_t offset, int origin)
{
    const off_t position = ::lseek(fd, offset, origin);
    if (position == -1) {
        const int error = errno;
        ThrowSystemCallFailure(error, errmFileSeekFailed);
    }
    return position;
}

bool SetCurrentEnd(int fd)
{
    // A failed position query gives -1, and the truncation to -1 then fails in its turn.
    const int64_t position = file_seek(fd, 0, SEEK_CUR);
    if (::ftruncate(fd, position) != 0) {
        const int error = errno;
        ThrowSystemCallFailure(error, errmFileSetCurrentEndFailed);
    }
    return true;
}

int WriteFile(int fd, const void* buffer, uint32_t count)
{
    if (buffer == nullptr)
        ThrowZelkor(ErrorCode::BadPointer, errmBadPointer);
    // Linux moves at most 0x7FFFF000 bytes in one call, so the count always fits an int.
    const ssize_t written = ::write(fd, buffer, count);
    if (written == -1) {
        const int error = errno;
        ThrowSystemCallFailure(error, errmFileWriteFailed);
    }
    return static_cast<int>(written);
}

int ReadFile(int fd, void* buffer, uint32_t count)
{
    if (buffer == nullptr)
        ThrowZelkor(ErrorCode::BadPointer, errmBadPointer);
    const ssize_t read = ::read(fd, buffer, count);
    if (read == 0)
        ThrowZelkor(ErrorCode::EndOfData, errmEndOfFile);
    if (read == -1) {
        const int error = errno;
        ThrowSystemCallFailure(error, errmFileReadFailed);
    }
    return static_cast<int>(read);
}

// The size of `name` in `folder` (AT_FDCWD: from the working folder), following a link; the
// message names the file as `shownName()` gives it, which is only built on failure.
template <typename ShownName>
int64_t FileSize(int folder, const char* name, const ShownName& shownName)
{
    struct stat status;
    if (::fstatat(folder, name, &status, 0) != 0)
        ThrowZelkor(ErrorCode::General, Format(errmFileSizeFailed, shownName().c_str()));
    return status.st_size;
}

bool MoveFile(const std::string& oldName, const std::string& newName)
{
    if (::rename(oldName.c_str(), newName.c_str()) != 0) {
        const int error = errno;
        ThrowSystemCallFailure(error, errmMoveFileFailed + oldName);
    }
    return true;
}

// Unlinks `name` in `folder` (AT_FDCWD: from the working folder); the message names the file
// as `shownName()` gives it.
template <typename ShownName>
bool DeleteFile(int folder, const char* name, const ShownName& shownName)
{
    if (::unlinkat(folder, name, 0) != 0) {
        const int error = errno;
        ThrowSystemCallFailure(error, errmFileDeleteFailed + shownName());
    }
    GetZelkorException()->Clear();
    return true;
}

} // namespace

// The guard gives an empty optional when the body throws; value_or turns it into -1.

int file_create(const std::string& name)
{
    return Guarded([&] { return std::optional(CreateFile(name)); }).value_or(-1);
}

int file_open(const std::string& name, uint16_t mode)
{
    if (mode == FILE_OPEN_CREATE)
        return file_create(name);
    return Guarded([&] { return std::optional(OpenFile(name, mode)); }).value_or(-1);
}

void file_close(int fd)
{
    Guarded([&] { CloseFile(fd); });
}

int64_t file_seek(int fd, int64_t offset, int origin)
{
    return Guarded([&] { return std::optional(SeekFile(fd, offset, origin)); }).value_or(-1);
}

bool file_set_current_end(int fd)
{
    return Guarded([&] { return SetCurrentEnd(fd); });
}

int file_write(int fd, const void* buffer, uint32_t count)
{
    return Guarded([&] { return std::optional(WriteFile(fd, buffer, count)); }).value_or(-1);
}

int file_read(int fd, void* buffer, uint32_t count)
{
    return Guarded([&] { return std::optional(ReadFile(fd, buffer, count)); }).value_or(-1);
}

int64_t get_file_size(const std::string& name)
{
    return Guarded([&] { return FileSize(AT_FDCWD, name.c_str(), [&] { return name; }); });
}

bool move_file(const std::string& oldName, const std::string& newName)
{
    return Guarded([&] { return MoveFile(oldName, newName); });
}

bool file_delete(const std::string& name)
{
    return Guarded([&] { return DeleteFile(AT_FDCWD, name.c_str(), [&] { return name; }); });
}

int64_t get_file_size_at(int folder, const std::string& folderPath, const char* name)
{
    return Guarded([&] { return FileSize(folder, name, [&] { return folderPath + name; }); });
}

bool file_delete_at(int folder, const std::string& folderPath, const char* name)
{
    return Guarded([&] { return DeleteFile(folder, name, [&] { return folderPath + name; }); });
}

} // namespace ZelkorBased
