// Throughput of the text converters, base64 and hexadecimal on 1 MB, against a memcpy of the same
// bytes in the same process. Bytes per second count the 1 MB side: the binary data for base64 and
// hexadecimal, the UTF-8 text for the converters; the ratios are times per iteration against the
// memcpy.

#include "ratio_reporter.h"
#include "sysutils/binary_text_codecs.h"
#include "sysutils/text_encodings.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ZelkorBased;

// Times text and byte conversions on about 1 MB of generated input, with a plain copy of the same
// amount as the yardstick. Each benchmark builds its input, and for the decoding directions the
// encoded form too, before its timed loop, so the loop holds the conversion alone. Results go
// through DoNotOptimize so that the compiler keeps the work. main registers the cases by name,
// pairs each with the copy, and hands the pairs to RunWithRatios once everything is registered.
constexpr size_t OneMegabyte = 1 << 20;

// 1 MB of bytes that walk through every value.
std::string BinaryData()
{
    std::string bytes(OneMegabyte, '\0');
    // The bytes depend on the index alone, so every benchmark and every run works on the same
    // data.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    return bytes;
}

// About 1 MB of UTF-8: titles in plain ASCII, or mixed with accented Latin, Cyrillic, CJK and
// emoji (one, two, three and four bytes a character).
std::string Utf8Text(bool mixed)
{
    const std::string piece = mixed
                                  ? "Caf\xC3\xA9 \xD0\x9C\xD0\xB8\xD1\x80 \xE4\xB8\xAD\xE6\x96\x87 "
                                    "\xF0\x9F\x98\x80 subtitle line, "
                                  : "The quick brown fox jumps over the lazy dog. ";
    std::string text;
    // Only whole pieces are added, so no multi-byte character is cut at the end. The ASCII piece
    // has 45 bytes: 23301 of them make 1048545, and one more would pass 1048576.
    while (text.size() + piece.size() <= OneMegabyte)
        text += piece;
    return text;
}

void BM_Memcpy(benchmark::State& state)
{
    const std::string source = BinaryData();
    std::vector<char> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        // Makes the compiler treat the copied bytes as read, so the memcpy cannot be dropped as a
        // dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

void BM_Base64Encode(benchmark::State& state)
{
    const std::string data = BinaryData();
    for (auto _ : state)
        benchmark::DoNotOptimize(ZBase64::Encode(
            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_Base64Decode(benchmark::State& state)
{
    const std::string data = BinaryData();
    const std::string text = ZBase64::Encode(reinterpret_cast<const unsigned char*>(data.data()),
                                             static_cast<int>(data.size()));
    int decodedLength = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ZBase64::Decode(text.c_str(), static_cast<int>(text.size()), decodedLength));
    // Counts the binary bytes, not the base64 text, which spends four characters on every three
    // bytes. Encoding and decoding rates can thus be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_HexEncode(benchmark::State& state)
{
    std::string data = BinaryData();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            BinaryToHexString(data.data(), static_cast<unsigned int>(data.size()), " "));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_HexDecode(benchmark::State& state)
{
    std::string data = BinaryData();
    // The separator has to agree with the one given to HexToBin in the loop, which reads this text
    // back.
    const std::string text =
        BinaryToHexString(data.data(), static_cast<unsigned int>(data.size()), " ");
    // Declared outside the loop, so every call gets the same string and can reuse the memory it
    // already holds.
    std::string bytes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HexToBin(bytes, text.c_str(), " "));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_Utf8ToWide(benchmark::State& state, bool mixed)
{
    const std::string text = Utf8Text(mixed);
    for (auto _ : state)
        benchmark::DoNotOptimize(utf8_to_wide(text.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_WideToUtf8(benchmark::State& state, bool mixed)
{
    const std::string utf8 = Utf8Text(mixed);
    const std::wstring wide = utf8_to_wide(utf8.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(wide_to_utf8(wide.c_str()));
    // Counts UTF-8 bytes as the opposite direction does, not wide characters. With a 32-bit
    // wchar_t the mixed piece is 40 bytes but 29 characters, so counting characters would give
    // another rate.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("Memcpy", BM_Memcpy);
    benchmark::RegisterBenchmark("Base64Encode", BM_Base64Encode);
    benchmark::RegisterBenchmark("Base64Decode", BM_Base64Decode);
    benchmark::RegisterBenchmark("HexEncode", BM_HexEncode);
    benchmark::RegisterBenchmark("HexDecode", BM_HexDecode);
    // The measured case comes first and its baseline second, both spelled exactly as registered.
    std::vector<std::pair<std::string, std::string>> pairs = {{"Base64Encode", "Memcpy"},
                                                              {"Base64Decode", "Memcpy"},
                                                              {"HexEncode", "Memcpy"},
                                                              {"HexDecode", "Memcpy"}};
    for (const bool mixed : {false, true}) {
        const std::string text = mixed ? "mixed" : "ascii";
        // The joined name is a temporary that ends with this statement; the library keeps its own
        // copy. The trailing argument is passed on to the function as `mixed`.
        benchmark::RegisterBenchmark(("Utf8ToWide/" + text).c_str(), BM_Utf8ToWide, mixed);
        benchmark::RegisterBenchmark(("WideToUtf8/" + text).c_str(), BM_WideToUtf8, mixed);
        pairs.emplace_back("Utf8ToWide/" + text, "Memcpy");
        pairs.emplace_back("WideToUtf8/" + text, "Memcpy");
    }
    return marquill_bench::RunWithRatios(argc, argv, std::move(pairs));
}
