// The one way a markup beyond a limit (markup_limits.h, render_limits.h) is refused: 10021010 with
// a message that names what passed the limit, with its figure, and the limit.
#pragma once

#include "zelkor_exception.h"

#include <cstdint>
#include <string>

namespace TavrinBased {

// Throws 10021010 "<what> is beyond the limit of <limit>", or "<what> is beyond the limit"
// when `limit` is empty (when `what` holds the limit itself), recorded against the caller's
// source file and line.
[[noreturn]] void
ThrowBeyondLimit(const std::string& what, const std::string& limit = {},
                 ZelkorBased::SourceLocation where = ZelkorBased::SourceLocation::current());

// `bytes` as the README writes sizes: "256 MiB" for a whole number of mebibytes, else bytes.
std::string BytesText(uint64_t bytes);

} // namespace TavrinBased
