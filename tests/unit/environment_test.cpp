// The process environment, the executable path and dynamic libraries.

#include "sysutils/environment.h"

#include "scratch_folder.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace ZelkorBased;
using marquill_test::RecordedError;

namespace {

// Keeps the variables a test changes and puts them back afterwards; starts with an earlier
// failure recorded, so that clearing and keeping it show.
class Environment : public testing::Test {
protected:
    void SetUp() override { GetZelkorException()->SetException(1, "earlier", 7, "earlier.cpp"); }
    void TearDown() override
    {
        // Latest first, so that a variable changed twice gets its first value back.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            const auto& [name, value] = *it;
            // An empty optional means the variable did not exist. It has to be removed again,
            // because a variable set to "" is not the same as an unset one.
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        ReleaseZelkorException();
    }

    // Remembers `name` for restoring, then sets it to `value` or, without one, removes it.
    void Given(const std::string& name, std::optional<std::string> value)
    {
        // The pointer leads into the environment itself and may not survive the setenv or unsetenv
        // below, so the value is copied into saved_ first.
        const char* old = ::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    // Reads through getenv directly, so checks on the setting and deleting functions do not depend
    // on the getter under test. An unset variable gives nullopt, an empty one "".
    static std::optional<std::string> Variable(const std::string& name)
    {
        const char* value = ::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

private:
    // One entry for each Given call, in call order, with repeats kept. The load path table saves
    // the same name ten times, and only its first entry holds the value from before the test.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// ---- Variables -----------------------------------------------------------------------------

TEST_F(Environment, GetsASetVariableAndKeepsTheLastError)
{
    Given("MARQUILL_TEST_VARIABLE", "a value");
    std::string value = "before";
    EXPECT_TRUE(get_environment_variable("MARQUILL_TEST_VARIABLE", value));
    EXPECT_EQ(value, "a value");
    EXPECT_EQ(RecordedError().code, 1);
}

TEST_F(Environment, GetsAnEmptyValue)
{
    Given("MARQUILL_TEST_VARIABLE", "");
    std::string value = "before";
    // An empty value counts as found: the result is true and "before" is overwritten.
    EXPECT_TRUE(get_environment_variable("MARQUILL_TEST_VARIABLE", value));
    EXPECT_EQ(value, "");
}

TEST_F(Environment, AnUnsetVariableIsRecordedAndLeavesTheValue)
{
    Given("MARQUILL_TEST_VARIABLE", std::nullopt);
    std::string value = "before";
    EXPECT_FALSE(get_environment_variable("MARQUILL_TEST_VARIABLE", value));
    EXPECT_EQ(value, "before");
    EXPECT_EQ(RecordedError().code, 10021005);
    // Only the start is compared. The errno number and text that follow are left open, since
    // getenv is not specified to set errno.
    const std::string start =
        "get_environment_variable error, name = MARQUILL_TEST_VARIABLE: errno: ";
    EXPECT_EQ(RecordedError().message.substr(0, start.size()), start);
}

TEST_F(Environment, SetsAndReplacesAVariableAndClearsTheLastError)
{
    Given("MARQUILL_TEST_VARIABLE", std::nullopt);
    // The first value creates the variable, the second replaces it, and the last leaves it set but
    // empty.
    for (const char* value : {"1", "2", ""}) {
        SCOPED_TRACE(value);
        // Set anew in each round, so that the code 0 below comes from this round's call.
        GetZelkorException()->SetException(1, "earlier", 7, "earlier.cpp");
        EXPECT_TRUE(set_environment_variable("MARQUILL_TEST_VARIABLE", value));
        EXPECT_EQ(RecordedError().code, 0);
        std::string read;
        EXPECT_TRUE(get_environment_variable("MARQUILL_TEST_VARIABLE", read));
        EXPECT_EQ(read, value);
    }
}

TEST_F(Environment, SetRefusesNamesThatSetenvRefuses)
{
    // setenv rejects an empty name and a name containing '=' with EINVAL, which is 22 on Linux.
    for (const char* name : {"", "A=B"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(set_environment_variable(name, "1"));
        EXPECT_EQ(RecordedError().code, 10021008);
        EXPECT_EQ(RecordedError().message,
                  "set_environment_variable error: errno: 22 Invalid argument");
    }
    // "A=B" must not have been split into a variable A. This relies on A not being set where the
    // test runs.
    EXPECT_EQ(Variable("A"), std::nullopt);
}

TEST_F(Environment, DeleteRemovesAVariableAndClearsTheLastErrorEvenWhenItWasNotSet)
{
    Given("MARQUILL_TEST_VARIABLE", "x");
    // The first round removes "x", the second deletes a variable that is already gone. Both have
    // to succeed and clear the error.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        GetZelkorException()->SetException(1, "earlier", 7, "earlier.cpp");
        EXPECT_TRUE(delete_environment_variable("MARQUILL_TEST_VARIABLE"));
        EXPECT_EQ(RecordedError().code, 0);
        EXPECT_EQ(Variable("MARQUILL_TEST_VARIABLE"), std::nullopt);
    }
}

TEST_F(Environment, HomePathIsTheHomeVariable)
{
    Given("HOME", "/home/someone");
    EXPECT_EQ(get_home_path(), "/home/someone");
    EXPECT_EQ(RecordedError().code, 1);
}

TEST_F(Environment, HomePathIsEmptyWhenHomeIsNotSet)
{
    Given("HOME", std::nullopt);
    // The path itself is just empty; the reason is found only in the last error, recorded by the
    // variable lookup.
    EXPECT_EQ(get_home_path(), "");
    EXPECT_EQ(RecordedError().code, 10021005);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the message begins with this text.
    EXPECT_EQ(
        RecordedError().message.rfind("get_environment_variable error, name = HOME: errno: ", 0),
        0u);
}

// ---- The library search path ---------------------------------------------------------------

TEST_F(Environment, LoadPathAppendsAFolderThatIsNotListed)
{
    const struct {
        // Unset and empty are separate cases: adding an empty folder to an unset variable has to
        // leave it unset. Entries are compared whole, so neither "/opt/lib/" nor "/opt/lib/x"
        // counts as "/opt/lib".
        std::optional<std::string> before;
        const char* folder;
        std::optional<std::string> after;
    } cases[] = {
        // No empty entry: the loader would search the working folder for it.
        {std::nullopt, "/opt/lib", "/opt/lib"},
        {"", "/opt/lib", "/opt/lib"},
        {"/usr/lib", "", "/usr/lib"},
        {std::nullopt, "", std::nullopt},
        {":/opt/lib", "/opt/lib", ":/opt/lib"},
        {"/usr/lib", "/opt/lib", "/usr/lib:/opt/lib"},
        {"/opt/lib/", "/opt/lib", "/opt/lib/:/opt/lib"},
        {"/opt/lib/x", "/opt/lib", "/opt/lib/x:/opt/lib"},
        {"/a::/opt/lib:", "/opt/lib", "/a::/opt/lib:"},
        {"/opt/lib:/usr/lib", "/opt/lib", "/opt/lib:/usr/lib"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.value_or("(unset)") + " + '" + c.folder + "'");
        Given("LD_LIBRARY_PATH", c.before);
        dll_set_load_path(c.folder);
        EXPECT_EQ(Variable("LD_LIBRARY_PATH"), c.after);
    }
}

TEST_F(Environment, LoadPathOfAnUnsetVariableRecordsTheLookupThenClearsItWithTheSet)
{
    Given("LD_LIBRARY_PATH", std::nullopt);
    dll_set_load_path("/opt/lib");
    // The failed lookup records an error first, but the set that follows succeeds and clears it,
    // so the caller sees 0 and not the earlier 1.
    EXPECT_EQ(RecordedError().code, 0);

    // Already listed: nothing is set, so the lookup's state stays.
    GetZelkorException()->SetException(1, "earlier", 7, "earlier.cpp");
    dll_set_load_path("/opt/lib");
    EXPECT_EQ(RecordedError().code, 1);
}

TEST_F(Environment, ProgramsStartedAfterwardsSeeTheNewLoadPath)
{
    Given("LD_LIBRARY_PATH", "/usr/lib");
    dll_set_load_path("/opt/marquill-test");
    // The child process gets a copy of this process's environment, so its output shows that the
    // real environment was changed.
    FILE* child = ::popen("printenv LD_LIBRARY_PATH", "r");
    ASSERT_NE(child, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, child), nullptr);
    ::pclose(child);
    // fgets keeps the line end that printenv writes, hence the "\n".
    EXPECT_STREQ(line, "/usr/lib:/opt/marquill-test\n");
}

// ---- The executable ------------------------------------------------------------------------

TEST_F(Environment, ExecutablePathIsTheRunningProgram)
{
    const std::string path = get_executable_path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // Tied to the name of the test program; renaming the build target means changing it here.
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "environment_test");
    struct stat named;
    struct stat running;
    ASSERT_EQ(::stat(path.c_str(), &named), 0);
    ASSERT_EQ(::stat("/proc/self/exe", &running), 0);
    // An inode number is unique only within its file system, so the device is compared as well.
    // Together they show that the path and the running program are the same file.
    EXPECT_EQ(named.st_ino, running.st_ino);
    EXPECT_EQ(named.st_dev, running.st_dev);
}

// ---- Dynamic libraries ---------------------------------------------------------------------

TEST_F(Environment, LoadsASystemLibraryAndCallsOneOfItsFunctions)
{
    void* library = load_dll("libm.so.6");
    ASSERT_NE(library, nullptr);
    using Cosine = double (*)(double);
    // The pointer type has to match the real signature of cos, because the compiler cannot check a
    // function looked up by name.
    auto cosine = reinterpret_cast<Cosine>(get_proc_addr(library, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(get_proc_addr(library, "no_such_function_in_libm"), nullptr);
    EXPECT_EQ(free_dll(library), 0);
    // Still the value from SetUp, even though one lookup failed: a missing function is reported by
    // the null result alone.
    EXPECT_EQ(RecordedError().code, 1);
}

TEST_F(Environment, AMissingLibraryGivesANullHandle)
{
    marquill_test::ScratchFolder folder;
    marquill_test::WriteFile(folder / "not-a-library.so", "plain text");
    // Three ways to fail: a bare name the loader has to search for, a full path with no file, and
    // a file that exists but is plain text.
    for (const std::string& path : {std::string("libmarquill-no-such-library.so"),
                                    folder / "missing.so", folder / "not-a-library.so"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(load_dll(path.c_str()), nullptr);
    }
    EXPECT_EQ(RecordedError().code, 1);
}

TEST_F(Environment, ANullHandleFindsNothingAndClosesNothing)
{
    // glibc would read a null handle as "every loaded library" and crash closing it.
    EXPECT_EQ(get_proc_addr(load_dll("libmarquill-no-such-library.so"), "printf"), nullptr);
    // Zero is what a successful close returned above, so any other value reports the failure.
    EXPECT_NE(free_dll(nullptr), 0);
}

} // namespace
