// Paths and file names: the pure string operations, and the resolving ones against real
// temporary folders and symbolic links.

#include "sysutils/paths.h"
#include "zelkor_exception.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace std::string_literals;
using namespace ZelkorBased;
namespace fs = std::filesystem;

namespace {

// ---- Pure string operations ------------------------------------------------------------------

TEST(ExtractFileExt, TakesTheTextFromTheLastDotAfterTheLastSeparator)
{
    // The result includes its dot, and only a dot after the last separator of either kind counts:
    // in dir.old/movie it stands before the slash, so the result is empty. A leading dot counts
    // too, which makes the whole of .profile an extension.
    const struct {
        std::string name, expected;
    } cases[] = {
        {"movie.mp4", ".mp4"},
        {"archive.tar.gz", ".gz"},
        {"name.", "."},
        {".profile", ".profile"},
        {"dir.old/movie", ""},
        {"dir.old\\movie", ""}, // a backslash separates too
        {"dir/a.b\\c", ""},
        {"dir\\a.b/c.d", ".d"},
        {"/abs/path/file.txt", ".txt"},
        {"", ""},
        {"noext", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extract_file_ext(c.name), c.expected);
    }
}

TEST(ChangeFileExt, ReplacesOrAppendsTheExtension)
{
    // The new extension brings its own dot, and an empty one removes the old. Only the last
    // extension goes, so a.tar.gz becomes a.tar.zip. The s suffix on the last row keeps the bytes
    // after the NUL, which a plain literal would lose before the call.
    const struct {
        std::string name, ext, expected;
    } cases[] = {
        {"clips/a.txt", ".bak", "clips/a.bak"}, {"clips/a", ".bak", "clips/a.bak"},
        {"dir.old/a", ".x", "dir.old/a.x"},     {"dir.old\\a", ".x", "dir.old\\a.x"},
        {"clips/a.txt", "", "clips/a"},         {".profile", ".x", ".x"},
        {"a.tar.gz", ".zip", "a.tar.zip"},      {"", ".x", ".x"},
        {"a.txt\0.old"s, ".bak", "a.bak"}, // the name is read to its first NUL
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " -> " + c.ext);
        EXPECT_EQ(change_file_ext(c.name, c.ext), c.expected);
    }
}

TEST(IncludePathBackslash, EndsThePathInOneSlash)
{
    // A final backslash is replaced, not followed by a slash, and earlier ones stay. An empty path
    // becomes "/", so a caller who means the current folder gets the root.
    const struct {
        const char* path;
        std::string expected;
    } cases[] = {
        {"", "/"},         {"usr", "usr/"},    {"usr/", "usr/"},
        {"usr\\", "usr/"}, {"usr//", "usr//"}, // only the last character is looked at
        {"a\\\\", "a\\/"}, {"/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(include_path_backslash(c.path), c.expected);
    }
}

TEST(PathConnect, JoinsInPlaceWithOrWithoutATrailingSlash)
{
    // The joining slash is there even for an empty name, so "/tmp" and "" give "/tmp/" without the
    // trailing flag. An empty path makes the result absolute: "/x".
    const struct {
        std::string path;
        const char* name;
        bool trailing;
        std::string expected;
    } cases[] = {
        {"/tmp", "x", false, "/tmp/x"},   {"/tmp", "x", true, "/tmp/x/"},
        {"", "x", false, "/x"},           {"/tmp/", "x", false, "/tmp/x"},
        {"C:\\", "x", false, "C:/x"},     {"/tmp", "x/", true, "/tmp/x/"},
        {"/tmp", "x\\", true, "/tmp/x/"}, {"/tmp", "", false, "/tmp/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " + " + c.name);
        // The call changes its first argument, and the row is const, so it works on a copy.
        std::string path = c.path;
        std::string& returned = path_connect(path, c.name, c.trailing);
        // The addresses are compared because equal text alone would not show that the caller's own
        // string came back.
        EXPECT_EQ(&returned, &path);
        EXPECT_EQ(path, c.expected);
    }
}

// ---- Resolving against the file system -------------------------------------------------------

// A fresh folder (its resolved name in `root`, ending without '/') holding a file, a folder, a
// link to each, a dangling link and a loop of links; the test runs inside it.
class ResolvedPaths : public testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the chosen name in place of the X's.
        char pattern[] = "/tmp/marquill-paths-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The temporary folder may itself be reached through a link. The expected paths are built
        // from this name, so it has to be resolved already.
        root = fs::canonical(pattern).string();
        fs::create_directory(root + "/folder");
        std::ofstream(root + "/folder/file.txt") << "x";
        // A relative link target is read from the folder that holds the link, here the root.
        fs::create_symlink("folder", root + "/folder-link");
        fs::create_symlink("folder/file.txt", root + "/file-link");
        fs::create_symlink("nowhere/target.txt", root + "/dangling");
        // A link may be made before its target exists, which is what lets the two point at each
        // other.
        fs::create_symlink("loop-b", root + "/loop-a");
        fs::create_symlink("loop-a", root + "/loop-b");
        previous = fs::current_path();
        fs::current_path(root);
        // A known last error, so that a test can tell a record left alone from one overwritten.
        GetZelkorException()->SetException(1, "before", 2, "earlier.cpp");
    }
    void TearDown() override
    {
        // The process leaves the folder before it is deleted, so later tests do not run in a
        // folder that is gone.
        fs::current_path(previous);
        fs::remove_all(root);
        ReleaseZelkorException();
    }

    std::string root;
    // The working directory belongs to the whole process, so it is kept here and put back after
    // each test.
    fs::path previous;
};

TEST_F(ResolvedPaths, ExpandPathResolvesExistingPaths)
{
    // Relative paths start at the working directory, which SetUp made the root. An empty path
    // stays empty and does not become that folder.
    const struct {
        std::string path, expected;
    } cases[] = {
        {"folder", root + "/folder"},
        {"folder/", root + "/folder/"}, // a trailing '/' survives
        {"./folder/../folder/file.txt", root + "/folder/file.txt"},
        {"folder-link/file.txt", root + "/folder/file.txt"},
        {"folder-link/", root + "/folder/"},
        {"file-link", root + "/folder/file.txt"},
        {root + "//folder", root + "/folder"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(expand_path(c.path.c_str()), c.expected);
    }
}

TEST_F(ResolvedPaths, ExpandPathEndsAMissingPathAtItsFirstMissingComponent)
{
    // Everything after the first missing component is dropped: missing/deeper/new.txt ends at
    // missing. The result names the wanted file only when the file alone is missing, so it cannot
    // be used as it is to create one in a new folder.
    const struct {
        std::string path, expected;
    } cases[] = {
        {"new.txt", root + "/new.txt"},         // a missing file
        {"missing/new.txt", root + "/missing"}, // a missing folder
        {"missing/deeper/new.txt", root + "/missing"},
        {"folder/missing/", root + "/folder/missing/"}, // the trailing '/' is kept
        {"folder-link/new.txt", root + "/folder/new.txt"},
        {"folder/../new.txt", root + "/new.txt"},
        {"dangling", root + "/nowhere"}, // through the link to its target
        {root + "/new.txt", root + "/new.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(expand_path(c.path.c_str()), c.expected);
    }
}

// Paths realpath refuses for another reason than a missing component. Tests run as root, which
// passes permission checks, so these stand for a folder that may not be searched.
const char* const unresolvable[] = {
    "loop-a", // a loop of symbolic links
    "loop-a/new.txt",
    "folder/file.txt/new.txt", // a file used as a folder
};

TEST_F(ResolvedPaths, ExpandPathAndExtractFilePathThrowWhenResolutionFails)
{
    for (const char* path : unresolvable) {
        SCOPED_TRACE(path);
        // The plus turns each lambda into a plain function pointer. Without it the two would have
        // different types and could not share one list.
        for (auto resolve : {+[](const char* p) { return expand_path(p); },
                             +[](const char* p) { return extract_file_path(p); }}) {
            try {
                resolve(path);
                // Reached only when the call returned; the failure is recorded and the loop goes
                // on.
                ADD_FAILURE() << "no exception";
            } catch (CBaseException& e) {
                EXPECT_EQ(e.GetCode(), 10021008);
                // The message carries the path as the caller gave it, not made absolute.
                EXPECT_EQ(e.GetMsg(), "Can't expand path, path = "s + path);
            }
        }
    }
}

TEST_F(ResolvedPaths, ExpandPathThrowsForANameLongerThanAPathMayBe)
{
    // This is refused as a failure and not taken for a missing file, whose path would have been
    // returned.
    const std::string tooLong(PATH_MAX + 10, 'a');
    EXPECT_THROW(expand_path(tooLong.c_str()), CBaseException);
}

TEST_F(ResolvedPaths, ExtractFilePathGivesTheFolderWithItsSlash)
{
    // The rows match expanding the path and cutting after its last slash: missing/new.txt expands
    // to the missing folder, so the result is the root. The empty path is the exception to note,
    // since it gives "/".
    const struct {
        std::string path, expected;
    } cases[] = {
        {"", "/"},
        {"new.txt", root + "/"},
        {"folder/", root + "/folder/"}, // its last '/' is the trailing one
        {"folder", root + "/"},
        {"folder/file.txt", root + "/folder/"},
        {"file-link", root + "/folder/"}, // the link's target
        {"missing/new.txt", root + "/"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(extract_file_path(c.path), c.expected);
    }
}

TEST_F(ResolvedPaths, ExtractFileNameGivesTheLastComponentAndLeavesTheLastError)
{
    // The name is that of the resolved path, so it can differ from the text passed in: file-link
    // gives file.txt, and missing/new.txt gives missing.
    const struct {
        std::string path, expected;
    } cases[] = {
        {"", ""},
        {"new.txt", "new.txt"},
        {"folder/", ""},
        {"folder", "folder"},
        {"file-link", "file.txt"}, // the link's target
        {"folder-link", "folder"},
        {"missing/new.txt", "missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(extract_file_name(c.path), c.expected);
        // The record from SetUp must survive, even for the rows whose file or folder does not
        // exist.
        EXPECT_EQ(GetZelkorException()->GetExceptionCode(), 1);
        EXPECT_STREQ(GetZelkorException()->GetExceptionMsg(), "before");
    }
}

TEST_F(ResolvedPaths, ExtractFileNameRecordsAFailedResolutionAndGivesEmpty)
{
    for (const char* path : unresolvable) {
        SCOPED_TRACE(path);
        // Cleared for each path, so a record from SetUp or from the row before cannot satisfy the
        // checks.
        GetZelkorException()->Clear();
        // Nothing is thrown here, and "folder/" gives an empty name as well, so only the last
        // error tells a failure from a path without a name.
        EXPECT_EQ(extract_file_name(path), "");
        IZelkorException* e = GetZelkorException();
        EXPECT_EQ(e->GetExceptionCode(), 10021008);
        EXPECT_EQ(e->GetExceptionMsg(), "Can't expand path, path = "s + path);
        int line = 0;
        EXPECT_STREQ(e->GetExceptionSource(&line), "dependency/ZelkorBased/sysutils/paths.cpp");
        // The exact line is left open, so edits that move the code do not break the test.
        EXPECT_GT(line, 0);
    }
}

} // namespace
