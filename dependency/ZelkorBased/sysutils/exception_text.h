// Errors as text: an exception through a caller's format, and the calling thread's last error as
// one fixed block.
#pragma once

#include "zelkor_exception.h"

#include <string>

namespace ZelkorBased {

// Format(format, file name, line, message) for the exception `e`: the format receives a text
// (the part of the recorded source after its last '/'), an int and a text, in this order.
// "%s(%d): %s" gives "paths.cpp(12): Bad pointer". The result is cut at 255 characters.
std::string FormatZelkorExp(const CBaseException& e, std::string format);

// The calling thread's last error as
//   "[!!! Exception Code: <code>\nMsg: <message>\nFile: <source as recorded>\nLine: <line> !!!]"
// or "" when its code is 0.
std::string GetLastZelkorExpAsText();

} // namespace ZelkorBased
