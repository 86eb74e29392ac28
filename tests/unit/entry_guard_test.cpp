// The module's exception class and the entry guard that turns what a body throws into the
// calling thread's last error.

#include "entry_guard.h"
#include "error_codes.h"
#include "zelkor_exception.h"
#include "zglobal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

using ZelkorBased::Guarded;
namespace ErrorCode = ZelkorBased::ErrorCode;

namespace {

// The name errors record for this file, whatever prefix map the build's flags add.
const char* const kThisFile = "tests/unit/entry_guard_test.cpp";

// What the calling thread's last-error object holds.
struct LastError {
    int code;
    // Owned copies, so a snapshot stays readable after the thread's last-error object has been set
    // again or released.
    std::string message;
    std::string file;
    int line;
};

// Reads the object of the calling thread, so it has to run on the thread that made the guarded
// call. The source is fetched in a statement of its own because that call also fills in the line,
// which the return statement then uses. The line starts at -1, so a getter that did not write it
// would show.
LastError RecordedError()
{
    IZelkorException* e = GetZelkorException();
    int line = -1;
    const std::string file = e->GetExceptionSource(&line);
    return {e->GetExceptionCode(), e->GetExceptionMsg(), file, line};
}

// Every test starts from a recognisable last error.
class EntryGuard : public testing::Test {
protected:
    // None of these four values is one a failure test expects, so an error that was not recorded
    // shows as a mismatch. SuccessLeavesTheLastErrorUntouched compares against exactly these
    // values; change both together.
    void SetUp() override { GetZelkorException()->SetException(1, "before", 2, "earlier.cpp"); }
    void TearDown() override { ReleaseZelkorException(); }
};

// ---- The three handlers ----------------------------------------------------------------------

TEST_F(EntryGuard, CopiesAThrownBaseExceptionWithTheThrowsLocation)
{
    int throwLine = 0;
    const bool result = Guarded([&] {
        // Has to stay directly above the throwing line, because the expected location is counted
        // from here.
        throwLine = __LINE__ + 1;
        ZelkorBased::ThrowZelkor(ErrorCode::BadMarkup, "Bad font tag");
        return true;
    });
    EXPECT_FALSE(result);
    const LastError e = RecordedError();
    // Codes are mostly written out as numbers in these tests, so a changed constant in ErrorCode
    // fails here instead of changing both sides of the comparison.
    EXPECT_EQ(e.code, 10021017);
    EXPECT_EQ(e.message, "Bad font tag");
    EXPECT_EQ(e.file, kThisFile);
    // The guard and the throw are in the same file, so only the line tells whose location was
    // recorded. It has to be the throw's, two lines below the start of the body, and not the line
    // of the Guarded call.
    EXPECT_EQ(e.line, throwLine);
}

TEST_F(EntryGuard, CopiesABaseExceptionBuiltByHand)
{
    Guarded([] { throw CBaseException(10021010, "Bad pixel format", 77, "somewhere/else.cpp"); });
    const LastError e = RecordedError();
    EXPECT_EQ(e.code, 10021010);
    EXPECT_EQ(e.message, "Bad pixel format");
    EXPECT_EQ(e.file, "somewhere/else.cpp");
    EXPECT_EQ(e.line, 77);
}

TEST_F(EntryGuard, RecordsAStandardExceptionAtTheGuardsLocation)
{
    const struct {
        const char* name;
        // Lambdas without captures convert to plain function pointers, which lets bodies of
        // different types share one table.
        void (*body)();
    } cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }},
        {"string length_error", [] { std::string().reserve(std::string().max_size() + 1); }},
        {"vector length_error",
         [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); }},
        {"runtime_error", [] { throw std::runtime_error("disk on fire"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string what; // the text the exception itself carries, recorded unchanged
        // Runs the body once without the guard to learn its text. The wording of the library's own
        // exceptions differs between implementations, so it is taken from the exception instead of
        // being written out here.
        try {
            c.body();
        } catch (const std::exception& e) {
            what = e.what();
        }
        // Stops the test if the trial run did not throw, since the comparison further down would
        // then expect an empty message.
        ASSERT_FALSE(what.empty());
        // A standard exception carries no location, so the line of the Guarded call is expected
        // instead. This line has to stay directly above that call.
        const int guardLine = __LINE__ + 1;
        const bool result = Guarded([&] {
            c.body();
            return true;
        });
        EXPECT_FALSE(result);
        const LastError e = RecordedError();
        EXPECT_EQ(e.code, 10021015);
        EXPECT_EQ(e.message, what);
        EXPECT_EQ(e.file, kThisFile);
        EXPECT_EQ(e.line, guardLine);
    }
}

// None of the thrown types derives from std::exception or from the module's exception, so there is
// no text to take over. The guard falls back to a fixed code and message, with its own location as
// for standard exceptions.
TEST_F(EntryGuard, RecordsAnUnknownExceptionForAnyOtherType)
{
    struct Unrelated {};
    const struct {
        const char* name;
        void (*body)();
    } cases[] = {
        {"int", [] { throw 42; }},
        {"text", [] { throw "plain text"; }},
        {"struct", [] { throw Unrelated{}; }},
        {"std::string", [] { throw std::string("not an exception"); }},
    };
    int object = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int guardLine = __LINE__ + 1;
        // The stated return type makes the body yield void* instead of the int* that would be
        // deduced. A successful body would return the address of a real object, so a null result
        // can only be the failure result.
        void* result = Guarded([&]() -> void* {
            c.body();
            return &object;
        });
        EXPECT_EQ(result, nullptr);
        const LastError e = RecordedError();
        EXPECT_EQ(e.code, 10021008);
        EXPECT_EQ(e.message, "Unknown exception");
        EXPECT_EQ(e.file, kThisFile);
        EXPECT_EQ(e.line, guardLine);
    }
}

TEST_F(EntryGuard, LetsTheCancellationOfItsThreadUnwindThrough)
{
    // A host may cancel a thread (pthread_cancel) inside a guarded call. The cancellation
    // unwinds the thread with an exception of its own, which must not be caught for good: the
    // process would abort.
    struct Progress {
        // The main thread polls this flag while the other thread runs, hence the atomics. The two
        // flags below are read only after the join.
        std::atomic<bool> inBody{false};
        std::atomic<bool> bodyUnwound{false};
        std::atomic<bool> guardReturned{false};
    } progress;
    // Captures nothing, so that it converts to the function pointer pthread_create takes. The
    // shared flags arrive through the argument instead.
    const auto cancelledThread = [](void* argument) -> void* {
        auto& p = *static_cast<Progress*>(argument);
        // The return type has to be stated: the endless loop has no return statement, so void
        // would be deduced.
        Guarded([&]() -> bool {
            // Its destructor runs only when the body's frame is left. As the loop never ends, that
            // means the cancellation unwound the frame.
            struct MarkUnwound {
                std::atomic<bool>& flag;
                ~MarkUnwound() { flag = true; }
            } mark{p.bodyUnwound};
            // Set after the marker has been built, so once the main thread sees it, the unwinding
            // has something to report.
            p.inBody = true;
            for (;;) { // the only cancellation point is the explicit one
                pthread_testcancel();
                std::this_thread::yield();
            }
        });
        // Reached only if the guard swallowed the cancellation and returned normally.
        p.guardReturned = true;
        return nullptr;
    };
    pthread_t thread{};
    ASSERT_EQ(pthread_create(&thread, nullptr, cancelledThread, &progress), 0);
    // Waits until the body is running, so that the cancellation is acted on inside the guarded
    // call and not before it.
    while (!progress.inBody.load())
        std::this_thread::yield();
    ASSERT_EQ(pthread_cancel(thread), 0);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    // Joining a cancelled thread yields this special value. A thread function that ran to its end
    // would have given the null it returns.
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_TRUE(progress.bodyUnwound.load());
    EXPECT_FALSE(progress.guardReturned.load()) << "the guard ended the unwinding";
}

// ---- Failure results -------------------------------------------------------------------------

TEST_F(EntryGuard, ReturnsTheFailureResultOfEachKind)
{
    // One failing step shared by bodies with different return types. Each result is the zero value
    // of its type: false, a null pointer, 0u, and nothing at all for void.
    auto fail = [] { ZelkorBased::ThrowZelkor(ErrorCode::General, "Unexpected error"); };
    EXPECT_FALSE(Guarded([&] {
        fail();
        return true;
    }));
    EXPECT_EQ(Guarded([&]() -> const char* {
                  fail();
                  return "object";
              }),
              nullptr);
    EXPECT_EQ(Guarded([&] {
                  fail();
                  return 5u;
              }),
              0u);

    // A void body has no result to inspect. The flag staying false shows that the throw ended the
    // body, and the recorded code shows that the guard handled it.
    bool finished = false;
    Guarded([&] {
        fail();
        finished = true;
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(RecordedError().code, ErrorCode::General);
}

TEST_F(EntryGuard, KeepsWhatTheBodyDidBeforeTheThrow)
{
    // The guard does not undo anything: the increment before the throw stays, and the body is run
    // once, not retried.
    int steps = 0;
    Guarded([&] {
        ++steps;
        throw std::runtime_error("late failure");
    });
    EXPECT_EQ(steps, 1);
}

TEST_F(EntryGuard, SuccessLeavesTheLastErrorUntouched)
{
    EXPECT_TRUE(Guarded([] { return true; }));
    EXPECT_EQ(Guarded([] { return 7; }), 7);
    int ran = 0;
    Guarded([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    // Three successful calls, returning bool, int and void, came before this. The values are still
    // those from SetUp, so success neither clears nor overwrites the last error.
    const LastError e = RecordedError();
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.message, "before");
    EXPECT_EQ(e.file, "earlier.cpp");
    EXPECT_EQ(e.line, 2);
}

// ---- CBaseException --------------------------------------------------------------------------

TEST(BaseException, StoresWhatItIsBuiltWith)
{
    // Code and message can each be read through two getters, a short one and the one of the host
    // interface. Both have to give the same value.
    CBaseException e(10021003, "Bad pointer", 12, "dependency/ZelkorBased/sysutils/files.cpp");
    EXPECT_EQ(e.GetCode(), 10021003);
    EXPECT_EQ(e.GetExceptionCode(), 10021003);
    EXPECT_STREQ(e.GetMsg(), "Bad pointer");
    EXPECT_STREQ(e.GetExceptionMsg(), "Bad pointer");
    int line = 0;
    EXPECT_STREQ(e.GetExceptionSource(&line), "dependency/ZelkorBased/sysutils/files.cpp");
    EXPECT_EQ(line, 12);
}

TEST(BaseException, StoresNullTextsAsEmpty)
{
    CBaseException built(5, nullptr, 6, nullptr);
    EXPECT_STREQ(built.GetMsg(), "");
    int line = 0;
    EXPECT_STREQ(built.GetExceptionSource(&line), "");
    EXPECT_EQ(line, 6);

    // Starts with non-empty texts, so a null that merely left the old text in place would be
    // noticed.
    CBaseException set(1, "a", 2, "b");
    set.SetException(9, nullptr, 10, nullptr);
    EXPECT_EQ(set.GetCode(), 9);
    EXPECT_STREQ(set.GetMsg(), "");
    EXPECT_STREQ(set.GetExceptionSource(&line), "");
    EXPECT_EQ(line, 10);
}

TEST(BaseException, CopiesItsTextsRatherThanKeepingThePointers)
{
    std::string message = "temporary";
    std::string file = "temp.cpp";
    CBaseException e(1, message.c_str(), 2, file.c_str());
    // The new text is as long as the old one, nine characters, so it normally lands in the same
    // buffer. An exception that had kept the pointer would now read "changed!!".
    message.assign("changed!!");
    file.assign("other.cpp");
    EXPECT_STREQ(e.GetMsg(), "temporary");
    int line = 0;
    EXPECT_STREQ(e.GetExceptionSource(&line), "temp.cpp");
}

TEST(BaseException, ClearResetsCodeAndMessageButKeepsTheLocation)
{
    CBaseException e(10021016, "End of file", 33, "dependency/ZelkorBased/sysutils/files.cpp");
    // Only the code and message go back to 0 and empty. Source and line still name the place of
    // the last SetException or construction.
    e.Clear();
    EXPECT_EQ(e.GetCode(), 0);
    EXPECT_STREQ(e.GetMsg(), "");
    int line = 0;
    EXPECT_STREQ(e.GetExceptionSource(&line), "dependency/ZelkorBased/sysutils/files.cpp");
    EXPECT_EQ(line, 33);
}

TEST(BaseException, CopyOntoItselfChangesNothing)
{
    CBaseException e(10021009, "ISimpleHTMLRender", 4, "source.cpp");
    // Kept for its address: EXPECT_EQ on two char pointers compares the pointers, whereas
    // EXPECT_STREQ compares the text. A self-copy that released its text before reading it would
    // lose the message.
    const char* message = e.GetMsg();
    e.Copy(&e);
    EXPECT_EQ(e.GetCode(), 10021009);
    EXPECT_STREQ(e.GetMsg(), "ISimpleHTMLRender");
    EXPECT_EQ(e.GetMsg(), message); // not even reallocated
    int line = 0;
    EXPECT_STREQ(e.GetExceptionSource(&line), "source.cpp");
    EXPECT_EQ(line, 4);
}

TEST(BaseException, CopyTakesOverAllFourValues)
{
    CBaseException from(10021013, "read failed", 90, "files.cpp");
    // All four values differ from those of the source, so any one that was not copied fails its
    // check.
    CBaseException to(1, "old", 2, "old.cpp");
    to.Copy(&from);
    EXPECT_EQ(to.GetCode(), 10021013);
    EXPECT_STREQ(to.GetMsg(), "read failed");
    int line = 0;
    EXPECT_STREQ(to.GetExceptionSource(&line), "files.cpp");
    EXPECT_EQ(line, 90);
}

// An IZelkorException that notes the order in which it is read.
class RecordingException final : public IZelkorException {
public:
    // Each getter adds its name here. Comparing the whole list checks the order and also that
    // nothing is read twice.
    std::vector<std::string> reads;
    // Both texts are public and not const pointers, so a test can replace them with null.
    const char* message = "recorded message";
    const char* source = "recorded.cpp";

    int GetExceptionCode() override
    {
        reads.push_back("code");
        return 10021005;
    }
    const char* GetExceptionMsg() override
    {
        reads.push_back("message");
        return message;
    }
    const char* GetExceptionSource(int* line) override
    {
        reads.push_back("source");
        *line = 404;
        return source;
    }
    // The modifying calls do nothing, because this class serves only as a source to copy from.
    void SetException(int, const char*, int, const char*) override {}
    void Clear() override {}
    void Copy(IZelkorException*) override {}
};

TEST(BaseException, IsBuiltFromAnotherExceptionSourceFirstThenMessageThenCode)
{
    RecordingException other;
    CBaseException e(&other);
    EXPECT_EQ(other.reads, (std::vector<std::string>{"source", "message", "code"}));
    EXPECT_EQ(e.GetCode(), 10021005);
    EXPECT_STREQ(e.GetMsg(), "recorded message");
    int line = 0;
    EXPECT_STREQ(e.GetExceptionSource(&line), "recorded.cpp");
    EXPECT_EQ(line, 404);
}

TEST(BaseException, IsBuiltFromAnotherExceptionWithNullTextsAsEmpty)
{
    RecordingException other;
    other.message = nullptr;
    other.source = nullptr;
    // Null texts from another exception get the same treatment as null arguments: they are stored
    // as empty strings, so the getters still return readable text.
    CBaseException e(&other);
    EXPECT_STREQ(e.GetMsg(), "");
    int line = 0;
    EXPECT_STREQ(e.GetExceptionSource(&line), "");
}

TEST(BaseException, IsBuiltFromTheHostsLastError)
{
    // These tests have no fixture, so this one sets up the thread's last error itself and releases
    // it at the end.
    GetZelkorException()->SetException(10021019, "The process has run already", 8, "proc.cpp");
    CBaseException e(GetZelkorException());
    EXPECT_EQ(e.GetCode(), 10021019);
    EXPECT_STREQ(e.GetMsg(), "The process has run already");
    int line = 0;
    EXPECT_STREQ(e.GetExceptionSource(&line), "proc.cpp");
    EXPECT_EQ(line, 8);
    ReleaseZelkorException();
}

TEST(BaseException, CopyReadsSourceMessageCodeAndStoresThroughSetException)
{
    // A derived class sees the SetException call that Copy makes through the virtual table.
    class Observed : public CBaseException {
    public:
        Observed() : CBaseException(0, "", 0, "") {}
        int calls = 0;
        // Counts the call and then forwards it. Without the forwarding the copied values would not
        // be stored and the checks on code and message would fail.
        void SetException(int code, const char* msg, int line, const char* file) override
        {
            ++calls;
            CBaseException::SetException(code, msg, line, file);
        }
    };
    RecordingException other;
    Observed e;
    e.Copy(&other);
    EXPECT_EQ(other.reads, (std::vector<std::string>{"source", "message", "code"}));
    EXPECT_EQ(e.calls, 1);
    EXPECT_EQ(e.GetCode(), 10021005);
    EXPECT_STREQ(e.GetMsg(), "recorded message");
}

TEST(BaseException, IsCaughtAsTheHostInterface)
{
    try {
        // The handler takes the interface by reference, which works only while the thrown class
        // derives from it publicly. The return in the handler is the passing path; falling out of
        // the try block reaches FAIL.
        ZelkorBased::ThrowZelkor(ErrorCode::NoMovie, "CMarquill::GetMovieInfo: Bad movie index");
    } catch (IZelkorException& e) {
        EXPECT_EQ(e.GetExceptionCode(), 10021000);
        EXPECT_STREQ(e.GetExceptionMsg(), "CMarquill::GetMovieInfo: Bad movie index");
        return;
    }
    FAIL() << "not caught as IZelkorException";
}

TEST(RecordedSourceName, IsRelativeToTheRootAndBareForThePlugInsOwnSources)
{
    // The expected names follow from dropping the root and any "./", then keeping only the file
    // name for what lies under marquill/. For example "/src/mq/marquill/raster/bitmap_context.cpp"
    // becomes "marquill/raster/bitmap_context.cpp" and then "bitmap_context.cpp".
    const struct {
        const char* compilerName;
        const char* recorded;
    } cases[] = {
        // As the build names them, with no prefix map.
        {"/src/mq/tavrin/tavrin_srcutils/tavrin_crawvideoframe.cpp",
         "tavrin/tavrin_srcutils/tavrin_crawvideoframe.cpp"},
        {"/src/mq/dependency/ZelkorBased/res_keeper.h", "dependency/ZelkorBased/res_keeper.h"},
        {"/src/mq/marquill/importer.cpp", "importer.cpp"},
        {"/src/mq/marquill/raster/bitmap_context.cpp", "bitmap_context.cpp"},
        // After -ffile-prefix-map=<root>=. (Debian's default flags) or <root>/=.
        {"./marquill/importer.cpp", "importer.cpp"},
        {"././dependency/ZelkorBased/res_keeper.h", "dependency/ZelkorBased/res_keeper.h"},
        {"/src/mq/./tests/unit/x_test.cpp", "tests/unit/x_test.cpp"},
        // After -fmacro-prefix-map=<root>/=.
        {"tavrin/tavrin_srcutils/tavrin_crawvideoframe.cpp",
         "tavrin/tavrin_srcutils/tavrin_crawvideoframe.cpp"},
        {"marquill/raster/platform_text.cpp", "platform_text.cpp"},
        // Outside the root, or a sibling folder whose name starts like it: left as it is.
        {"/usr/include/c++/12/bits/basic_string.h", "/usr/include/c++/12/bits/basic_string.h"},
        {"/src/mq2/marquill/importer.cpp", "/src/mq2/marquill/importer.cpp"},
        {"/src/mqmarquill/importer.cpp", "/src/mqmarquill/importer.cpp"},
        // A folder whose name merely starts with the plug-in's keeps its path.
        {"/src/mq/marquill-extra/a.cpp", "marquill-extra/a.cpp"},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.compilerName != nullptr ? c.compilerName : "null");
        EXPECT_STREQ(ZelkorBased::RecordedSourceName(c.compilerName, "/src/mq"), c.recorded);
    }
    // Needs the function to be usable in a constant expression, otherwise this file does not
    // compile. The path shortens to "b.cpp", whose first character is compared.
    static_assert(ZelkorBased::RecordedSourceName("/r/marquill/a/b.cpp", "/r")[0] == 'b',
                  "worked out while compiling");
}

TEST(RecordedSourceName, OfThisBuildIsTheSameWhateverPrefixMapTheFlagsAdd)
{
    // Uses the name the compiler really passes in for this file, unlike the table above, which
    // spells out the possible forms by hand.
    EXPECT_STREQ(ZelkorBased::SourceLocation::current().file, kThisFile);
}

TEST(ThrowZelkor, CopiesATemporaryMessageAndRecordsTheCallersLocation)
{
    // Counts two lines down, past the try line, to the ThrowZelkor call. Keep that distance when
    // editing.
    const int throwLine = __LINE__ + 2;
    try {
        // The joined string is destroyed while the exception leaves this statement, so the handler
        // can read the text only if the exception holds its own copy.
        ZelkorBased::ThrowZelkor(ErrorCode::NotFound, std::string("No file, path = ") + "/x");
    } catch (CBaseException& e) {
        EXPECT_EQ(e.GetCode(), 10021005);
        EXPECT_STREQ(e.GetMsg(), "No file, path = /x");
        int line = 0;
        EXPECT_STREQ(e.GetExceptionSource(&line), kThisFile);
        EXPECT_EQ(line, throwLine);
        return;
    }
    FAIL() << "ThrowZelkor did not throw";
}

} // namespace
