// File input and output through descriptors, on real files in a scratch folder of each test.

#include "sysutils/files.h"

#include "scratch_folder.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace ZelkorBased;
using marquill_test::ReadFile;
using marquill_test::RecordedError;
using marquill_test::WriteFile;

namespace {

// Runs the descriptor-based file functions on real files and checks a call by its return value,
// its effect on disk and the error it leaves recorded. The three strings are tails that failing
// calls append to their messages, made of errno and its text. The fixture records error 1 before
// each test, so a call that clears the record, one that keeps it and one that replaces it can be
// told apart. Tests mostly prepare input with WriteFile in the scratch folder and verify the
// outcome with ReadFile or get_file_size.
constexpr const char* enoent = ": errno: 2 No such file or directory";
constexpr const char* enotdir = ": errno: 20 Not a directory";
constexpr const char* ebadf = ": errno: 9 Bad file descriptor";

// Every test starts with an earlier failure recorded, so that clearing and keeping it show.
class Files : public testing::Test {
protected:
    void SetUp() override { GetZelkorException()->SetException(1, "earlier", 7, "earlier.cpp"); }
    void TearDown() override { ReleaseZelkorException(); }

    // For calls that must not touch the record: code 1 and "earlier" are what SetUp stored, or
    // what the test stored again after a call that clears.
    void ExpectEarlierErrorKept()
    {
        EXPECT_EQ(RecordedError().code, 1);
        EXPECT_EQ(RecordedError().message, "earlier");
    }
    // Code 0 is how a cleared record reads, as opposed to the fixture's 1.
    void ExpectCleared() { EXPECT_EQ(RecordedError().code, 0); }
    // Compares code and message only; the recorded source and line are left unchecked, so moving
    // code inside the implementation does not disturb these tests.
    void ExpectError(int code, const std::string& message)
    {
        EXPECT_EQ(RecordedError().code, code);
        EXPECT_EQ(RecordedError().message, message);
    }

    // The descriptor of a file that was open and is closed now.
    int ClosedDescriptor()
    {
        // The duplicate gets a free number that is closed again at once. The number stays invalid
        // only until something opens another descriptor, so callers use it straight away.
        const int fd = ::dup(0);
        ::close(fd);
        return fd;
    }

    // GoogleTest builds a new fixture object for each test, so each test gets its own folder
    // object.
    marquill_test::ScratchFolder folder;
};

// ---- Create and open -----------------------------------------------------------------------

TEST_F(Files, CreateRefusesAnEmptyName)
{
    EXPECT_EQ(file_create(""), -1);
    ExpectError(10021010, "filename can't be empty");
}

TEST_F(Files, CreateTruncatesAnExistingFileAndOpensItForReadingAndWriting)
{
    const std::string name = folder / "clip.txt";
    WriteFile(name, "old content");
    const int fd = file_create(name);
    ASSERT_GE(fd, 0);
    // A successful create leaves the earlier record alone, unlike a successful file_open in the
    // read and write modes.
    ExpectEarlierErrorKept();
    EXPECT_EQ(get_file_size(name), 0);
    EXPECT_EQ(file_write(fd, "new", 3), 3);
    // The write left the position at 3, the end of the file; without this seek the read would find
    // nothing.
    EXPECT_EQ(file_seek(fd, 0, SEEK_SET), 0);
    // Zero filling ends the 3 bytes read with a terminator, which the conversion to std::string
    // below needs.
    char buffer[8] = {};
    // A read that gets fewer bytes than asked for, here 3 of 8, is a success and returns the
    // count.
    EXPECT_EQ(file_read(fd, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer), "new");
    file_close(fd);
}

TEST_F(Files, CreateGivesFilesTheDefaultPermissionsLessTheUmask)
{
    // The umask is shared by the whole process, so it is fixed for one call and restored before an
    // assertion can leave the test. With 022, default permissions of 0666 become 0644.
    const mode_t mask = ::umask(022);
    const int fd = file_create(folder / "made");
    ::umask(mask);
    ASSERT_GE(fd, 0);
    file_close(fd);
    struct stat status;
    ASSERT_EQ(::stat((folder / "made").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(Files, CreateFailuresNameTheFileAndTheCause)
{
    WriteFile(folder / "plain", "x");
    // A folder that does not exist gives errno 2, while a regular file used as a folder gives
    // errno 20.
    const struct {
        std::string name;
        const char* tail;
    } cases[] = {
        {folder / "missing/clip.txt", enoent},
        {folder / "plain/clip.txt", enotdir},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file_create(c.name), -1);
        ExpectError(10021013, "file_create error, filename is " + c.name + c.tail);
    }
}

TEST_F(Files, CreateCutsTheNamePartOfItsMessageAt255Bytes)
{
    const std::string name = folder / ("missing/" + std::string(300, 'n'));
    EXPECT_EQ(file_create(name), -1);
    // Only the part up to the name is cut: the first 255 bytes are kept and the errno tail follows
    // in full, so the cause survives a long name.
    const std::string full = "file_create error, filename is " + name;
    ExpectError(10021013, full.substr(0, 255) + enoent);
}

TEST_F(Files, OpenUsesTheLowTwoBitsOfTheModeAndClearsTheLastError)
{
    const std::string name = folder / "clip.bin";
    WriteFile(name, "abc");
    // Bits above the lowest two are ignored: 0x0010 ends in 00 and reads, 0x0101 ends in 01 and
    // writes, 0xFFFE ends in 10 and does both.
    const struct {
        uint16_t mode;
        bool reads;
        bool writes;
    } cases[] = {
        {FILE_OPEN_READ, true, false},
        {FILE_OPEN_WRITE, false, true},
        {FILE_OPEN_READ_WRITE, true, true},
        {0x0010, true, false},
        {0x0101, false, true},
        {0xFFFE, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The open and the close of the previous round cleared the record, so it is set again for
        // ExpectCleared to prove anything.
        GetZelkorException()->SetException(1, "earlier", 7, "earlier.cpp");
        const int fd = file_open(name, c.mode);
        ASSERT_GE(fd, 0);
        ExpectCleared();
        char byte = 0;
        // The system calls are used directly, so the access of the descriptor is tested without
        // relying on file_read and file_write. A transfer the mode forbids returns -1 rather than
        // 1.
        EXPECT_EQ(::pread(fd, &byte, 1, 0) == 1, c.reads);
        EXPECT_EQ(::pwrite(fd, "A", 1, 0) == 1, c.writes);
        file_close(fd);
    }
    // Modes that write replace only the first byte and none truncates, so "bc" is still there.
    EXPECT_EQ(ReadFile(name), "Abc");
}

TEST_F(Files, OpenRefusesThreeInTheLowTwoBits)
{
    const std::string name = folder / "clip.bin";
    WriteFile(name, "abc");
    // In binary these end in 0011, 0111, 0011 and 1011, so the low two bits are 11 in each,
    // whatever the higher bits hold.
    for (uint16_t mode : {uint16_t{3}, uint16_t{7}, uint16_t{0xFFF3}, uint16_t{0xFFFB}}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(file_open(name, mode), -1);
        ExpectError(10021010, "file_open error: bad access mode, filename = " + name);
    }
}

TEST_F(Files, OpenDoesNotCreateAMissingFile)
{
    const std::string name = folder / "missing.txt";
    EXPECT_EQ(file_open(name, FILE_OPEN_READ_WRITE), -1);
    ExpectError(10021013, "file_open error, filename = " + name + enoent);
    // Asking for write access is not enough to make the file; it must still be absent after the
    // failure.
    EXPECT_EQ(::access(name.c_str(), F_OK), -1);
}

TEST_F(Files, OpenThroughARegularFileFailsWithItsCause)
{
    WriteFile(folder / "plain", "x");
    const std::string name = folder / "plain/inside";
    EXPECT_EQ(file_open(name, FILE_OPEN_READ), -1);
    ExpectError(10021013, "file_open error, filename = " + name + enotdir);
}

TEST_F(Files, OpenWithTheCreateModeCreatesAndKeepsTheLastError)
{
    const std::string name = folder / "new.txt";
    const int fd = file_open(name, FILE_OPEN_CREATE);
    ASSERT_GE(fd, 0);
    // The create mode behaves like file_create: the earlier record stays on success, and an empty
    // name is refused with the same code and message.
    ExpectEarlierErrorKept();
    EXPECT_EQ(get_file_size(name), 0);
    file_close(fd);

    EXPECT_EQ(file_open("", FILE_OPEN_CREATE), -1);
    ExpectError(10021010, "filename can't be empty");
}

// ---- Close ---------------------------------------------------------------------------------

TEST_F(Files, CloseClearsTheLastError)
{
    const int fd = file_create(folder / "a");
    ASSERT_GE(fd, 0);
    file_close(fd);
    ExpectCleared();
    // F_GETFD fails on a number that is not open, which shows that the descriptor was really
    // released.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

TEST_F(Files, ClosingAClosedDescriptorIsRecorded)
{
    file_close(ClosedDescriptor());
    ExpectError(10021013, std::string("file_close error") + ebadf);
}

// ---- Read and write ------------------------------------------------------------------------

TEST_F(Files, ReadsAFileToItsEndAndThenReportsTheEnd)
{
    std::string content;
    // The text has 10 * 2 + 90 * 3 + 900 * 4 = 3890 bytes. With a 700-byte buffer that takes five
    // full reads and one of 390 before the end is reported.
    for (int i = 0; i < 1000; ++i)
        content += std::to_string(i) + ",";
    const std::string name = folder / "numbers";
    WriteFile(name, content);

    const int fd = file_open(name, FILE_OPEN_READ);
    ASSERT_GE(fd, 0);
    std::string read;
    char buffer[700];
    int n = 0;
    // The end comes back as -1 with its own code, not as 0, so a caller must look at the record to
    // tell it from a failure.
    while ((n = file_read(fd, buffer, sizeof buffer)) > 0)
        read.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(n, -1);
    ExpectError(10021016, "End of file");
    EXPECT_EQ(read, content);
    file_close(fd);
}

TEST_F(Files, ReadingNoBytesCountsAsTheEnd)
{
    const std::string name = folder / "data";
    WriteFile(name, "abc");
    const int fd = file_open(name, FILE_OPEN_READ);
    char byte = 0;
    // A request for 0 bytes transfers nothing and is reported like the end, even though all of
    // "abc" is still unread.
    EXPECT_EQ(file_read(fd, &byte, 0), -1);
    ExpectError(10021016, "End of file");
    file_close(fd);
}

TEST_F(Files, ANullBufferIsRefusedBeforeTheDescriptorIsUsed)
{
    // A closed descriptor would fail with EBADF; the null buffer is seen first.
    const int fd = ClosedDescriptor();
    EXPECT_EQ(file_read(fd, nullptr, 1), -1);
    ExpectError(10021003, "Bad pointer");
    // Both calls record the same code and message, so without this the second check could pass on
    // the first call's error.
    GetZelkorException()->Clear();
    EXPECT_EQ(file_write(fd, nullptr, 1), -1);
    ExpectError(10021003, "Bad pointer");
}

TEST_F(Files, ASuccessfulWriteOrReadKeepsTheLastError)
{
    const int fd = file_create(folder / "data");
    EXPECT_EQ(file_write(fd, "hello", 5), 5);
    ExpectEarlierErrorKept();
    // Moves back from 5 to 0, so that the read gets all 5 bytes instead of reporting the end.
    file_seek(fd, 0, SEEK_SET);
    char buffer[5];
    EXPECT_EQ(file_read(fd, buffer, 5), 5);
    ExpectEarlierErrorKept();
    file_close(fd);
}

TEST_F(Files, FailedReadsAndWritesCarryTheCause)
{
    const int fd = ClosedDescriptor();
    char buffer[4] = {};
    EXPECT_EQ(file_read(fd, buffer, sizeof buffer), -1);
    ExpectError(10021013, std::string("file_read error") + ebadf);
    EXPECT_EQ(file_write(fd, buffer, sizeof buffer), -1);
    ExpectError(10021013, std::string("file_write error") + ebadf);
}

TEST_F(Files, AWriteToAFullDeviceIsRecorded)
{
    // This Linux device opens normally and fails writes with ENOSPC, which gives a full disk
    // without filling one.
    const int fd = file_open("/dev/full", FILE_OPEN_WRITE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file_write(fd, "x", 1), -1);
    ExpectError(10021013, "file_write error: errno: 28 No space left on device");
    file_close(fd);
}

TEST_F(Files, AReadOnADescriptorOpenedForWritingIsRecorded)
{
    const std::string name = folder / "data";
    WriteFile(name, "abc");
    const int fd = file_open(name, FILE_OPEN_WRITE);
    char buffer[4];
    // The descriptor is open, but the system reports EBADF for the wrong access mode too, so the
    // text equals that for a closed one.
    EXPECT_EQ(file_read(fd, buffer, sizeof buffer), -1);
    ExpectError(10021013, std::string("file_read error") + ebadf);
    file_close(fd);
}

// ---- Seek and truncate ---------------------------------------------------------------------

TEST_F(Files, SeeksFromEachOrigin)
{
    const std::string name = folder / "data";
    WriteFile(name, std::string(100, 'x'));
    const int fd = file_open(name, FILE_OPEN_READ_WRITE);
    // The successful open cleared the record, so an earlier error is stored again before the seeks
    // are judged.
    GetZelkorException()->SetException(1, "earlier", 7, "earlier.cpp");
    // The steps run in order on one descriptor, and those from SEEK_CUR build on the one before:
    // 10 + 5 = 15, then 100 - 20 = 80, then 80 - 80 = 0.
    const struct {
        int64_t offset;
        int origin;
        int64_t position;
    } steps[] = {
        {0, SEEK_END, 100},  {10, SEEK_SET, 10}, {5, SEEK_CUR, 15},
        {-20, SEEK_END, 80}, {-80, SEEK_CUR, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.offset << " from " << s.origin);
        EXPECT_EQ(file_seek(fd, s.offset, s.origin), s.position);
    }
    ExpectEarlierErrorKept();
    file_close(fd);
}

TEST_F(Files, ASeekBeforeTheStartIsRecorded)
{
    const std::string name = folder / "data";
    WriteFile(name, "abc");
    const int fd = file_open(name, FILE_OPEN_READ);
    EXPECT_EQ(file_seek(fd, -1, SEEK_SET), -1);
    ExpectError(10021013, "file_seek error: errno: 22 Invalid argument");
    // The file has 3 bytes, so 4 back from the end would be position -1.
    EXPECT_EQ(file_seek(fd, -4, SEEK_END), -1);
    // Neither failed seek moved the position, which is still 0 from the open.
    EXPECT_EQ(file_seek(fd, 0, SEEK_CUR), 0);
    file_close(fd);
}

TEST_F(Files, AWritePastTheEndGrowsTheFileBeyond4Gigabytes)
{
    const std::string name = folder / "sparse";
    const int fd = file_create(name);
    // The value is widened to 64 bits before the shift: 5 * 2^30 = 5368709120 does not fit in 32
    // bits.
    const int64_t fiveGigabytes = int64_t{5} << 30;
    // Seeking past the end changes only the position; the one-byte write after it makes the file
    // grow, and the gap reads as zeros.
    EXPECT_EQ(file_seek(fd, fiveGigabytes, SEEK_SET), fiveGigabytes);
    EXPECT_EQ(file_write(fd, "z", 1), 1);
    file_close(fd);
    EXPECT_EQ(get_file_size(name), fiveGigabytes + 1);
}

TEST_F(Files, SetCurrentEndCutsTheFileAtThePosition)
{
    const std::string name = folder / "data";
    WriteFile(name, std::string(100, 'x'));
    const int fd = file_open(name, FILE_OPEN_READ_WRITE);
    GetZelkorException()->SetException(1, "earlier", 7, "earlier.cpp");
    // Overwrites the first 10 of 100 bytes and leaves the position at 10, which is where the cut
    // falls.
    EXPECT_EQ(file_write(fd, "0123456789", 10), 10);
    EXPECT_TRUE(file_set_current_end(fd));
    ExpectEarlierErrorKept();
    file_close(fd);
    EXPECT_EQ(ReadFile(name), "0123456789");
}

TEST_F(Files, SetCurrentEndOfAClosedDescriptorRecordsTheTruncationToMinusOne)
{
    // The position query fails first (EBADF); the truncation to its -1 then fails as well, and
    // its failure replaces the query's.
    EXPECT_FALSE(file_set_current_end(ClosedDescriptor()));
    ExpectError(10021013, "file_set_current_end: errno: 22 Invalid argument");
}

TEST_F(Files, SetCurrentEndOfADescriptorOpenForReadingFails)
{
    const std::string name = folder / "data";
    WriteFile(name, "abc");
    const int fd = file_open(name, FILE_OPEN_READ);
    EXPECT_FALSE(file_set_current_end(fd));
    EXPECT_EQ(RecordedError().code, 10021013);
    // Only the start of the message is compared, because POSIX lets truncation of a read-only
    // descriptor fail with either EBADF or EINVAL.
    EXPECT_EQ(RecordedError().message.rfind("file_set_current_end: errno: ", 0), 0u);
    file_close(fd);
    EXPECT_EQ(ReadFile(name), "abc");
}

// ---- Sizes, moves and deletion -------------------------------------------------------------

TEST_F(Files, SizeOfAFileAndOfALinkToIt)
{
    WriteFile(folder / "data", std::string(1234, 'x'));
    // A relative target is resolved from the folder of the link, so the bare name reaches the file
    // beside it.
    ASSERT_EQ(::symlink("data", (folder / "link").c_str()), 0);
    EXPECT_EQ(get_file_size(folder / "data"), 1234);
    // The link is followed: its own size would be 4, the length of "data".
    EXPECT_EQ(get_file_size(folder / "link"), 1234);
    ExpectEarlierErrorKept();
}

TEST_F(Files, SizeFailuresReturnZeroAndNameTheFile)
{
    WriteFile(folder / "plain", "x");
    // A link to itself never resolves, which adds a failure other than a missing file or a wrong
    // folder.
    ASSERT_EQ(::symlink("loop", (folder / "loop").c_str()), 0);
    for (const std::string& name : {folder / "missing", folder / "plain/inside", folder / "loop"}) {
        SCOPED_TRACE(name);
        // 0 is also the size of an empty file, so a caller can tell failure only from the record.
        EXPECT_EQ(get_file_size(name), 0);
        ExpectError(10021008, "get file=" + name + " size failed");
    }
}

TEST_F(Files, SizeMessageIsCutAt255Bytes)
{
    // A name of 300 bytes exceeds the usual 255-byte limit of Linux file systems, so the query
    // fails. The whole message is cut here, so " size failed" is lost.
    const std::string name = folder / std::string(300, 'm');
    EXPECT_EQ(get_file_size(name), 0);
    ExpectError(10021008, ("get file=" + name + " size failed").substr(0, 255));
}

TEST_F(Files, MoveReplacesAnExistingFile)
{
    WriteFile(folder / "old", "old content");
    WriteFile(folder / "new", "to be replaced");
    EXPECT_TRUE(move_file(folder / "old", folder / "new"));
    ExpectEarlierErrorKept();
    EXPECT_EQ(ReadFile(folder / "new"), "old content");
    EXPECT_EQ(::access((folder / "old").c_str(), F_OK), -1);
}

TEST_F(Files, AFailedMoveNamesOnlyTheOldName)
{
    // The second and third rows have a source that exists and a target that cannot be reached, yet
    // the message still gives only the source name.
    const struct {
        std::string from;
        std::string to;
        const char* tail;
    } cases[] = {
        {folder / "missing", folder / "new", enoent},
        {folder / "plain", folder / "nowhere/new", enoent},
        {folder / "plain", folder / "plain/new", enotdir},
    };
    // Must run before the loop, or the moves of "plain" would fail for a missing source instead of
    // a bad target.
    WriteFile(folder / "plain", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        EXPECT_FALSE(move_file(c.from, c.to));
        ExpectError(10021013, "move_file error, filename = " + c.from + c.tail);
    }
}

TEST_F(Files, DeleteRemovesTheFileAndClearsTheLastError)
{
    WriteFile(folder / "data", "x");
    EXPECT_TRUE(file_delete(folder / "data"));
    ExpectCleared();
    EXPECT_EQ(::access((folder / "data").c_str(), F_OK), -1);
}

TEST_F(Files, DeleteOfALinkRemovesTheLinkAlone)
{
    WriteFile(folder / "data", "x");
    ASSERT_EQ(::symlink("data", (folder / "link").c_str()), 0);
    EXPECT_TRUE(file_delete(folder / "link"));
    EXPECT_EQ(ReadFile(folder / "data"), "x");
}

TEST_F(Files, AFailedDeleteNamesTheFile)
{
    ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);
    // Linux answers the unlinking of a folder with EISDIR, errno 21; the name and the cause are
    // both in the message.
    const struct {
        std::string name;
        const char* tail;
    } cases[] = {
        {folder / "missing", enoent},
        {folder / "sub", ": errno: 21 Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(file_delete(c.name));
        ExpectError(10021013, "file_delete error, filename = " + c.name + c.tail);
    }
}

} // namespace
