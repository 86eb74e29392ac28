// Feeds arbitrary bytes to hex2bin and HexToBin: as text they must give what pairs of digits
// spell (checked against BinaryToHexString where every character is a digit); as data, their
// hexadecimal text must read back to them.

#include "sysutils/binary_text_codecs.h"
#include "sysutils/string_utils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace ZelkorBased;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool AllHexDigits(const std::string& text)
{
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The input as hexadecimal text.
    std::string hex = input;
    std::string bytes = "unchanged";
    const int produced = hex2bin(hex, bytes);
    const size_t digits = std::strlen(input.c_str());
    if (digits % 2 != 0) {
        Check(produced == 0 && bytes == "unchanged");
    } else {
        Check(produced == static_cast<int>(digits / 2) && bytes.size() == digits / 2);
        const std::string spelled = input.substr(0, digits);
        if (AllHexDigits(spelled))
            Check(BinaryToHexString(bytes.data(), static_cast<unsigned int>(bytes.size()), "") ==
                  UpperCase(spelled));
    }

    // The input as separated text; the first byte names the separator.
    if (size > 0) {
        std::string joined;
        const std::string separators(1, input[0] != '\0' ? input[0] : ' ');
        const int length = HexToBin(joined, input.c_str() + 1, separators);
        Check(length == static_cast<int>(joined.size()));
        Check(joined.size() <= size / 2);
    }

    // The input as data, written and read back.
    std::string data8 = input;
    const std::string text =
        BinaryToHexString(data8.data(), static_cast<unsigned int>(data8.size()), " ");
    std::string readBack;
    Check(HexToBin(readBack, text.c_str(), " ") == static_cast<int>(size));
    Check(readBack == input);
    return 0;
}
