// StrMatch against a table-filling matcher of the same rules: the input is a text, a newline
// and a pattern. Both must agree, and StrMatch must finish in its bound on any pattern.

#include "sysutils/string_utils.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// matches[i][j]: the first i characters of the text against the first j of the pattern.
bool ReferenceMatch(const std::string& text, const std::string& pattern)
{
    std::vector<std::vector<char>> matches(text.size() + 1,
                                           std::vector<char>(pattern.size() + 1, 0));
    matches[0][0] = 1;
    for (size_t j = 1; j <= pattern.size(); ++j)
        matches[0][j] = pattern[j - 1] == '*' && matches[0][j - 1];
    for (size_t i = 1; i <= text.size(); ++i) {
        for (size_t j = 1; j <= pattern.size(); ++j) {
            const char p = pattern[j - 1];
            if (p == '*') {
                matches[i][j] = matches[i][j - 1] || matches[i - 1][j];
            } else {
                const bool same =
                    p == '?' || std::toupper(static_cast<unsigned char>(p)) ==
                                    std::toupper(static_cast<unsigned char>(text[i - 1]));
                matches[i][j] = same && matches[i - 1][j - 1];
            }
        }
    }
    return matches[text.size()][pattern.size()] != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::string input(reinterpret_cast<const char*>(data), size);
    for (char& c : input) {
        if (c == '\0')
            c = '0'; // the matcher reads C strings
    }
    const size_t newline = input.find('\n');
    const std::string text = input.substr(0, newline);
    const std::string pattern = newline == std::string::npos ? "" : input.substr(newline + 1);
    if (ZelkorBased::StrMatch(text.c_str(), pattern.c_str()) != ReferenceMatch(text, pattern))
        std::abort();
    return 0;
}
