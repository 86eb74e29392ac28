// Splitting command lines into program arguments.

#include "sysutils/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;
using ZelkorBased::parse_cmd_line;

namespace {

using Args = std::vector<std::string>;

TEST(ParseCmdLine, SplitsAtSpacesWithDoubleQuotesAndBackslashEscapes)
{
    const struct {
        std::string line;
        Args expected;
    } cases[] = {
        {R"(prog  "a b"  c)", {"prog", "a b", "c"}},
        {R"(prog "" x)", {"prog", "", "x"}},
        {R"(a\"b)", {R"(a"b)"}},
        {R"(a\\b)", {R"(a\b)"}},
        {R"(a\nb)", {R"(a\nb)"}},    // an unknown escape keeps its backslash
        {R"("a"b c)", {R"(a"b c)"}}, // a quote before a letter does not close
        {R"(abc\)", {"abc"}},        // a final backslash is dropped
        {"", {}},
        {"a\tb", {"a\tb"}}, // tabs do not separate
        {"   lead  and trail   ", {"lead", "and", "trail"}},
        {R"("a b)", {"a b"}},   // open quotes at the end keep the argument
        {R"(x "")", {"x", ""}}, // an empty quoted argument at the end
        {R"(x "" )", {"x", ""}},
        {R"("")", {""}},
        {R"(x" y)", {R"(x")", "y"}},          // a quote inside an argument is ordinary
        {R"(\"a b\")", {R"("a)", R"(b")"}},   // an escaped quote does not open quotes
        {R"("a \" b" c)", {R"(a " b)", "c"}}, // escapes work inside quotes
        {R"("a\\" b)", {R"(a\)", "b"}},
        {R"("a\)", {"a"}}, // a final backslash inside quotes too
        {R"(\)", {}},
        {"a\0b c"s, {"a"}}, // the line ends at its first NUL
        {R"(sh -c "exit 3")", {"sh", "-c", "exit 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Args args = {"left", "over"};
        EXPECT_EQ(parse_cmd_line(c.line, args), static_cast<int>(c.expected.size()));
        EXPECT_EQ(args, c.expected);
    }
}

} // namespace
