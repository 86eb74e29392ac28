// The host's error and log services: one last-error object per thread, made on first use and
// released by ReleaseZelkorException or when its thread exits, and one process-wide logger.

#include "zglobal.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The last error of one thread.
class LastError final : public IZelkorException {
public:
    int GetExceptionCode() override { return code_; }
    // The pointer reaches into message_, so it holds only until the next SetException, Clear or
    // Copy on this object, or its release.
    const char* GetExceptionMsg() override { return message_.c_str(); }
    const char* GetExceptionSource(int* line) override
    {
        // A caller that wants only the file name passes null for the line.
        if (line != nullptr)
            *line = line_;
        return file_.c_str();
    }
    void SetException(int code, const char* msg, int line, const char* file) override
    {
        code_ = code;
        // A std::string can't be assigned from a null pointer, so a missing message or file is
        // kept as empty text.
        message_ = msg != nullptr ? msg : "";
        line_ = line;
        file_ = file != nullptr ? file : "";
    }
    void Clear() override
    {
        code_ = 0;
        message_.clear();
    }
    void Copy(IZelkorException* other) override
    {
        // Copying an object onto itself would change nothing, so it ends here.
        if (other == this)
            return;
        int line = 0;
        // Both texts are taken as own strings before SetException runs, so nothing here depends on
        // how long the other object's pointers stay good.
        const std::string file = other->GetExceptionSource(&line);
        const std::string msg = other->GetExceptionMsg();
        SetException(other->GetExceptionCode(), msg.c_str(), line, file.c_str());
    }

private:
    int code_ = 0;
    std::string message_;
    int line_ = 0;
    std::string file_;
};

thread_local std::unique_ptr<LastError> tLastError;

const char* LevelName(int level)
{
    switch (level) {
    case LogLevelDebug:
        return "debug";
    case LogLevelTrace:
        return "trace";
    case LogLevelInfo:
        return "info";
    case LogLevelWarning:
        return "warning";
    case LogLevelError:
        return "error";
    case LogLevelFatal:
        return "fatal";
    default:
        return "log";
    }
}

// Writes each kept line to standard error, a file or a sink; one lock orders the lines of
// concurrent writers.
class Logger final : public IZelkorLogger {
public:
    void SetLogLevel(int level) override
    {
        std::lock_guard lock(mutex_);
        threshold_ = level;
    }
    int GetLogLevel() override
    {
        std::lock_guard lock(mutex_);
        return threshold_;
    }
    void LogToStandardError() override
    {
        std::lock_guard lock(mutex_);
        CloseFile();
        sink_ = nullptr;
        toSink_ = false;
    }
    bool LogToFile(const char* path) override
    {
        if (path == nullptr)
            return false;
        // The file is opened before the lock is taken and before the old one is closed: a path
        // that can't be opened leaves the current destination in use, and writers don't wait for
        // the open.
        std::FILE* file = std::fopen(path, "a");
        if (file == nullptr)
            return false;
        std::lock_guard lock(mutex_);
        CloseFile();
        file_ = file;
        toSink_ = false;
        return true;
    }
    void LogToSink(ZelkorLogSink sink, void* context) override
    {
        std::lock_guard lock(mutex_);
        CloseFile();
        sink_ = sink;
        sinkContext_ = context;
        toSink_ = true;
    }
    bool IsLogged(int level) override
    {
        std::lock_guard lock(mutex_);
        return level >= threshold_;
    }
    void Flush() override
    {
        std::lock_guard lock(mutex_);
        std::fflush(file_ != nullptr ? file_ : stderr);
    }
    void WriteLog(int level, const char* location, const char* msg, int, int) override
    {
        // Printing a null pointer with %s is undefined, and a sink gets the same promise of
        // non-null texts.
        location = location != nullptr ? location : "";
        msg = msg != nullptr ? msg : "";
        std::lock_guard lock(mutex_);
        if (level < threshold_)
            return;
        // toSink_ is kept apart from sink_ so that a null sink drops the lines instead of sending
        // them to standard error.
        if (toSink_) {
            if (sink_ != nullptr)
                sink_(sinkContext_, level, location, msg);
            return;
        }
        std::FILE* out = file_ != nullptr ? file_ : stderr;
        std::fprintf(out, "[%s] %s: %s\n", LevelName(level), location, msg);
        std::fflush(out);
    }

private:
    // Call with mutex_ held. Standard error is never stored in file_, where null stands for it, so
    // it is never closed here.
    void CloseFile()
    {
        if (file_ != nullptr)
            std::fclose(file_);
        file_ = nullptr;
    }

    std::mutex mutex_;
    int threshold_ = LogLevelInfo;
    std::FILE* file_ = nullptr;
    bool toSink_ = false;
    ZelkorLogSink sink_ = nullptr;
    void* sinkContext_ = nullptr;
};

} // namespace

extern "C" {

IZelkorException* GetZelkorException()
{
    if (!tLastError)
        tLastError = std::make_unique<LastError>();
    return tLastError.get();
}

IZelkorLogger* GetZelkorLogger()
{
    // Never destroyed: threads may still log while the process exits.
    static Logger* const logger = new Logger;
    return logger;
}

// Ends the life of the calling thread's object, and with it every pointer got from
// GetZelkorException on this thread; the next call there makes a fresh one. Releasing when there
// is none does nothing and also returns 0.
int ReleaseZelkorException()
{
    tLastError.reset();
    return 0;
}

} // extern "C"
