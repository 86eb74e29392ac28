// The host library zglobal: one last-error object per thread and the process's logger, seen
// through the module's log call.

#include "zelkor_exception.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// ---- The last-error object -------------------------------------------------------------------

class LastError : public testing::Test {
protected:
    // Releasing here drops whatever the test recorded in the running thread's object, so when
    // several tests share a process the next one starts from a fresh object.
    // StartsWithNoErrorRecorded depends on that.
    void TearDown() override { ReleaseZelkorException(); }
};

TEST_F(LastError, IsTheSameObjectOnEveryCallInOneThread)
{
    IZelkorException* first = GetZelkorException();
    ASSERT_NE(first, nullptr);
    // The nonzero code is a marker: reading it back four times shows that a repeated lookup
    // neither replaces the object nor clears it.
    first->SetException(10021003, "Bad pointer", 5, "a.cpp");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(GetZelkorException(), first);
        EXPECT_EQ(GetZelkorException()->GetExceptionCode(), 10021003);
    }
}

TEST_F(LastError, StartsWithNoErrorRecorded)
{
    IZelkorException* e = GetZelkorException();
    EXPECT_EQ(e->GetExceptionCode(), 0);
    EXPECT_STREQ(e->GetExceptionMsg(), "");
    // Starting at -1 makes the later 0 meaningful, since it can only come from GetExceptionSource
    // writing through the pointer.
    int line = -1;
    EXPECT_STREQ(e->GetExceptionSource(&line), "");
    EXPECT_EQ(line, 0);
}

TEST_F(LastError, GivesTheSourceWithoutALinePointer)
{
    GetZelkorException()->SetException(10021003, "Bad pointer", 5, "a.cpp");
    EXPECT_STREQ(GetZelkorException()->GetExceptionSource(nullptr), "a.cpp");
    // Building a CBaseException from the thread's object carries the source over, and the copy
    // must accept a null line pointer as well.
    CBaseException copy(GetZelkorException());
    EXPECT_STREQ(copy.GetExceptionSource(nullptr), "a.cpp");
}

TEST_F(LastError, RecordsCopiesAndClears)
{
    IZelkorException* e = GetZelkorException();
    std::string message = "No file can be found";
    e->SetException(10021005, message.c_str(), 40, "dirs.cpp");
    message.assign("overwritten"); // the object copied the text
    EXPECT_STREQ(e->GetExceptionMsg(), "No file can be found");

    // Null texts are accepted, replace the earlier ones and read back as empty strings, so callers
    // can use the returned pointers without a null check.
    e->SetException(7, nullptr, 8, nullptr);
    EXPECT_STREQ(e->GetExceptionMsg(), "");
    int line = 0;
    EXPECT_STREQ(e->GetExceptionSource(&line), "");

    CBaseException thrown(10021017, "Bad font tag", 99, "render.cpp");
    e->Copy(&thrown);
    EXPECT_EQ(e->GetExceptionCode(), 10021017);
    EXPECT_STREQ(e->GetExceptionMsg(), "Bad font tag");
    EXPECT_STREQ(e->GetExceptionSource(&line), "render.cpp");
    EXPECT_EQ(line, 99);

    e->Copy(e); // onto itself: nothing changes
    EXPECT_STREQ(e->GetExceptionMsg(), "Bad font tag");

    // Clear resets the code and the message but leaves file and line from the last error, here
    // render.cpp and 99. Only the code tells whether an error is recorded; the source alone may be
    // stale.
    e->Clear();
    EXPECT_EQ(e->GetExceptionCode(), 0);
    EXPECT_STREQ(e->GetExceptionMsg(), "");
    EXPECT_STREQ(e->GetExceptionSource(&line), "render.cpp");
    EXPECT_EQ(line, 99);
}

TEST_F(LastError, ReleaseGivesAFreshObjectNextTime)
{
    GetZelkorException()->SetException(10021008, "Unexpected error", 3, "t.cpp");
    EXPECT_EQ(ReleaseZelkorException(), 0);
    // Freshness is judged by content, not by address, because the allocator may hand the new
    // object the same address as the released one.
    IZelkorException* fresh = GetZelkorException();
    EXPECT_EQ(fresh->GetExceptionCode(), 0);
    EXPECT_STREQ(fresh->GetExceptionMsg(), "");
    int line = -1;
    EXPECT_STREQ(fresh->GetExceptionSource(&line), "");
    EXPECT_EQ(line, 0);
    EXPECT_EQ(ReleaseZelkorException(), 0);
    EXPECT_EQ(ReleaseZelkorException(), 0); // releasing twice is harmless
}

TEST_F(LastError, EachThreadReadsItsOwnErrorBack)
{
    constexpr int kThreads = 8;
    // One barrier serves both waits, since it rearms itself once all eight threads have arrived. A
    // thread that left before either wait would block the others forever.
    std::barrier bothSet(kThreads);
    // Each thread writes just the elements at its own index and the main thread reads them after
    // the joins, so these vectors need no lock.
    std::vector<int> codes(kThreads), lines(kThreads);
    std::vector<std::string> messages(kThreads), files(kThreads);
    // These pointers outlive their objects, which the threads release before ending. After the
    // joins they may be compared but not dereferenced.
    std::vector<IZelkorException*> objects(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string message = "failure of thread " + std::to_string(t);
            const std::string file = "thread" + std::to_string(t) + ".cpp";
            objects[t] = GetZelkorException();
            objects[t]->SetException(10021000 + t, message.c_str(), 100 + t, file.c_str());
            bothSet.arrive_and_wait(); // every thread has failed before any reads back
            IZelkorException* e = GetZelkorException();
            codes[t] = e->GetExceptionCode();
            messages[t] = e->GetExceptionMsg();
            files[t] = e->GetExceptionSource(&lines[t]);
            bothSet.arrive_and_wait(); // all objects are still alive when compared
            EXPECT_EQ(e, objects[t]);
            ReleaseZelkorException();
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(codes[t], 10021000 + t);
        EXPECT_EQ(messages[t], "failure of thread " + std::to_string(t));
        EXPECT_EQ(files[t], "thread" + std::to_string(t) + ".cpp");
        EXPECT_EQ(lines[t], 100 + t);
        // Running u only up to t compares each pair once, 28 pairs for eight threads.
        for (int u = 0; u < t; ++u)
            EXPECT_NE(objects[t], objects[u]);
    }
    EXPECT_EQ(GetZelkorException()->GetExceptionCode(), 0); // this thread saw none of it
}

// Passes only by the verdict of the leak-checking sanitizer build, which reports the objects of
// these threads if their exit does not release them.
using LastErrorLeakCheck = LastError;

TEST_F(LastErrorLeakCheck, IsReleasedWhenAThreadEndsWithoutReleasing)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // The temporary string lives until the end of the full statement, so the pointer stays
            // valid throughout SetException. Adding 1 to t keeps the code nonzero for the first
            // thread too.
            GetZelkorException()->SetException(t + 1, std::string(500, 'm').c_str(), t,
                                               "never-released.cpp");
        });
    }
    for (auto& thread : threads)
        thread.join();
}

// ---- The logger ------------------------------------------------------------------------------

struct LoggedLine {
    // The texts are owned strings, so a collected line stays readable after the log call that
    // produced it has returned.
    int level;
    std::string location;
    std::string message;
};

// The context must be the vector pointer that was registered with LogToSink, as the cast is
// unchecked. There is no lock around push_back, so the concurrent test relies on the logger
// calling its sink for one line at a time.
void Collect(void* context, int level, const char* location, const char* msg)
{
    static_cast<std::vector<LoggedLine>*>(context)->push_back({level, location, msg});
}

// Each test sees the lines through a sink and leaves the logger as it found it.
class Logger : public testing::Test {
protected:
    // The logger is shared by the whole process, so the level is saved before a test can change
    // it. The sink is given the address of lines_, a member of this fixture.
    void SetUp() override
    {
        logger_ = GetZelkorLogger();
        savedLevel_ = logger_->GetLogLevel();
        logger_->LogToSink(Collect, &lines_);
    }
    // The fixture is destroyed after this runs. Switching the target first keeps the logger from
    // holding a pointer to a dead lines_, even when a failed assertion ended the test early.
    void TearDown() override
    {
        logger_->SetLogLevel(savedLevel_);
        logger_->LogToStandardError();
    }

    IZelkorLogger* logger_ = nullptr;
    int savedLevel_ = 0;
    std::vector<LoggedLine> lines_;
};

TEST_F(Logger, IsOneObjectForTheWholeProcess)
{
    IZelkorLogger* fromThread = nullptr;
    // Joining the temporary thread in the same statement guarantees that fromThread is written
    // before it is compared.
    std::thread([&] { fromThread = GetZelkorLogger(); }).join();
    EXPECT_EQ(fromThread, GetZelkorLogger());
}

TEST_F(Logger, ReceivesOneLineWithLevelLocationAndMessage)
{
    ZelkorBased::log_zelkor_msg(LogLevel(4), "importer.cpp", 181, "Unsupported interface");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].level, 4);
    EXPECT_EQ(lines_[0].location, "importer.cpp:181");
    EXPECT_EQ(lines_[0].message, "Unsupported interface");
}

TEST_F(Logger, MacroLocatesTheLineAtItsCaller)
{
    // This must stay directly above the two macro calls: line names the first and line + 1 the
    // second. A line inserted between them breaks the expected locations.
    const unsigned int line = __LINE__ + 1;
    LOG_ZELKOR_MSG(LogLevelError, "value %d", 7);
    LOG_ZELKOR_MSG(LogLevelError, "no arguments");
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0].location, "tests/unit/zglobal_test.cpp:" + std::to_string(line));
    EXPECT_EQ(lines_[0].message, "value 7");
    EXPECT_EQ(lines_[1].location, "tests/unit/zglobal_test.cpp:" + std::to_string(line + 1));
}

TEST_F(Logger, FormatsTheMessagePrintfStyle)
{
    ZelkorBased::log_zelkor_msg(LogLevelWarning, "f.cpp", 7, "value %d of %s", 7, "seven");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].message, "value 7 of seven");
}

TEST_F(Logger, WritesTheLineAsPlainUnsignedDecimal)
{
    const struct {
        unsigned int line;
        const char* location;
    } cases[] = {
        {0, "f.cpp:0"},
        {7, "f.cpp:7"},
        {181, "f.cpp:181"},
        {4294967295u, "f.cpp:4294967295"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Emptying the vector on each pass makes index 0 the line just logged rather than one from
        // an earlier case.
        lines_.clear();
        ZelkorBased::log_zelkor_msg(LogLevelError, "f.cpp", c.line, "x");
        ASSERT_EQ(lines_.size(), 1u);
        EXPECT_EQ(lines_[0].location, c.location);
    }
}

TEST_F(Logger, CutsALongMessageAt1023Characters)
{
    // Of the 2000 characters 1023 arrive and the other 977 are dropped; the rest does not follow
    // as a second line.
    const std::string long2000(2000, 'L');
    ZelkorBased::log_zelkor_msg(LogLevelError, "f.cpp", 1, "%s", long2000.c_str());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].message, std::string(1023, 'L'));
}

TEST_F(Logger, DropsLevelsBelowTheThreshold)
{
    // The threshold is inclusive: with it at error, a warning is dropped while error and fatal
    // pass. IsLogged has to give the same answer as the log call itself.
    logger_->SetLogLevel(LogLevelError);
    EXPECT_EQ(logger_->GetLogLevel(), LogLevelError);
    EXPECT_FALSE(logger_->IsLogged(LogLevelWarning));
    EXPECT_TRUE(logger_->IsLogged(LogLevelError));
    ZelkorBased::log_zelkor_msg(LogLevelWarning, "f.cpp", 1, "dropped");
    ZelkorBased::log_zelkor_msg(LogLevelError, "f.cpp", 2, "kept");
    ZelkorBased::log_zelkor_msg(LogLevelFatal, "f.cpp", 3, "kept too");
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0].message, "kept");
    EXPECT_EQ(lines_[1].message, "kept too");
}

// SetUp only reads the level and TearDown restores it, so the threshold seen here is not one left
// behind by another test of this fixture.
TEST_F(Logger, KeepsTheModulesNoticeAtTheDefaultThreshold)
{
    EXPECT_TRUE(logger_->IsLogged(4));
}

TEST_F(Logger, ANullSinkDropsEveryLine)
{
    // This replaces Collect, so the logger must cope with having no function to call, even for a
    // fatal line.
    logger_->LogToSink(nullptr, nullptr);
    ZelkorBased::log_zelkor_msg(LogLevelFatal, "f.cpp", 1, "nowhere");
    EXPECT_TRUE(lines_.empty());
}

// Newlines are stripped, and a last line without one still counts. A file that cannot be opened
// gives an empty vector, which then fails the caller's comparison.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(Logger, WritesOneLinePerCallToAFile)
{
    std::string pattern = testing::TempDir() + "zglobal_test_XXXXXX";
    // mkstemp overwrites the six X characters in place, hence the writable buffer, and creates the
    // file. Its descriptor is closed at once because LogToFile takes a path.
    const int fd = mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    close(fd);
    const char* path = pattern.c_str();

    ASSERT_TRUE(logger_->LogToFile(path));
    ZelkorBased::log_zelkor_msg(LogLevel(4), "importer.cpp", 181, "Unsupported interface");
    ZelkorBased::log_zelkor_msg(LogLevelError, "files.cpp", 12, "code %d", 10021013);
    // Reading before this switch could miss lines still held in a buffer.
    logger_->LogToStandardError(); // closes the file
    EXPECT_TRUE(lines_.empty());   // the sink no longer receives anything

    EXPECT_EQ(ReadLines(path), (std::vector<std::string>{
                                   "[warning] importer.cpp:181: Unsupported interface",
                                   "[error] files.cpp:12: code 10021013",
                               }));
    std::remove(path);
}

TEST_F(Logger, RefusesAFileItCannotOpenAndKeepsItsTarget)
{
    // Neither a null path nor a missing folder may disturb the current target, which the line
    // arriving in lines_ afterwards confirms.
    EXPECT_FALSE(logger_->LogToFile(nullptr));
    EXPECT_FALSE(logger_->LogToFile("/nonexistent-folder/log.txt"));
    ZelkorBased::log_zelkor_msg(LogLevelError, "f.cpp", 1, "still to the sink");
    ASSERT_EQ(lines_.size(), 1u);
}

TEST_F(Logger, KeepsTheLinesOfConcurrentWritersWhole)
{
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                ZelkorBased::log_zelkor_msg(LogLevelError, "t.cpp", static_cast<unsigned>(t),
                                            "line %d", i);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Four threads with 200 lines each must give 800 entries. Their order depends on scheduling,
    // so only the count is checked.
    EXPECT_EQ(lines_.size(), static_cast<size_t>(kThreads * kLines));
}

} // namespace
