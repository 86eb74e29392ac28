/*
 * Words the refusal of an oversized markup and throws it, and turns byte counts into readable
 * sizes.
 */
#include "limit_refusal.h"

namespace TavrinBased {

void ThrowBeyondLimit(const std::string& what, const std::string& limit,
                      ZelkorBased::SourceLocation where)
{
    ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::InvalidArgument,
                             what + " is beyond the limit" + (limit.empty() ? "" : " of " + limit),
                             where);
}

std::string BytesText(uint64_t bytes)
{
    constexpr uint64_t kMebibyte = uint64_t{1} << 20;
    // Zero also divides evenly, so it is tested apart and reads "0 bytes"; 1572864 (one and a half
    // mebibytes) stays in bytes.
    if (bytes != 0 && bytes % kMebibyte == 0)
        return std::to_string(bytes / kMebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace TavrinBased
