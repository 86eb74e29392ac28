#include "system_error.h"

#include <cstring>

namespace ZelkorBased {

std::string SystemErrorTail(int errorNumber)
{
    char text[256];
    // GNU strerror_r: returns the text, in `text` or in a static string of its own.
    const char* description = strerror_r(errorNumber, text, sizeof text);
    return ": errno: " + std::to_string(errorNumber) + " " + description;
}

} // namespace ZelkorBased
