// A mixed run of titles such as a busy host draws on one thread: sizes from 6 to 400 pixels, ten
// scripts, the test fonts' faces and four styles, with the resident anonymous memory of the
// process (RssAnon: the heap, thread stacks and the font files' bytes read into memory, and not
// the mapped libraries or font caches) read from /proc/self/status.
#pragma once

#include "loaded_plugin.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace marquill_test {

// The resident anonymous bytes of the process now; -1 where /proc/self/status cannot tell.
inline long long ResidentAnonymousBytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    long long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "RssAnon:", 8) == 0) {
            std::sscanf(line + 8, "%lld", &kib);
            break;
        }
    }
    std::fclose(status);
    return kib < 0 ? -1 : kib * 1024;
}

// One sample text of each script; the emoji and the CJK come from the fallback fonts.
inline constexpr const char* kMixedScripts[] = {
    "Marquill titles, quickly",                               // Latin
    "Καλημέρα κόσμε, γρήγορα",                                // Greek
    "Съешь же ещё этих мягких булок",                         // Cyrillic
    "مرحبا بالعالم، عناوين سريعة",                            // Arabic
    "שלום עולם, כותרות מהירות",                               // Hebrew
    "नमस्ते दुनिया, क्षत्रिय शीर्षक",                               // Devanagari
    "สวัสดีชาวโลก ชื่อเรื่องรวดเร็ว",                                // Thai
    "你好世界，快速的标题文字",                               // CJK
    "안녕하세요 세계, 빠른 제목",                             // Hangul
    "🎬🎞️ 👩‍👩‍👧 🇫🇷 ❤️ 🚀✨", // emoji
};

// The test fonts' faces, as a host names them.
inline constexpr const char* kMixedFaces[] = {
    "DejaVu Sans",           "DejaVu Serif",           "DejaVu Sans Mono",
    "DejaVu Sans Condensed", "DejaVu Serif Condensed", "DejaVu Sans Light",
    "DejaVu Math TeX Gyre",  "Liberation Sans",        "Liberation Serif",
    "Liberation Mono",       "WenQuanYi Micro Hei",
};

inline constexpr const char* kMixedStyles[] = {"", "bold", "italic", "bold italic"};

inline constexpr unsigned kMixedSmallestSize = 6;
inline constexpr unsigned kMixedLargestSize = 400;

// The markup of title `n` of a mixed run: every script, face and style come round often, and
// the sizes sweep from 6 to 400 pixels (`sizeStep` apart) at a pace of their own, so that the
// combinations differ from one sweep to the next.
inline std::string MixedTitle(uint64_t n, unsigned sizeStep)
{
    constexpr uint64_t scripts = std::size(kMixedScripts);
    constexpr uint64_t faces = std::size(kMixedFaces);
    constexpr uint64_t styles = std::size(kMixedStyles);
    const uint64_t sizes = (kMixedLargestSize - kMixedSmallestSize) / sizeStep + 1;
    const unsigned size = kMixedSmallestSize + static_cast<unsigned>(n % sizes) * sizeStep;
    std::string markup = "<font face=\"";
    markup += kMixedFaces[(n / scripts) % faces];
    markup += "\" size=\"" + std::to_string(size) + "\" color=\"#F0FFD23C\" fontstyle=\"";
    markup += kMixedStyles[(n / (scripts * faces)) % styles];
    markup += "\">";
    markup += kMixedScripts[n % scripts];
    markup += ' ' + std::to_string(n) + "</font>";
    return markup;
}

// The last title of a run: small, so that what stays resident is what the engine keeps.
inline constexpr const char* kSmallTitle = "<font face=\"DejaVu Sans\" size=\"12\">ok</font>";

// What a run drew: the titles that failed and the largest picture read, in bytes.
struct MixedRun {
    int failures = 0;
    uint64_t largestPicture = 0;
};

// Draws titles `first` to `first + count - 1` of a mixed run and then kSmallTitle through
// `text`, reading each frame.
inline MixedRun DrawMixedTitles(TextSource& text, uint64_t first, uint64_t count, unsigned sizeStep)
{
    MixedRun run;
    const auto show = [&](const char* markup) {
        TavrinBased::IRawVideoFrame* frame = text.SetHTML(markup) ? text.Read() : nullptr;
        if (frame == nullptr) {
            ++run.failures;
            return;
        }
        unsigned width = 0;
        unsigned height = 0;
        frame->GetDimension(&width, &height);
        run.largestPicture = std::max(run.largestPicture, uint64_t{width} * height * 4);
    };
    for (uint64_t n = first; n < first + count; ++n)
        show(MixedTitle(n, sizeStep).c_str());
    show(kSmallTitle);
    return run;
}

} // namespace marquill_test
