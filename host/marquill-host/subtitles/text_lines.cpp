#include "subtitles/text_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/errors.h"
#include "subtitles/text_decoding.h"

namespace marquill_host {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view WithoutByteOrderMark(std::string_view content)
{
    if (content.starts_with(kByteOrderMark))
        content.remove_prefix(kByteOrderMark.size());
    return content;
}

// Where the first line end (CR or LF) of `text` is, or npos. Both are below every printable
// byte, so one comparison passes over nearly every byte.
size_t LineEndOf(std::string_view text)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* at = begin; at != end; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte <= '\r' && (byte == '\n' || byte == '\r'))
            return static_cast<size_t>(at - begin);
    }
    return std::string_view::npos;
}

// The first line of `rest` whose line end is at `end` (npos: the last line, without one); `rest`
// loses it and its line end.
std::string_view TakeLineAt(std::string_view& rest, size_t end)
{
    const std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos) {
        rest = {};
        return line;
    }
    const bool crLf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
    rest.remove_prefix(end + (crLf ? 2 : 1));
    return line;
}

// The first line of `rest`, which loses it and its line end; `rest` must not be empty.
std::string_view TakeLine(std::string_view& rest)
{
    return TakeLineAt(rest, LineEndOf(rest));
}

// Where a UTF-8 check of `bytes` must stop so that no sequence is cut at their end: before a lead
// byte whose sequence runs past it.
size_t WholeSequencesEnd(std::string_view bytes)
{
    const size_t size = bytes.size();
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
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
    : content_(content), rest_(WithoutByteOrderMark(content)), release_(std::move(release)),
      started_(true)
{
}

LineCursor::LineCursor(std::function<size_t(char*, size_t)> read)
    : read_(std::move(read)), ended_(false)
{
}

void LineCursor::ReadBlock()
{
    // What is not split yet (the start of a line) goes first; a line longer than a block takes
    // one twice its size, so that a long line costs reads in proportion to its length.
    const size_t kept = rest_.size();
    const size_t capacity = std::max(kLineBlockBytes, kept * 2);
    Block block{std::make_unique_for_overwrite<char[]>(capacity), kept};
    if (kept > 0)
        std::memcpy(block.bytes.get(), rest_.data(), kept);
    while (block.size < capacity) {
        const size_t got = read_(block.bytes.get() + block.size, capacity - block.size);
        if (got == 0) {
            ended_ = true;
            break;
        }
        block.size += got;
    }
    rest_ = {block.bytes.get(), block.size};
    if (!started_) {
        rest_ = WithoutByteOrderMark(rest_);
        started_ = true;
    }
    blocks_.push_back(std::move(block));
}

bool LineCursor::TakeWholeLine(std::string_view& line)
{
    // A line is whole once its line end is in hand, and a CR once what follows it is (a LF makes
    // them one line end); at the end of the text, what is left is the last line.
    for (;;) {
        const size_t end = LineEndOf(rest_);
        if (ended_ ||
            (end != std::string_view::npos && (rest_[end] == '\n' || end + 1 < rest_.size()))) {
            if (rest_.empty())
                return false;
            line = TakeLineAt(rest_, end);
            return true;
        }
        ReadBlock();
    }
}

bool LineCursor::Has(size_t at)
{
    std::string_view line;
    while (at >= first_ + window_.size() && TakeWholeLine(line))
        window_.push_back(line);
    return at < first_ + window_.size();
}

void LineCursor::Release(size_t at)
{
    while (first_ < at && !window_.empty()) {
        window_.pop_front();
        ++first_;
    }
    // The first byte still looked at: of the first line kept, or of what is not split yet.
    const char* const kept = !window_.empty() ? window_.front().data()
                             : !rest_.empty() ? rest_.data()
                                              : content_.data() + content_.size();
    if (read_) {
        // Blocks before the one that holds it go; the last block is kept, as `rest_` lies in it.
        while (blocks_.size() > 1 && !(kept >= blocks_.front().bytes.get() &&
                                       kept <= blocks_.front().bytes.get() + blocks_.front().size))
            blocks_.pop_front();
        return;
    }
    if (release_)
        release_(static_cast<size_t>(kept - content_.data()));
}

InputFile::InputFile(const std::string& path, const std::string& what)
    : where_("reading " + what + (path == "-" ? " from standard input" : " " + path))
{
    descriptor_ = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0)
        ThrowSystemError(where_);
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0)
        ThrowSystemError(where_);
    if (S_ISDIR(status.st_mode))
        ThrowSystemError(where_, EISDIR);
    regular_ = S_ISREG(status.st_mode);
    if (regular_) {
        // The readers walk the file once, from the start (twice when it is checked first).
        ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
        return;
    }
    // What may never end is read whole, up to the bound, before anything else.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ThrowSystemError(where_);
        if (got == 0)
            break;
        if (text_.size() + static_cast<size_t>(got) > kMaxCopiedBytes)
            throw HostError(where_, "more than " + std::to_string(kMaxCopiedBytes >> 20) +
                                        " MiB from a stream that is not a file; save it to a file "
                                        "and name that");
        text_.append(buffer, static_cast<size_t>(got));
    }
    held_ = true;
}

InputFile::~InputFile()
{
    if (descriptor_ >= 0 && descriptor_ != STDIN_FILENO)
        ::close(descriptor_);
}

size_t InputFile::Read(char* buffer, size_t size)
{
    for (;;) {
        const ssize_t got = ::read(descriptor_, buffer, size);
        if (got >= 0)
            return static_cast<size_t>(got);
        if (errno != EINTR)
            ThrowSystemError(where_);
    }
}

void InputFile::Rewind()
{
    if (::lseek(descriptor_, 0, SEEK_SET) != 0)
        ThrowSystemError(where_);
}

bool InputFile::IsPlainUtf8()
{
    if (held_)
        return marquill_host::IsPlainUtf8(text_, {});
    // A block at a time; a sequence cut at a block's end is checked with the next block.
    Rewind();
    std::vector<char> block(kLineBlockBytes);
    size_t carried = 0;
    for (;;) {
        const size_t got = Read(block.data() + carried, block.size() - carried);
        const std::string_view bytes(block.data(), carried + got);
        const size_t whole = got == 0 ? bytes.size() : WholeSequencesEnd(bytes);
        if (!marquill_host::IsPlainUtf8(bytes.substr(0, whole), {}))
            return false;
        if (got == 0)
            return true;
        carried = bytes.size() - whole;
        std::memmove(block.data(), block.data() + whole, carried);
    }
}

std::string InputFile::Head(size_t most)
{
    if (held_)
        return text_.substr(0, most);
    Rewind();
    std::string head(most, '\0');
    size_t size = 0;
    for (size_t got; size < most && (got = Read(head.data() + size, most - size)) > 0;)
        size += got;
    head.resize(size);
    return head;
}

std::string_view InputFile::All()
{
    if (held_)
        return text_;
    Rewind();
    text_.clear();
    char buffer[1 << 16];
    for (size_t got; (got = Read(buffer, sizeof buffer)) > 0;)
        text_.append(buffer, got);
    held_ = true;
    return text_;
}

LineCursor InputFile::Lines()
{
    if (held_)
        return LineCursor(std::string_view(text_));
    Rewind();
    return LineCursor([this](char* buffer, size_t size) { return Read(buffer, size); });
}

bool IsBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace marquill_host
