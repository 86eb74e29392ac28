// Errors as text: FormatZelkorExp through a caller's format, GetLastZelkorExpAsText of the
// calling thread's last error.

#include "sysutils/exception_text.h"
#include "zelkor_exception.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace ZelkorBased;

namespace {

// Pins the text made from errors, both from an exception object handed in and from the error
// recorded for the calling thread. The fixture records error 1 before a test and releases the
// record afterwards, so no test depends on what another left behind. Formatting tests build or
// catch an exception and compare the whole string. Rendering tests first overwrite the record with
// SetException and then read it back as text.
class ExceptionText : public testing::Test {
protected:
    void SetUp() override { GetZelkorException()->SetException(1, "before", 2, "earlier.cpp"); }
    void TearDown() override { ReleaseZelkorException(); }
};

TEST_F(ExceptionText, FormatsTheFileNameTheLineAndTheMessage)
{
    // The expected name is what follows the last slash:
    // "dependency/ZelkorBased/sysutils/paths.cpp" gives "paths.cpp", and "/abs/dir/" ends in a
    // slash, so its name is empty.
    const struct {
        const char* source;
        int line;
        const char* message;
        const char* format;
        std::string expected;
    } cases[] = {
        {"dependency/ZelkorBased/sysutils/paths.cpp", 12, "Bad pointer", "%s(%d): %s",
         "paths.cpp(12): Bad pointer"},
        {"renderer.cpp", 7, "Bad font tag", "%s(%d): %s", "renderer.cpp(7): Bad font tag"},
        {"/abs/dir/", 1, "m", "[%s] %d %s", "[] 1 m"},
        {"", -3, "", "%s|%d|%s", "|-3|"},
        {"a\\b.cpp", 5, "x", "%s:%d %s", "a\\b.cpp:5 x"}, // a backslash is an ordinary byte
        {"x.cpp", 1, "message", "no conversions", "no conversions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // The constructor takes the message, then the line, then the source, while the format
        // consumes name, line and message in that order.
        const CBaseException e(10021003, c.message, c.line, c.source);
        EXPECT_EQ(FormatZelkorExp(e, c.format), c.expected);
    }
    EXPECT_EQ(GetZelkorException()->GetExceptionCode(), 1); // nothing recorded
}

TEST_F(ExceptionText, NamesTheFileOfAThrowWhereverTheProgramRuns)
{
    // The source is recorded relative to the repository root; from "/" that path leads nowhere.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path("/");
    std::string text;
    int line = 0;
    try {
        // The expected number is that of the throw on the next line, so these two statements must
        // stay on adjacent lines.
        line = __LINE__ + 1;
        ThrowZelkor(10021003, "Bad pointer");
    } catch (CBaseException& e) {
        text = FormatZelkorExp(e, "%s(%d): %s");
    }
    // The working directory belongs to the whole process, so it is put back before the check.
    std::filesystem::current_path(previous);
    EXPECT_EQ(text, "exception_text_test.cpp(" + std::to_string(line) + "): Bad pointer");
}

TEST_F(ExceptionText, CutsAFormattedTextAt255Characters)
{
    const std::string message(300, 'm');
    const CBaseException e(1, message.c_str(), 1, "f.cpp");
    // The prefix "f.cpp 1 " uses 8 of the 255 characters, which leaves room for 247 of the 300
    // letters.
    EXPECT_EQ(FormatZelkorExp(e, "%s %d %s"), "f.cpp 1 " + message.substr(0, 255 - 8));
}

TEST_F(ExceptionText, RendersTheLastErrorAsOneBlock)
{
    const struct {
        int code;
        const char* message;
        const char* source;
        int line;
        std::string expected;
    } cases[] = {
        {10021003, "Bad pointer", "dependency/ZelkorBased/sysutils/paths.cpp", 42,
         "[!!! Exception Code: 10021003\nMsg: Bad pointer\n"
         "File: dependency/ZelkorBased/sysutils/paths.cpp\nLine: 42 !!!]"},
        {10021016, "", "source.cpp", 3,
         "[!!! Exception Code: 10021016\nMsg: \nFile: source.cpp\nLine: 3 !!!]"},
        {-5, "negative", "", -1, "[!!! Exception Code: -5\nMsg: negative\nFile: \nLine: -1 !!!]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        GetZelkorException()->SetException(c.code, c.message, c.line, c.source);
        EXPECT_EQ(GetLastZelkorExpAsText(), c.expected);
    }
}

TEST_F(ExceptionText, RendersNothingOnceTheLastErrorIsCleared)
{
    GetZelkorException()->SetException(10021008, "Unknown exception", 9, "kept.cpp");
    GetZelkorException()->Clear(); // the source and line stay recorded
    EXPECT_EQ(GetLastZelkorExpAsText(), "");
}

} // namespace
