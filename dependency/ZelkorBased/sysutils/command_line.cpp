/*
 * Scans the line once as a state machine, gathering one token and moving it into the result at a
 * space, a closing quote or the end.
 */
#include "sysutils/command_line.h"

#include <cstring>

namespace ZelkorBased {

int parse_cmd_line(const std::string& commandLine, std::vector<std::string>& args)
{
    enum class State { Normal, Escape, Quoted };

    args.clear();
    const char* line = commandLine.c_str();
    const size_t length = std::strlen(line); // to the first NUL
    State state = State::Normal;
    // The state an escape returns to; resuming Normal inside quotes would split "a \" b" at the
    // space after the escaped quote.
    State afterEscape = State::Normal;
    std::string token;
    for (size_t i = 0; i < length; ++i) {
        const char c = line[i];
        switch (state) {
        case State::Normal:
            if (c == '\\') {
                afterEscape = State::Normal;
                state = State::Escape;
            } else if (c == ' ') {
                if (!token.empty())
                    args.push_back(std::move(token));
                // A moved-from string has an unspecified value, so it is emptied before reuse.
                token.clear();
            } else if (c == '"' && token.empty()) {
                state = State::Quoted;
            } else {
                token += c;
            }
            break;
        case State::Escape:
            // Entering this state added nothing to the token, so the backslash is restored here:
            // C:\dir keeps it.
            if (c != '\\' && c != '"')
                token += '\\';
            token += c;
            state = afterEscape;
            break;
        case State::Quoted:
            if (c == '\\') {
                afterEscape = State::Quoted;
                state = State::Escape;
            } else if (c == '"' && (i + 1 == length || line[i + 1] == ' ')) {
                args.push_back(std::move(token)); // even when empty: "" is an argument
                token.clear();
                // The token is empty now, so the space or end that follows adds no second
                // argument.
                state = State::Normal;
            } else {
                token += c;
            }
            break;
        }
    }
    // A backslash that ends the line is dropped with the escape state.
    if (!token.empty())
        args.push_back(std::move(token));
    return static_cast<int>(args.size());
}

} // namespace ZelkorBased
