// A file written under a temporary name beside its place and renamed into it once it is whole,
// so that a failed or interrupted write never leaves a cut file under the name a reader uses.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace marquill_host {

class ReplacedFile {
public:
    // Opens `path` + ".partial" for writing, replacing any file of that name. Throws HostError
    // naming `path` and the system's reason when it cannot be made.
    explicit ReplacedFile(std::string path);
    // Removes the temporary file unless Commit succeeded.
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // The stream to write into; it stays owned by this object.
    std::FILE* file() const { return file_.get(); }

    // Writes `size` bytes. Throws HostError naming the file when not all of them are written.
    void Write(const void* bytes, size_t size);

    // Flushes and closes the file, checking both, and renames it to its path. Throws HostError
    // naming the file and the system's reason; the temporary file is then removed.
    void Commit();

    // Throws the HostError of a failed write of errno `code` (0 when the stream's own error
    // flag is all that is known).
    [[noreturn]] void Fail(int code) const;

    const std::string& path() const { return path_; }

private:
    struct CloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::string path_;
    std::string partial_;
    std::unique_ptr<std::FILE, CloseFile> file_;
    bool committed_ = false;
};

} // namespace marquill_host
