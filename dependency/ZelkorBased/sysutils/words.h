// Words and bytes: building 16- and 32-bit values from halves and taking them apart.
#pragma once

#include <cstdint>

namespace ZelkorBased {

constexpr uint16_t MakeWord(unsigned char low, unsigned char high)
{
    return static_cast<uint16_t>(high * 256u + low);
}
constexpr uint32_t MakeLong(unsigned short low, unsigned short high)
{
    return high * 65536u + low;
}
constexpr uint16_t HiWord(unsigned int value)
{
    return static_cast<uint16_t>(value >> 16);
}
constexpr uint16_t LoWord(unsigned int value)
{
    return static_cast<uint16_t>(value & 0xFFFFu);
}
constexpr uint8_t HiByte(unsigned short value)
{
    return static_cast<uint8_t>(value >> 8);
}
constexpr uint8_t LowByte(unsigned short value)
{
    return static_cast<uint8_t>(value & 0xFFu);
}

} // namespace ZelkorBased
