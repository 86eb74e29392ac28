// Temporary file names, the folder rules behind them, and the removal of a file with its holder.

#include "sysutils/temp_files.h"

#include "scratch_folder.h"
#include "zelkor_exception.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <type_traits>

using namespace ZelkorBased;
using marquill_test::Exists;
using marquill_test::LastError;
using marquill_test::RecordedError;
using marquill_test::ThrownBy;
using marquill_test::WriteFile;

namespace {

// Two literals pick (suffix, name), as in CTmpFile(".wav", "capture").
static_assert(std::is_constructible_v<CTmpFile, const char*, const char*>);
// The type of the second argument decides what a pair means: a std::string there makes it (folder,
// suffix), a const char* makes it (suffix, name). The tests wrap a suffix as std::string(".mov")
// to stay on the first form; without the wrapper the suffix would be taken as a name.
static_assert(std::is_constructible_v<CTmpFile, std::string, std::string>);
static_assert(std::is_constructible_v<CTmpFile, std::string, const char*>);
static_assert(std::has_virtual_destructor_v<CTmpFile>);

const std::string noFolder;

// Whether `path` is `folder` + "/tmpf" + six letters or digits + `suffix`.
bool IsTemporaryName(const std::string& path, const std::string& folder, const std::string& suffix)
{
    if (path.compare(0, folder.size() + 1, folder + "/") != 0)
        return false;
    const std::string last = path.substr(folder.size() + 1);
    // The length is checked first because substr(10) throws on a shorter text. "tmpf" and six
    // characters make 10, so with ".mov" the last part must be 14 long.
    return last.size() == 10 + suffix.size() &&
           std::regex_match(last.substr(0, 10), std::regex("tmpf[A-Za-z0-9]{6}")) &&
           last.substr(10) == suffix;
}

// Sets TMPDIR for the test (or removes it) and puts the old value back afterwards; starts with
// an earlier failure recorded, which nothing here may touch.
class TempFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied, since a later setenv may invalidate the pointer that getenv
        // returned. An empty optional means the variable was not set, and TearDown then removes it
        // again.
        if (const char* value = ::getenv("TMPDIR"))
            savedTmpdir_ = value;
        GetZelkorException()->SetException(1, "earlier", 7, "earlier.cpp");
    }
    void TearDown() override
    {
        if (savedTmpdir_)
            ::setenv("TMPDIR", savedTmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        // Runs after each test of the fixture, so tests that make a constructor throw also check
        // that the recorded error stays as it was. The record is released only after this
        // comparison.
        EXPECT_EQ(RecordedError(), (LastError{1, "earlier"}));
        ReleaseZelkorException();
    }

    static void Tmpdir(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv("TMPDIR", value->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    marquill_test::ScratchFolder folder;
    marquill_test::ScratchFolder other;

private:
    std::optional<std::string> savedTmpdir_;
};

// ---- Names and their folders ---------------------------------------------------------------

TEST_F(TempFiles, NamesFollowTheFolderRules)
{
    WriteFile(folder / "plain", "x");
    // Read together, the cases give the order: TMPDIR when it names an existing folder, then the
    // given folder when it exists, then /tmp. A candidate that is missing or is a plain file is
    // passed over without an error.
    const struct {
        const char* what;
        std::optional<std::string> tmpdir;
        std::string folder;
        std::string expected;
    } cases[] = {
        {"default", std::nullopt, "", "/tmp"},
        {"given folder", std::nullopt, other.path(), other.path()},
        {"given folder with trailing '/'s", std::nullopt, other.path() + "//", other.path()},
        {"TMPDIR", folder.path(), "", folder.path()},
        {"TMPDIR before the given folder", folder.path(), other.path(), folder.path()},
        {"missing TMPDIR", folder / "missing", other.path(), other.path()},
        {"TMPDIR that is a file", folder / "plain", "", "/tmp"},
        {"missing given folder", std::nullopt, folder / "missing", "/tmp"},
        {"given file", std::nullopt, folder / "plain", "/tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tmpdir(c.tmpdir);
        CTmpFile file(c.folder, std::string(".mov"));
        const std::string& path = file.GetFilePathName();
        EXPECT_TRUE(IsTemporaryName(path, c.expected, ".mov")) << path;
        EXPECT_FALSE(Exists(path));
    }
}

TEST_F(TempFiles, TheSuffixIsAppendedUnchanged)
{
    Tmpdir(folder.path());
    for (const std::string suffix : {"", ".wav", "x.tar.gz", "-part"}) {
        SCOPED_TRACE(suffix);
        CTmpFile file(noFolder, suffix);
        EXPECT_TRUE(IsTemporaryName(file.GetFilePathName(), folder.path(), suffix))
            << file.GetFilePathName();
    }
}

TEST_F(TempFiles, NamesAreNewEachTime)
{
    Tmpdir(folder.path());
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        // The object is not made the owner, so the entry created below outlives it and the folder
        // fills up with taken names.
        CTmpFile file(noFolder, noFolder);
        names.insert(file.GetFilePathName());
        // Taken names (a file, a link to nothing) must never come back.
        if (i % 2 == 0)
            WriteFile(file.GetFilePathName(), "");
        else
            ASSERT_EQ(::symlink("missing", file.GetFilePathName().c_str()), 0);
    }
    EXPECT_EQ(names.size(), 200u);
}

TEST_F(TempFiles, CreateTempFileDoesNotChangeTheObject)
{
    Tmpdir(folder.path());
    CTmpFile file(noFolder, std::string(".a"));
    const std::string before = file.GetFilePathName();
    // The folder argument follows the same order as the constructor's: TMPDIR is set, so the name
    // lands in `folder` although `other` was asked for.
    const std::string made = file.CreateTempFile(other.path(), ".b");
    EXPECT_TRUE(IsTemporaryName(made, folder.path(), ".b")) << made;
    EXPECT_EQ(file.GetFilePathName(), before);
}

TEST_F(TempFiles, NoNameInAFolderWhoseNamesAreTooLongIsUnexpected)
{
    // A folder whose own path fits PATH_MAX while "/tmpf" + six characters more do not.
    const size_t deepLength = PATH_MAX - 6;
    std::string deep = folder.path();
    // Each level adds a slash and up to 200 letters, below the usual 255-byte limit for one name.
    // The condition leaves room for at least one letter per level: with a deepLength of 4090, a
    // path of 4088 gains "/d", while one of 4089 stays as it is. Eleven more characters then pass
    // 4096 in both cases.
    while (deep.size() + 1 < deepLength) {
        const size_t level = std::min<size_t>(200, deepLength - deep.size() - 1);
        deep += "/" + std::string(level, 'd');
        ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    }
    Tmpdir(deep);
    EXPECT_EQ(ThrownBy([] { CTmpFile file(noFolder, noFolder); }),
              (LastError{10021008, "Unexpected error"}));
}

// ---- Named files ---------------------------------------------------------------------------

TEST_F(TempFiles, ANameReplacesTheUniquePartInTheResolvedTemporaryFolder)
{
    ASSERT_EQ(::mkdir((folder / "real").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("real", (folder / "link").c_str()), 0);
    Tmpdir(folder / "link/");
    // Named files get the path with the link resolved. Of the suffix only the part from its last
    // dot is used, so "x.tar.gz" adds ".gz", while a dot in the name stays: "capture.raw" with
    // ".wav" gives "capture.raw.wav".
    const struct {
        std::string suffix;
        const char* name;
        std::string path;
    } cases[] = {
        {".wav", "capture", folder / "real/capture.wav"},
        {"", "capture", folder / "real/capture"},
        {"x.tar.gz", "capture", folder / "real/capture.gz"},
        {".wav", "capture.raw", folder / "real/capture.raw.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix + " " + c.name);
        CTmpFile file(c.suffix, c.name);
        EXPECT_EQ(file.GetFilePathName(), c.path);
    }
    // A null name counts as no name, and then the folder is kept as TMPDIR spells it, less the
    // trailing '/', with the link unresolved.
    CTmpFile unnamed(std::string(".wav"), nullptr);
    EXPECT_TRUE(IsTemporaryName(unnamed.GetFilePathName(), folder / "link", ".wav"))
        << unnamed.GetFilePathName();
}

TEST_F(TempFiles, TwoLiteralsGiveANamedFile)
{
    ASSERT_EQ(::mkdir((folder / "real").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("real", (folder / "link").c_str()), 0);
    Tmpdir(folder / "link");
    CTmpFile capture(".wav", "capture");
    EXPECT_EQ(capture.GetFilePathName(), folder / "real/capture.wav");
    CTmpFile plain("", "capture");
    EXPECT_EQ(plain.GetFilePathName(), folder / "real/capture");
    EXPECT_EQ(ThrownBy([] { CTmpFile file(".wav", "sub/capture"); }),
              (LastError{10021010, "Temporary file name can't contain '/', name = sub/capture"}));
}

TEST_F(TempFiles, ANameThatLeadsOutOfTheTemporaryFolderIsRefused)
{
    Tmpdir(folder.path());
    WriteFile(other / "victim", "keep");
    // Takes the last component of `other`: for a path ending in "/abc" this gives "../abc/victim",
    // which leads to the victim from a sibling folder.
    const std::string escape = "../" + other.path().substr(other.path().rfind('/') + 1) + "/victim";
    for (const std::string& name : {escape, other / "victim", std::string("sub/x")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ThrownBy([&] {
                      CTmpFile file(noFolder, name.c_str());
                      // Reached only if the constructor accepts the name; the holder would then
                      // remove the victim on destruction, which the check after the loop would
                      // show.
                      file.SetOwned(true);
                  }),
                  (LastError{10021010, "Temporary file name can't contain '/', name = " + name}));
    }
    EXPECT_TRUE(Exists(other / "victim"));
}

// ---- Removal with the holder ---------------------------------------------------------------

TEST_F(TempFiles, TheFileGoesWithItsHolderOnlyWhenOwned)
{
    Tmpdir(folder.path());
    std::string kept;
    std::string removed;
    {
        CTmpFile notOwned(noFolder, std::string(".txt"));
        kept = notOwned.GetFilePathName();
        WriteFile(kept, "data");

        CTmpFile owned(noFolder, std::string(".txt"));
        removed = owned.GetFilePathName();
        WriteFile(removed, "data");
        owned.SetOwned(true);

        // Owned but with no file on disk: its destruction has to get by without one.
        CTmpFile neverCreated(noFolder, noFolder);
        neverCreated.SetOwned(true);

        CTmpFile ownedThenNot(noFolder, noFolder);
        ownedThenNot.SetOwned(true);
        ownedThenNot.SetOwned(false);
        WriteFile(ownedThenNot.GetFilePathName(), "data");
    }
    EXPECT_TRUE(Exists(kept));
    EXPECT_FALSE(Exists(removed));
    // The two entries left are `kept` and the file of ownedThenNot, for which the last SetOwned
    // call counts.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

TEST_F(TempFiles, ThePathCanBeChangedThroughItsReference)
{
    Tmpdir(folder.path());
    WriteFile(folder / "chosen", "x");
    auto file = std::make_unique<CTmpFile>(noFolder, noFolder);
    std::string& path = file->GetFilePathName();
    EXPECT_EQ(&path, &file->GetFilePathName());
    // The reference leads to the holder's own path, so removal acts on the path as it stands at
    // destruction, not on the generated name.
    path = folder / "chosen";
    file->SetOwned(true);
    file.reset();
    EXPECT_FALSE(Exists(folder / "chosen"));
}

} // namespace
