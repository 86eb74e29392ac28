#include "output/replaced_file.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/errors.h"

namespace marquill_host {

ReplacedFile::ReplacedFile(std::string path) : path_(std::move(path)), partial_(path_ + ".partial")
{
    file_.reset(std::fopen(partial_.c_str(), "wb"));
    if (!file_)
        ThrowSystemError("writing " + path_);
}

ReplacedFile::~ReplacedFile()
{
    if (committed_)
        return;
    file_.reset();
    ::unlink(partial_.c_str());
}

void ReplacedFile::Write(const void* bytes, size_t size)
{
    errno = 0;
    if (std::fwrite(bytes, 1, size, file_.get()) != size)
        Fail(errno);
}

void ReplacedFile::Fail(int code) const
{
    // A stream that failed without an errno (which fwrite need not set) has lost bytes all the
    // same: say so rather than print "Success".
    if (code == 0)
        throw HostError("writing " + path_, "the bytes could not all be written");
    ThrowSystemError("writing " + path_, code);
}

void ReplacedFile::Commit()
{
    errno = 0;
    if (std::fflush(file_.get()) != 0 || std::ferror(file_.get()))
        Fail(errno);
    // fclose reports what a delayed write (a full disk on a file system that allocates late)
    // could not store; the stream is gone whatever it returns.
    std::FILE* const file = file_.release();
    if (std::fclose(file) != 0)
        Fail(errno);
    if (std::rename(partial_.c_str(), path_.c_str()) != 0)
        Fail(errno);
    committed_ = true;
}

} // namespace marquill_host
