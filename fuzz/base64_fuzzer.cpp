// Feeds arbitrary bytes to ZBase64: decoding them must stay inside the given length (the copy
// below has no terminator for a read to stop at), report as many bytes as it returns and never
// more than three per four characters; encoding them and decoding the text must give them back.

#include "sysutils/binary_text_codecs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using ZelkorBased::ZBase64;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const int length = static_cast<int>(size);

    std::unique_ptr<char[]> text(new char[size > 0 ? size : 1]);
    if (size > 0)
        std::memcpy(text.get(), data, size);
    int decodedLength = -1;
    const std::string decoded = ZBase64::Decode(text.get(), length, decodedLength);
    Check(decodedLength == static_cast<int>(decoded.size()));
    Check(decoded.size() <= 3 * ((size + 3) / 4));

    const std::string encoded = ZBase64::Encode(data, length);
    int roundTripLength = -1;
    const std::string roundTrip =
        ZBase64::Decode(encoded.c_str(), static_cast<int>(encoded.size()), roundTripLength);
    Check(roundTrip.size() == size &&
          (size == 0 || std::memcmp(roundTrip.data(), data, size) == 0));
    Check(roundTripLength == length);
    return 0;
}
