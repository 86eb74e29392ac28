// Folder search, existence tests, creating and deleting trees, folder sizes and free numbered
// names, on real folders in a scratch folder of each test.

#include "sysutils/directories.h"

#include "nested_folders.h"
#include "scratch_folder.h"
#include "zelkor_exception.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>

using namespace ZelkorBased;
using marquill_test::Exists;
using marquill_test::LastError;
using marquill_test::MakeNestedFolders;
using marquill_test::OpenDescriptorCount;
using marquill_test::ReadFile;
using marquill_test::RecordedError;
using marquill_test::ThrownBy;
using marquill_test::WriteFile;

namespace {

// Runs the test from another working folder and goes back afterwards.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path)
    {
        char here[PATH_MAX];
        if (::getcwd(here, sizeof here) != nullptr)
            saved_ = here;
        if (::chdir(path.c_str()) != 0)
            ADD_FAILURE() << "cannot enter " << path;
    }
    ~WorkingFolder()
    {
        if (::chdir(saved_.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << saved_;
    }

private:
    std::string saved_;
};

// Lowers the calling process's limit of open descriptors for a test and puts the old one back.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit)
    {
        set_ = ::getrlimit(RLIMIT_NOFILE, &saved_) == 0;
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(limit, saved_.rlim_cur);
        set_ = set_ && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit()
    {
        if (set_)
            ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    bool set() const { return set_; }

private:
    rlimit saved_{};
    bool set_ = false;
};

// Every test starts with an earlier failure recorded, so that clearing and keeping it show.
class Directories : public testing::Test {
protected:
    void SetUp() override { GetZelkorException()->SetException(1, "earlier", 7, "earlier.cpp"); }
    void TearDown() override { ReleaseZelkorException(); }

    void ExpectEarlierErrorKept() { EXPECT_EQ(RecordedError(), (LastError{1, "earlier"})); }

    // Makes the folder `name` inside the scratch folder and returns its path.
    std::string FolderAt(const std::string& name)
    {
        const std::string path = folder / name;
        EXPECT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
        return path;
    }
    // Writes `size` bytes to the file `name` inside the scratch folder and returns its path.
    std::string FileAt(const std::string& name, size_t size = 1)
    {
        const std::string path = folder / name;
        WriteFile(path, std::string(size, 'x'));
        return path;
    }
    // Makes the symbolic link `name` inside the scratch folder to `target`.
    std::string LinkAt(const std::string& name, const std::string& target)
    {
        const std::string path = folder / name;
        EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
        return path;
    }
    // Binds a Unix socket to `name` inside the scratch folder (from inside it, so that the
    // address fits however long the folder's path is) and returns its path.
    std::string SocketAt(const std::string& name)
    {
        WorkingFolder inside(folder.path());
        const int bound = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(bound, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(bound, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
            << name;
        ::close(bound);
        return folder / name;
    }

    // The names of all entries a search of `path` for `pattern` stands on, "." and ".." left
    // out; the first one is checked to be a real entry.
    static std::set<std::string> NamesFound(const std::string& path, const char* pattern)
    {
        std::set<std::string> names;
        FindOwner search(find_first(path.c_str(), pattern));
        const std::string first = search->entry->d_name;
        EXPECT_NE(first, ".");
        EXPECT_NE(first, "..");
        do {
            const std::string name = search->entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        } while (find_next(search.get()));
        EXPECT_EQ(search->entry, nullptr);
        return names;
    }

    marquill_test::ScratchFolder folder;
};

// ---- Searching -----------------------------------------------------------------------------

TEST_F(Directories, SearchMatchesNamesWithoutRegardToCase)
{
    FileAt("a.mov");
    FileAt("b.txt");
    find_data* search = find_first(folder.path().c_str(), "*.MOV");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(find_get_path(search), folder / "a.mov");
    EXPECT_FALSE(find_is_folder(search));
    EXPECT_FALSE(find_next(search));
    find_close(search);
    ExpectEarlierErrorKept();
}

TEST_F(Directories, SearchFindsTheEntriesThatMatchAWildcardPattern)
{
    for (const char* name : {"a.mov", "b.MOV", "clip1.txt", "clip22.txt", "readme", ".hidden"})
        FileAt(name);
    FolderAt("clips.d");
    const struct {
        const char* pattern;
        std::set<std::string> names;
    } cases[] = {
        {"*", {"a.mov", "b.MOV", "clip1.txt", "clip22.txt", "readme", ".hidden", "clips.d"}},
        {"*.mov", {"a.mov", "b.MOV"}},
        {"clip?.txt", {"clip1.txt"}},
        {"clip*", {"clip1.txt", "clip22.txt", "clips.d"}},
        {"README", {"readme"}},
        {".*", {".hidden"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(NamesFound(folder.path(), c.pattern), c.names);
    }
}

TEST_F(Directories, SearchOfARelativeFolderGivesAbsolutePaths)
{
    FolderAt("clips");
    FileAt("clips/a.mov");
    WorkingFolder inside(folder.path());
    FindOwner search(find_first("clips", "*"));
    EXPECT_EQ(search->path, folder / "clips/");
    EXPECT_EQ(find_get_path(search.get()), folder / "clips/a.mov");
}

TEST_F(Directories, SearchThroughALinkedFolderNamesTheResolvedFolder)
{
    FolderAt("real");
    FileAt("real/a");
    LinkAt("link", "real");
    FindOwner search(find_first((folder / "link").c_str(), "*"));
    EXPECT_EQ(find_get_path(search.get()), folder / "real/a");
}

TEST_F(Directories, SearchFailuresAreThrownWithTheFolderAndPattern)
{
    const std::string empty = FolderAt("empty");
    const std::string plain = FileAt("plain");
    FileAt("a.mov");
    LinkAt("loop", "loop");
    const std::string enoent = ": errno: 2 No such file or directory";
    const struct {
        const char* what;
        std::optional<std::string> path;
        const char* pattern;
        LastError thrown;
    } cases[] = {
        {"null folder", std::nullopt, "*", {10021003, "File path or pattern can't not be null"}},
        {"null pattern", empty, nullptr, {10021003, "File path or pattern can't not be null"}},
        {"missing folder",
         folder / "missing",
         "*",
         {10021008, "No file can be found, path = " + folder / "missing/*" + enoent}},
        {"regular file",
         plain,
         "*",
         {10021008, "No file can be found, path = " + plain + "/*: errno: 20 Not a directory"}},
        // The folder was read to its end without a read error.
        {"no match",
         folder.path(),
         "*.wav",
         {10021008, "No file can be found, path = " + folder / "*.wav: errno: 0 Success"}},
        {"only . and ..", empty, "*", {10021005, "No file can be found, path = " + empty + "/*"}},
        {"through a regular file",
         plain + "/sub",
         "*",
         {10021008, "Can't expand path, path = " + plain + "/sub"}},
        {"loop of links",
         folder / "loop",
         "*",
         {10021008, "Can't expand path, path = " + folder / "loop"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* path = c.path ? c.path->c_str() : nullptr;
        EXPECT_EQ(ThrownBy([&] { find_close(find_first(path, c.pattern)); }), c.thrown);
    }
    ExpectEarlierErrorKept();
}

TEST_F(Directories, EntriesAreFoldersByTheirTypeAndLinksAreFiles)
{
    FolderAt("sub");
    FileAt("file");
    LinkAt("link-to-sub", "sub");
    LinkAt("dangling", "missing");
    SocketAt("socket");
    const struct {
        const char* name;
        bool folder;
    } cases[] = {{"sub", true},
                 {"file", false},
                 {"link-to-sub", false},
                 {"dangling", false},
                 {"socket", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FindOwner search(find_first(folder.path().c_str(), c.name));
        EXPECT_EQ(find_is_folder(search.get()), c.folder);

        // The same answer where the file system gives no type in the entry.
        dirent untyped = *search->entry;
        untyped.d_type = DT_UNKNOWN;
        search->entry = &untyped;
        EXPECT_EQ(find_is_folder(search.get()), c.folder);
    }
}

TEST_F(Directories, OnlyTheFolderTypeCodeIsAFolder)
{
    // Type codes are numbers: a block device, a socket and a whiteout share DT_DIR's bit.
    FileAt("entry");
    const struct {
        unsigned char type;
        bool folder;
    } cases[] = {{DT_DIR, true},  {DT_BLK, false},  {DT_SOCK, false}, {DT_WHT, false},
                 {DT_CHR, false}, {DT_FIFO, false}, {DT_REG, false},  {DT_LNK, false}};
    FindOwner search(find_first(folder.path().c_str(), "entry"));
    dirent typed = *search->entry;
    search->entry = &typed;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        typed.d_type = c.type;
        EXPECT_EQ(find_is_folder(search.get()), c.folder);
    }
}

TEST_F(Directories, ANullSearchIsNoSearch)
{
    EXPECT_FALSE(find_next(nullptr));
    find_close(nullptr);
    ExpectEarlierErrorKept();
}

// ---- Existence -----------------------------------------------------------------------------

TEST_F(Directories, ExistenceOfFoldersAndFiles)
{
    FolderAt("sub");
    FileAt("file");
    LinkAt("link-to-sub", "sub");
    LinkAt("dangling", "missing");
    const struct {
        std::optional<std::string> path;
        bool dir;
        bool file;
    } cases[] = {
        {folder / "sub", true, true},         {folder / "file", false, true},
        {folder / "link-to-sub", true, true}, {folder / "dangling", false, false},
        {folder / "missing", false, false},   {folder / "file/inside", false, false},
        {std::string(), false, false},        {std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.value_or("(null)"));
        const char* path = c.path ? c.path->c_str() : nullptr;
        EXPECT_EQ(dir_exists(path), c.dir);
        EXPECT_EQ(file_exists(path), c.file);
    }
    ExpectEarlierErrorKept();
}

// ---- Making folders ------------------------------------------------------------------------

TEST_F(Directories, MakeDirCreatesEveryMissingLevel)
{
    WorkingFolder inside(folder.path());
    const struct {
        std::string path;
        const char* made;
    } cases[] = {
        {"a/b/c", "a/b/c"},      {"a/b/c", "a/b/c"}, // again: nothing to do
        {"a\\d\\e", "a/d/e"},    {"f//g/", "f/g"},
        {folder / "h/i", "h/i"}, {"\\" + folder.path().substr(1) + "\\j", "j"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ThrownBy([&] { make_dir(c.path.c_str()); }), std::nullopt);
        EXPECT_TRUE(dir_exists((folder / c.made).c_str()));
    }
    ExpectEarlierErrorKept();
}

TEST_F(Directories, MakeDirOfNothingCreatesNothing)
{
    WorkingFolder inside(folder.path());
    for (const char* path : {"", "/", "//", "\\"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ThrownBy([&] { make_dir(path); }), std::nullopt);
    }
    EXPECT_EQ(ThrownBy([] { find_close(find_first(".", "*")); }),
              (LastError{10021005, "No file can be found, path = " + folder / "*"}));
}

TEST_F(Directories, MakeDirGivesFoldersTheDefaultPermissionsLessTheUmask)
{
    const mode_t mask = ::umask(027);
    make_dir((folder / "made").c_str());
    ::umask(mask);
    struct stat status;
    ASSERT_EQ(::stat((folder / "made").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0750u);
}

TEST_F(Directories, MakeDirFailuresNameTheWholePathAndKeepTheLevelsMade)
{
    WorkingFolder inside(folder.path());
    FileAt("file.txt");
    LinkAt("dangling", "missing");
    const std::string tooLong = "x/" + std::string(NAME_MAX + 1, 'n') + "/y";
    const struct {
        std::string path;
        const char* kept;
    } cases[] = {
        {"a/b/c/file.txt/d", "a/b/c"},  // a level that is a regular file
        {folder / "file.txt", nullptr}, // the last level is a regular file
        {"dangling/d", nullptr},        // a level that is a link to nothing
        {tooLong, "x"},
    };
    make_dir("a/b/c");
    WriteFile(folder / "a/b/c/file.txt", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ThrownBy([&] { make_dir(c.path.c_str()); }),
                  (LastError{10021008, "Can't create directory, DirName = " + c.path}));
        if (c.kept) {
            EXPECT_TRUE(dir_exists(c.kept));
        }
    }
    EXPECT_EQ(ReadFile(folder / "a/b/c/file.txt"), "x");
    EXPECT_EQ(ThrownBy([] { make_dir(nullptr); }), (LastError{10021003, "Bad pointer"}));
    ExpectEarlierErrorKept();
}

// ---- Deleting trees ------------------------------------------------------------------------

TEST_F(Directories, DeleteDirRemovesAWholeTreeWithoutFollowingLinksInside)
{
    const std::string outside = FolderAt("outside");
    FileAt("outside/keep", 3);
    FolderAt("tree");
    for (const char* sub : {"tree/a", "tree/a/b", "tree/a/b/c", "tree/.d", "tree/empty"})
        FolderAt(sub);
    for (const char* file : {"tree/x", "tree/a/y", "tree/a/b/c/z", "tree/.d/.w"})
        FileAt(file);
    LinkAt("tree/a/link-to-outside", outside);
    LinkAt("tree/dangling", "missing");

    delete_dir((folder / "tree").c_str());
    EXPECT_FALSE(Exists(folder / "tree"));
    EXPECT_EQ(ReadFile(folder / "outside/keep"), "xxx");
    // The last deletion was a file's, which cleared the last error.
    EXPECT_EQ(RecordedError().code, 0);
}

TEST_F(Directories, DeleteDirOfAFileAnEmptyFolderOrNothing)
{
    const struct {
        const char* what;
        std::optional<std::string> path;
    } cases[] = {
        {"a file", FileAt("file")},
        {"an empty folder", FolderAt("empty")},
        {"a missing path", folder / "missing"},
        {"an empty path", std::string()},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        delete_dir(c.path ? c.path->c_str() : nullptr);
        if (c.path && !c.path->empty()) {
            EXPECT_FALSE(Exists(*c.path));
        }
    }
    EXPECT_TRUE(Exists(folder.path()));
}

TEST_F(Directories, DeleteDirOfALinkToAFolderEmptiesTheFolderAndLeavesTheLink)
{
    FolderAt("real");
    FolderAt("real/sub");
    FileAt("real/sub/a");
    FileAt("real/b");
    const std::string link = LinkAt("link", "real");
    delete_dir(link.c_str());
    EXPECT_TRUE(Exists(link));
    EXPECT_TRUE(dir_exists((folder / "real").c_str()));
    EXPECT_FALSE(Exists(folder / "real/sub"));
    EXPECT_FALSE(Exists(folder / "real/b"));
}

// ---- Folder sizes --------------------------------------------------------------------------

TEST_F(Directories, FolderSizeAddsUpTheFilesBelow)
{
    FolderAt("clips");
    FileAt("clips/a", 10);
    FileAt("clips/b", 20);
    FolderAt("clips/sub");
    FileAt("clips/sub/c", 30);
    LinkAt("clips/link-to-a", "a"); // counts its target's size
    for (const std::string& path : {folder / "clips", folder / "clips/"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(get_folder_size(path), 70);
        ExpectEarlierErrorKept();
    }
}

TEST_F(Directories, FolderSizeIsRightButLeavesTheFailureOfAnEmptyFolderBelow)
{
    FolderAt("clips");
    FileAt("clips/a", 10);
    FolderAt("clips/empty");
    EXPECT_EQ(get_folder_size(folder / "clips"), 10);
    EXPECT_EQ(RecordedError(), (LastError{10021005, "No file can be found"}));
}

TEST_F(Directories, FolderSizeOfALinkToNothingBelowAddsNothing)
{
    FolderAt("clips");
    FileAt("clips/a", 10);
    const std::string dangling = LinkAt("clips/dangling", "missing");
    EXPECT_EQ(get_folder_size(folder / "clips"), 10);
    // Whether the link is seen before or after "a", its failure is the only one recorded.
    EXPECT_EQ(RecordedError(), (LastError{10021008, "get file=" + dangling + " size failed"}));
}

TEST_F(Directories, TreeWalksTakeASocketForAFile)
{
    FolderAt("clips");
    FileAt("clips/a", 10);
    SocketAt("clips/socket");
    EXPECT_EQ(get_folder_size(folder / "clips"), 10);
    ExpectEarlierErrorKept();
    delete_dir((folder / "clips").c_str());
    EXPECT_FALSE(Exists(folder / "clips"));
}

TEST_F(Directories, FolderSizeFailuresReturnZero)
{
    FolderAt("empty");
    const struct {
        std::string path;
        LastError recorded;
    } cases[] = {
        {"", {10021003, "empty path"}},
        {folder / "empty", {10021005, "No file can be found"}},
        {folder / "missing", {10021005, "No file can be found"}},
        {FileAt("file", 5), {10021005, "No file can be found"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(get_folder_size(c.path), 0);
        EXPECT_EQ(RecordedError(), c.recorded);
    }
}

// ---- Deep trees ----------------------------------------------------------------------------

TEST_F(Directories, TreeWalksOfADeepTreeNeedFewDescriptors)
{
    // 300 levels, each with a file of one byte, walked with at most 128 descriptors open.
    const std::string tree = FolderAt("tree");
    ASSERT_TRUE(MakeNestedFolders(tree, 300, "d", 1));
    const int open = OpenDescriptorCount();
    ASSERT_GE(open, 0);
    ASSERT_LT(open, 64);
    {
        DescriptorLimit limit(128);
        ASSERT_TRUE(limit.set());
        EXPECT_EQ(get_folder_size(tree), 300);
        ExpectEarlierErrorKept();
        EXPECT_EQ(OpenDescriptorCount(), open);

        delete_dir(tree.c_str());
        EXPECT_FALSE(Exists(tree));
        // The last file deletion succeeded and cleared the last error.
        EXPECT_EQ(RecordedError().code, 0);
        EXPECT_EQ(OpenDescriptorCount(), open);
    }
}

TEST_F(Directories, TreeWalksGoBelowTheLongestPath)
{
    // 25 levels of 200-byte names: the deepest paths are longer than PATH_MAX.
    const std::string tree = FolderAt("tree");
    ASSERT_TRUE(MakeNestedFolders(tree, 25, std::string(200, 'n'), 3));
    EXPECT_EQ(get_folder_size(tree), 75);
    ExpectEarlierErrorKept();
    delete_dir(tree.c_str());
    EXPECT_FALSE(Exists(tree));
}

// ---- Free numbered names -------------------------------------------------------------------

TEST_F(Directories, UnicodeFileNameIsTheFirstFreeNumberedName)
{
    FolderAt("dir.old");
    const struct {
        const char* name;
        std::vector<const char*> taken;
        const char* result;
    } cases[] = {
        {"out.mp4", {}, "out.mp4"},
        {"out.mp4", {"out.mp4"}, "out_0.mp4"},
        {"out.mp4", {"out.mp4", "out_0.mp4"}, "out_1.mp4"},
        {"out.mp4", {"out.mp4", "out_1.mp4"}, "out_0.mp4"},
        {"out", {"out", "out_0"}, "out_1"},
        {"dir.old/movie", {"dir.old/movie"}, "dir.old/movie_0"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar_0.gz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : c.taken)
            FileAt(name);
        GetZelkorException()->SetException(1, "earlier", 7, "earlier.cpp");
        EXPECT_EQ(GetUnicodeFileName(folder / c.name), folder / c.result);
        EXPECT_EQ(RecordedError().code, 0);
        for (const char* name : c.taken)
            ::unlink((folder / name).c_str());
    }
}

TEST_F(Directories, UnicodeFileNameIsResolved)
{
    FolderAt("real");
    FileAt("real/out.mp4");
    LinkAt("link", "real");
    EXPECT_EQ(GetUnicodeFileName(folder / "link/out.mp4"), folder / "real/out_0.mp4");
    WorkingFolder inside(folder.path());
    EXPECT_EQ(GetUnicodeFileName("new.mp4"), folder / "new.mp4");
    // A taken folder counts as a taken name.
    EXPECT_EQ(GetUnicodeFileName("real"), folder / "real_0");
}

TEST_F(Directories, UnicodeFileNameThrowsWhenTheNameCannotBeResolved)
{
    const std::string name = FileAt("plain") + "/out.mp4";
    EXPECT_EQ(ThrownBy([&] { GetUnicodeFileName(name); }),
              (LastError{10021008, "Can't expand path, path = " + name}));
    ExpectEarlierErrorKept();
}

} // namespace
