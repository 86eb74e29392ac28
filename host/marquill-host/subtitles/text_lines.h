// Subtitle and cue files as lines of text, split at LF, CR LF or a lone CR, each line a view
// into the text: a file read in blocks as a reader walks its lines, never mapped, so that a file
// cut while it is read ends where it was cut instead of faulting.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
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

    // The lines of what `read` gives: each call fills at most `size` bytes at `buffer` and
    // returns how many, 0 at the end (it may throw). The text is held in blocks of about
    // kLineBlockBytes, each kept only while a line in it is at hand.
    explicit LineCursor(std::function<size_t(char* buffer, size_t size)> read);

    // True when the text has a line of index `at` (from 0), which must not have been let go.
    bool Has(size_t at);

    // Line `at`, for which Has(at) is true; the view stays valid until the line is let go.
    std::string_view operator[](size_t at) const { return window_[at - first_]; }

    // Lets go of the lines before `at`.
    void Release(size_t at);

private:
    // Takes the first line of `rest_` into `line`, reading more until it is whole; false at the
    // end of the text.
    bool TakeWholeLine(std::string_view& line);
    // Starts a new block holding what is not split yet and the next bytes read.
    void ReadBlock();

    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
    };

    std::string_view content_;
    std::string_view rest_; // not split yet
    std::function<void(size_t)> release_;
    std::function<size_t(char*, size_t)> read_;
    bool ended_ = true;                   // `read_` gave its last byte
    bool started_ = false;                // the first block was read (its byte order mark dropped)
    std::deque<Block> blocks_;            // those the lines at hand and `rest_` lie in
    std::deque<std::string_view> window_; // lines first_ ... first_ + window_.size() - 1
    size_t first_ = 0;
};

// The size of the blocks a LineCursor reads a file in; a longer line takes a larger block.
inline constexpr size_t kLineBlockBytes = size_t{1} << 20;

// The most bytes read from standard input, a pipe, a terminal or a device: such a stream may
// never end, and what it holds is kept while it is read. A regular file has no bound.
inline constexpr size_t kMaxCopiedBytes = size_t{128} << 20;

// A subtitle or cue file opened for reading. A regular file is read in blocks with read(), never
// mapped, each time it is walked: when it is cut while it is read, its text ends where the cut
// is (the text read until then), and when it grows, what was read is what counts. Anything else
// (standard input "-", a pipe, a FIFO, a terminal, a device) is read whole into memory first, at
// most kMaxCopiedBytes. Throws HostError naming `what` and the file when it cannot be opened or
// read, is a folder, or is a stream that holds more.
class InputFile {
public:
    InputFile(const std::string& path, const std::string& what);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // True when the text is UTF-8 without NUL, as IsPlainUtf8 says; a regular file is read
    // through once for this, a block at a time.
    bool IsPlainUtf8();

    // The first `most` bytes of the text, or all of it when it is shorter; no more than `most`
    // bytes of a regular file are read for it.
    std::string Head(size_t most);

    // The whole text in memory (a regular file read from its start); valid until this goes.
    std::string_view All();

    // The lines of the text, read from its start as they are asked for; the cursor must not
    // outlive this.
    LineCursor Lines();

private:
    // Reads at most `size` bytes at `buffer` from the current place of a regular file; 0 at its
    // end. Throws HostError when the file cannot be read.
    size_t Read(char* buffer, size_t size);
    void Rewind();

    std::string where_;
    int descriptor_ = -1;
    bool regular_ = false;
    bool held_ = false; // `text_` holds the whole text
    std::string text_;
};

} // namespace marquill_host
