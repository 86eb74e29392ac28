// Splitting a command line into program arguments, with double quotes and backslash escapes.
#pragma once

#include <string>
#include <vector>

namespace ZelkorBased {

// Replaces `args` with the arguments of `commandLine` (read to its first NUL) and returns how
// many there are. The rules:
//   - spaces separate arguments, and runs of them count as one; tabs are ordinary characters;
//   - a double quote at the start of an argument opens quotes, in which spaces are ordinary; a
//     double quote followed by a space or the end closes them and always makes an argument,
//     also an empty one (""); any other double quote is an ordinary character;
//   - a backslash followed by a backslash or a double quote gives that character alone, followed
//     by anything else it stays with it (\n stays two characters); a final backslash is dropped;
//   - an argument still in open quotes at the end is kept.
// parse_cmd_line("prog  \"a b\"  c", args) == 3 with args {"prog", "a b", "c"}.
int parse_cmd_line(const std::string& commandLine, std::vector<std::string>& args);

} // namespace ZelkorBased
