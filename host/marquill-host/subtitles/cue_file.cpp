/*
 * Turns a cue file's text into Cue records, one for each line that is neither blank nor a '#'
 * line. The streaming ParseCues walks the lines in order and hands over each cue as soon as it is
 * parsed; the other overload runs it over a whole string and gathers the cues in a vector. The
 * first bad line throws UsageError, so the cues before it have already reached the callback, while
 * the vector overload returns none.
 */
#include "subtitles/cue_file.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "base/errors.h"
#include "base/numbers.h"
#include "subtitles/text_lines.h"

namespace marquill_host {
namespace {

constexpr std::string_view kBlanks = " \t";

// The next blank-separated word of `rest`, which loses it and the blanks before it.
std::string_view TakeWord(std::string_view& rest)
{
    // With nothing but blanks left the search gives npos, and remove_prefix past the end is
    // undefined, so the position is held to the size; the word is then empty.
    const size_t begin = std::min(rest.find_first_not_of(kBlanks), rest.size());
    rest.remove_prefix(begin);
    const size_t end = std::min(rest.find_first_of(kBlanks), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

bool IsSkipped(std::string_view line)
{
    const size_t first = line.find_first_not_of(kBlanks);
    return first == std::string_view::npos || line[first] == '#';
}

[[noreturn]] void ThrowBadLine(const std::string& fileName, size_t line, const std::string& why)
{
    throw UsageError(fileName + " line " + std::to_string(line) + ": " + why);
}

Cue ParseCueLine(std::string_view text, const std::string& fileName, size_t line)
{
    const std::string_view startWord = TakeWord(text);
    const std::string_view endWord = TakeWord(text);
    const auto start = ParseUnsigned(startWord);
    const auto end = ParseUnsigned(endWord);
    if (!start || !end)
        ThrowBadLine(fileName, line, "expected START END MARKUP with times in milliseconds");
    if (*end <= *start)
        ThrowBadLine(fileName, line, "the cue ends before it starts");
    text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
    if (text.empty())
        ThrowBadLine(fileName, line, "the cue has no markup");
    // "1000 2500 <b>Hi</b>" gives 1000, 2500 and "<b>Hi</b>"; blanks after the markup are kept.
    return Cue{*start, *end, std::string(text), line};
}

} // namespace

std::vector<Cue> ParseCues(std::string_view content, const std::string& fileName)
{
    std::vector<Cue> cues;
    LineCursor lines(content);
    ParseCues(lines, fileName, [&cues](Cue&& cue) { cues.push_back(std::move(cue)); });
    return cues;
}

void ParseCues(LineCursor& lines, const std::string& fileName,
               const std::function<void(Cue&&)>& take)
{
    for (size_t i = 0; lines.Has(i); ++i) {
        lines.Release(i);
        if (!IsSkipped(lines[i]))
            take(ParseCueLine(lines[i], fileName, i + 1));
    }
}

} // namespace marquill_host
