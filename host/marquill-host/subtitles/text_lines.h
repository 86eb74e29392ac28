// Subtitle and cue files as lines of text, split at LF, CR LF or a lone CR, each line a view
// into the text: a file mapped rather than read, and its lines split as a reader walks them.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace marquill_host {

// The lines of `content` without their line ends, as views into it. A byte order mark (EF BB
// BF) at the very start is dropped; a last line without a line end is still a line, and a line
// end at the very end makes no empty line after it.
std::vector<std::string_view> SplitLines(std::string_view content);

// True when `line` holds nothing but blanks (spaces and tabs).
bool IsBlankLine(std::string_view line);

// The lines of a text split as they are asked for, so that a reader walking a long file holds
// only the lines it still looks at: line `at` is at hand from the moment it is asked for until
// the reader lets go of the lines before it. The lines are split as SplitLines splits them.
class LineCursor {
public:
    // `content` must outlive the cursor. `release`, when given, is told the offset in `content`
    // before which no line is looked at any more.
    explicit LineCursor(std::string_view content, std::function<void(size_t)> release = {});

    // True when the text has a line of index `at` (from 0), which must not have been let go.
    bool Has(size_t at);

    // Line `at`, for which Has(at) is true.
    std::string_view operator[](size_t at) const { return window_[at - first_]; }

    // Lets go of the lines before `at`.
    void Release(size_t at);

private:
    std::string_view content_;
    std::string_view rest_; // not split yet
    std::function<void(size_t)> release_;
    std::deque<std::string_view> window_; // lines first_ ... first_ + window_.size() - 1
    size_t first_ = 0;
};

// The most bytes read from standard input, a pipe, a terminal or a device: such a stream may
// never end, and what it holds is kept while it is read. A regular file has no bound.
inline constexpr size_t kMaxCopiedBytes = size_t{128} << 20;

// The text of a file, mapped rather than read, so that what has been read of it can be given
// back: Release drops the pages before an offset from the process's memory (the system reads
// them again if they are looked at). Standard input ("-") is first copied into an unnamed
// temporary file, at most kMaxCopiedBytes of it. Throws HostError naming `what` when the file
// cannot be read or a stream holds more.
class MappedText {
public:
    MappedText(const std::string& path, const std::string& what);
    ~MappedText();
    MappedText(const MappedText&) = delete;
    MappedText& operator=(const MappedText&) = delete;

    std::string_view text() const { return {data_, size_}; }

    // Gives back the whole pages before `offset`.
    void Release(size_t offset);

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t released_ = 0;
};

} // namespace marquill_host
