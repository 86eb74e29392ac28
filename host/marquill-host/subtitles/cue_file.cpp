#include "subtitles/cue_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "commands/errors.h"
#include "commands/numbers.h"

namespace marquill_host {
namespace {

constexpr std::string_view kBlanks = " \t";

// The next blank-separated word of `rest`, which loses it and the blanks before it.
std::string_view TakeWord(std::string_view& rest)
{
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
    return Cue{*start, *end, std::string(text), line};
}

} // namespace

std::vector<Cue> ParseCues(std::istream& input, const std::string& fileName)
{
    std::vector<Cue> cues;
    std::string text;
    for (size_t line = 1; std::getline(input, text); ++line) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (!IsSkipped(text))
            cues.push_back(ParseCueLine(text, fileName, line));
    }
    return cues;
}

std::vector<Cue> ReadCueFile(const std::string& path)
{
    std::ifstream input(path);
    if (!input)
        throw HostError("reading the cue file " + path, std::strerror(errno));
    std::vector<Cue> cues = ParseCues(input, path);
    if (input.bad())
        throw HostError("reading the cue file " + path, std::strerror(errno));
    return cues;
}

} // namespace marquill_host
