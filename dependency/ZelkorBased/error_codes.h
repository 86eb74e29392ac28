// The error codes the module records in the host's last-error object. They only travel to the
// host: no code compares a caught code against them.
#pragma once

namespace ZelkorBased::ErrorCode {

inline constexpr int NoMovie = 10021000;         // no such movie
inline constexpr int BadPointer = 10021003;      // missing or empty argument
inline constexpr int NotFound = 10021005;        // nothing found
inline constexpr int NoMemory = 10021007;        // out of memory
inline constexpr int General = 10021008;         // general failure, unknown exception
inline constexpr int NotSupported = 10021009;    // interface not supported
inline constexpr int InvalidArgument = 10021010; // invalid argument value
inline constexpr int SystemCall = 10021013;      // a system call failed
inline constexpr int StdException = 10021015;    // a standard-library exception
inline constexpr int EndOfData = 10021016;       // end of data
inline constexpr int BadMarkup = 10021017;       // markup rejected
inline constexpr int ProcessState = 10021019;    // child process in the wrong state

} // namespace ZelkorBased::ErrorCode
