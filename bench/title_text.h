// The text of the titles the benchmarks draw: the time code a changing title carries, and a
// piece repeated to a length.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace marquill_bench {

// "hh:mm:ss:ff" of frame `n` at 25 frames a second.
inline std::string TimeCode(uint64_t n)
{
    char code[32];
    std::snprintf(code, sizeof code, "%02u:%02u:%02u:%02u", unsigned(n / 90000 % 24),
                  unsigned(n / 1500 % 60), unsigned(n / 25 % 60), unsigned(n % 25));
    return code;
}

// `piece` repeated to exactly `characters` bytes.
inline std::string Repeated(const std::string& piece, size_t characters)
{
    std::string text;
    while (text.size() < characters)
        text += piece;
    text.resize(characters);
    return text;
}

} // namespace marquill_bench
