#include "subtitles/text_lines.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "commands/errors.h"

namespace marquill_host {

std::vector<std::string_view> SplitLines(std::string_view content)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (content.starts_with(kByteOrderMark))
        content.remove_prefix(kByteOrderMark.size());
    std::vector<std::string_view> lines;
    while (!content.empty()) {
        const size_t end = content.find_first_of("\r\n");
        lines.emplace_back(content.substr(0, end));
        if (end == std::string_view::npos)
            break;
        const bool crLf =
            content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n';
        content.remove_prefix(end + (crLf ? 2 : 1));
    }
    return lines;
}

bool IsBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

size_t BlockEnd(const std::vector<std::string_view>& lines, size_t at)
{
    while (at < lines.size() && !IsBlankLine(lines[at]))
        ++at;
    return at;
}

std::string ReadWholeFile(const std::string& path, const std::string& what)
{
    if (path == "-") {
        std::string content((std::istreambuf_iterator<char>(std::cin)),
                            std::istreambuf_iterator<char>());
        if (std::cin.bad())
            throw HostError("reading " + what + " from standard input", std::strerror(errno));
        return content;
    }
    std::ifstream input(path, std::ios::binary);
    if (!input)
        throw HostError("reading " + what + " " + path, std::strerror(errno));
    std::string content((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (input.bad())
        throw HostError("reading " + what + " " + path, std::strerror(errno));
    return content;
}

} // namespace marquill_host
