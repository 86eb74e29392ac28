// Small helpers for the ASCII text of subtitle files and their settings: blanks trimmed and
// letters lowered, as every reader needs them.
#pragma once

#include <string>
#include <string_view>

namespace marquill_host {

// `text` without the characters of `blanks` at either end.
inline std::string_view TrimmedOf(std::string_view text, std::string_view blanks)
{
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// `text` with its ASCII capitals lowered; every other byte kept.
inline std::string AsciiLowered(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

} // namespace marquill_host
