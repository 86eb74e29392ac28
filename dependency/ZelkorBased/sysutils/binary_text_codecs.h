// Byte data as printable text and back: base64, hexadecimal, and new GUIDs as text.
#pragma once

#include <string>

namespace ZelkorBased {

// Base64 with the alphabet "A..Za..z0..9+/", '=' padding and "\r\n" after every 76 characters
// of full groups. Both operations are static; the class holds nothing.
class ZBase64 {
public:
    // The base64 text of the `length` bytes at `data`: four characters per three bytes, a line
    // break after every 19th group of three (also after the last one), and a final group padded
    // with "==" or "=" for one or two bytes left over; never a break after the padded group.
    // A length of 0 or less gives "".
    static std::string Encode(const unsigned char* data, int length);

    // The bytes of the first `length` characters of the base64 `text`; `decodedLength` is set
    // to their number. CR and LF are skipped where a group would start. A group ends early at
    // its first '=' (the next group starts there); a group cut short by `length` is read only
    // up to it, its missing characters taken as '='. Characters outside the alphabet, bytes
    // 0x80 to 0xFF included, decode as 0 without error. A length of 0 or less gives "".
    static std::string Decode(const char* text, int length, int& decodedLength);
};

// Two upper-case hexadecimal digits per byte of the `size` bytes at `data`, each followed by
// `separator` (read to its first NUL; each byte's piece is cut at 255 characters): "01 AB " for
// 0x01 0xAB and " ". Throws CBaseException 10021003 "Bad pointer" when `data` is null, whatever
// the size.
std::string BinaryToHexString(void* data, unsigned int size, std::string separator);

// Lower-cases the ASCII letters of `hex` in place, then reads it to its first NUL as pairs of
// digits into `bytes` and returns their number. An odd number of digits returns 0 and leaves
// `bytes` unchanged. A character that is not a hexadecimal digit is not reported: it counts 255
// and the byte comes out wrong ((16 * high + low) modulo 256).
int hex2bin(std::string& hex, std::string& bytes);

// Splits `text` at any character of `separators` (StrSplit) and gives `bytes` the hex2bin bytes
// of each piece in turn (a piece of odd length adds nothing). Returns the length of `bytes`.
// "0A 1b ff" with " " gives 0x0A 0x1B 0xFF.
int HexToBin(std::string& bytes, const char* text, std::string separators);

// A new random GUID as 36 lower-case characters "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", between
// '{' and '}' when `braces` is true.
std::string CreateGUIDString(bool braces);

} // namespace ZelkorBased
