// The tail that messages of failed system calls end with: ": errno: " + the error number + " " +
// the system's text for it.
#pragma once

#include <string>

namespace ZelkorBased {

// ": errno: 2 No such file or directory" for 2. Read errno (or take the number a pthread call
// returned) right after the failing call and pass it here: building a message may change errno.
std::string SystemErrorTail(int errorNumber);

} // namespace ZelkorBased
