#include "subtitles/text_lines.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "commands/errors.h"

namespace marquill_host {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view WithoutByteOrderMark(std::string_view content)
{
    if (content.starts_with(kByteOrderMark))
        content.remove_prefix(kByteOrderMark.size());
    return content;
}

// The first line of `rest`, which loses it and its line end; `rest` must not be empty.
std::string_view TakeLine(std::string_view& rest)
{
    const size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos) {
        rest = {};
        return line;
    }
    const bool crLf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
    rest.remove_prefix(end + (crLf ? 2 : 1));
    return line;
}

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// What `descriptor` reads (a pipe, a terminal) copied into an unnamed temporary file, at most
// kMaxCopiedBytes; throws HostError with `where` when it cannot be read or copied, or holds more.
std::unique_ptr<std::FILE, CloseFile> CopyOf(int descriptor, const std::string& where)
{
    size_t copied = 0;
    std::unique_ptr<std::FILE, CloseFile> copy(std::tmpfile());
    if (!copy)
        throw HostError(where, std::strerror(errno));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw HostError(where, std::strerror(errno));
        if (got == 0)
            break;
        copied += static_cast<size_t>(got);
        if (copied > kMaxCopiedBytes)
            throw HostError(where, "more than " + std::to_string(kMaxCopiedBytes >> 20) +
                                       " MiB from a stream that is not a file; save it to a file "
                                       "and name that");
        if (std::fwrite(buffer, 1, static_cast<size_t>(got), copy.get()) !=
            static_cast<size_t>(got))
            throw HostError(where, std::strerror(errno));
    }
    if (std::fflush(copy.get()) != 0)
        throw HostError(where, std::strerror(errno));
    return copy;
}

} // namespace

std::vector<std::string_view> SplitLines(std::string_view content)
{
    content = WithoutByteOrderMark(content);
    std::vector<std::string_view> lines;
    while (!content.empty())
        lines.push_back(TakeLine(content));
    return lines;
}

LineCursor::LineCursor(std::string_view content, std::function<void(size_t)> release)
    : content_(content), rest_(WithoutByteOrderMark(content)), release_(std::move(release))
{
}

bool LineCursor::Has(size_t at)
{
    while (at >= first_ + window_.size() && !rest_.empty())
        window_.push_back(TakeLine(rest_));
    return at < first_ + window_.size();
}

void LineCursor::Release(size_t at)
{
    while (first_ < at && !window_.empty()) {
        window_.pop_front();
        ++first_;
    }
    if (!release_)
        return;
    // The first byte still looked at: of the first line kept, or of what is not split yet.
    const char* const kept = !window_.empty() ? window_.front().data()
                             : !rest_.empty() ? rest_.data()
                                              : content_.data() + content_.size();
    release_(static_cast<size_t>(kept - content_.data()));
}

MappedText::MappedText(const std::string& path, const std::string& what)
{
    const std::string where =
        "reading " + what + (path == "-" ? " from standard input" : " " + path);
    const int opened = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0)
        throw HostError(where, std::strerror(errno));
    struct Closer {
        int descriptor;
        ~Closer()
        {
            if (descriptor != STDIN_FILENO)
                ::close(descriptor);
        }
    } const closer{opened};
    int descriptor = opened;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        throw HostError(where, std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        throw HostError(where, std::strerror(EISDIR));
    // What cannot be mapped (a pipe, standard input from a program) is copied into a file first.
    std::unique_ptr<std::FILE, CloseFile> copy;
    if (!S_ISREG(status.st_mode)) {
        copy = CopyOf(descriptor, where);
        descriptor = fileno(copy.get());
        if (::fstat(descriptor, &status) != 0)
            throw HostError(where, std::strerror(errno));
    }
    size_ = static_cast<size_t>(status.st_size);
    if (size_ > 0) {
        void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (mapped == MAP_FAILED)
            throw HostError(where, std::strerror(errno));
        data_ = static_cast<char*>(mapped);
        // The readers walk the text once, from the start.
        ::madvise(data_, size_, MADV_SEQUENTIAL);
    }
}

MappedText::~MappedText()
{
    if (data_ != nullptr)
        ::munmap(data_, size_);
}

void MappedText::Release(size_t offset)
{
    // Only whole pages, and in steps of a few megabytes, so that the calls cost nothing beside
    // the reading.
    constexpr size_t kStep = size_t{4} << 20;
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t upTo = std::min(offset, size_) / page * page;
    // A walk that starts again from the top reads its pages in again.
    if (upTo < released_)
        released_ = 0;
    if (data_ == nullptr || upTo < released_ + kStep)
        return;
    ::madvise(data_ + released_, upTo - released_, MADV_DONTNEED);
    released_ = upTo;
}

bool IsBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace marquill_host
