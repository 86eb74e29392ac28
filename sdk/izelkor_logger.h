// The host's logger: plug-ins write notices through WriteLog, the eighth operation of the
// interface; the others let the host choose where lines go and which levels it keeps.
#pragma once

// Log levels, passed as 32-bit values. A larger value is more severe.
enum LogLevel : int {
    LogLevelDebug = 1,
    LogLevelTrace = 2,
    LogLevelInfo = 3,
    LogLevelWarning = 4, // an operation that is not supported
    LogLevelError = 5,
    LogLevelFatal = 6,
};

// Receives every line that passes the threshold; `context` is the value given with the sink.
using ZelkorLogSink = void (*)(void* context, int level, const char* location, const char* msg);

class IZelkorLogger {
public:
    // Lines below `level` are dropped. The default threshold is LogLevelInfo.
    virtual void SetLogLevel(int level) = 0;
    virtual int GetLogLevel() = 0;
    // Sends lines to standard error (the default).
    virtual void LogToStandardError() = 0;
    // Appends lines to the file at `path`; false, and no change, when it cannot be opened.
    virtual bool LogToFile(const char* path) = 0;
    // Hands lines to `sink` instead of writing them; a null sink drops every line.
    virtual void LogToSink(ZelkorLogSink sink, void* context) = 0;
    // Whether a line at `level` would be kept.
    virtual bool IsLogged(int level) = 0;
    // Writes what is buffered to its file.
    virtual void Flush() = 0;
    // Writes one line: the level, the location ("file:line") and the message. The last two
    // arguments are reserved and passed as 0.
    virtual void WriteLog(int level, const char* location, const char* msg, int reserved1,
                          int reserved2) = 0;

protected:
    ~IZelkorLogger() = default;
};
