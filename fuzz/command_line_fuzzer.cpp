// Feeds arbitrary bytes to the command-line splitter and checks its answer two ways: against a
// second splitter written token by token from the same rules, and by quoting every argument
// and splitting the result again, which must give the same arguments back.

#include "sysutils/command_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// The rules, read token by token: skip spaces; a token that starts with a double quote runs to
// a double quote followed by a space or the end; any other runs to the next space. A backslash
// takes the next character with it (alone when that is a backslash or a double quote) and is
// dropped when nothing follows.
Args ReferenceSplit(const std::string& input)
{
    const std::string line = input.substr(0, input.find('\0'));
    const size_t n = line.size();
    Args args;
    size_t i = 0;
    auto escape = [&](std::string& token) {
        // line[i] is a backslash
        if (i + 1 >= n) {
            i = n;
            return;
        }
        const char next = line[i + 1];
        if (next != '\\' && next != '"')
            token += '\\';
        token += next;
        i += 2;
    };
    while (i < n) {
        while (i < n && line[i] == ' ')
            ++i;
        if (i >= n)
            break;
        std::string token;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == '\\') {
                    escape(token);
                } else if (line[i] == '"' && (i + 1 == n || line[i + 1] == ' ')) {
                    ++i;
                    closed = true;
                    break;
                } else {
                    token += line[i++];
                }
            }
            if (closed || !token.empty())
                args.push_back(token);
        } else {
            while (i < n && line[i] != ' ') {
                if (line[i] == '\\')
                    escape(token);
                else
                    token += line[i++];
            }
            if (!token.empty())
                args.push_back(token);
        }
    }
    return args;
}

// Each argument in double quotes, its backslashes and double quotes escaped.
std::string QuoteAll(const Args& args)
{
    std::string line;
    for (const std::string& arg : args) {
        line += line.empty() ? "\"" : " \"";
        for (char c : arg) {
            if (c == '\\' || c == '"')
                line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    Args args{"stale"};
    const int count = ZelkorBased::parse_cmd_line(line, args);
    if (count != static_cast<int>(args.size()))
        std::abort();
    if (args != ReferenceSplit(line))
        std::abort();
    for (const std::string& arg : args)
        if (arg.find('\0') != std::string::npos)
            std::abort();
    Args again;
    ZelkorBased::parse_cmd_line(QuoteAll(args), again);
    if (again != args)
        std::abort();
    return 0;
}
