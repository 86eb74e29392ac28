// Pieces of hostile and long markup, for the tests and benchmarks that feed them to the reader.
#pragma once

#include <cstddef>
#include <string>

namespace marquill_test {

// `piece` written `times` times.
inline std::string Repeat(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// `count` attributes a0="1" a1="1" ..., each after a blank.
inline std::string Attributes(int count)
{
    std::string attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + std::to_string(i) + "=\"1\"";
    return attributes;
}

} // namespace marquill_test
