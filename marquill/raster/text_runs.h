// A text as runs, the first stages of laying it out that every rasteriser shares: its
// characters, their bidirectional levels (fribidi) and scripts, the text cut into grapheme
// clusters (ICU) with each cluster's font chosen from the fallback list (never a font per
// character, so an emoji sequence or a letter with its marks comes from one font), and runs of
// one kind, font, level and script.
#pragma once

#include "text_engine.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace TavrinBased {

// A character of the text: its code point and where its bytes start.
struct Character {
    char32_t value;
    uint32_t offset; // bytes from the text's start
};

// What a run holds: text shaped in one font, tabs (advanced to their stops when a line is
// placed), or characters no font of the list has, each drawn as a box holding its code.
enum class RunKind { Shaped, Tabs, HexBoxes };

// The bytes [begin, end) of the text, of one kind, one font of the fallback list, one
// bidirectional level and (for shaped runs) one script.
struct TextRun {
    RunKind kind = RunKind::Shaped;
    int listFont = 0; // index into the fallback list (-1 for hex boxes)
    uint8_t level = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    size_t begin = 0;
    size_t end = 0;
    std::vector<char32_t> hexBoxes; // one a cluster, for hex-box runs

    // Whether `next`, which follows, belongs to this run.
    bool Continues(const TextRun& next) const
    {
        return kind == next.kind && listFont == next.listFont && level == next.level &&
               (kind != RunKind::Shaped || script == next.script);
    }
};

// A text's characters and runs.
struct TextRuns {
    std::vector<Character> characters; // in the text's order
    std::vector<TextRun> runs;         // in the text's order
};

// Splits `text` (well-formed UTF-8, without NUL) into runs, choosing each cluster's font from
// `fonts`, into `runs` (its earlier contents replaced, its memory reused). A tab is a run of its
// own kind; a font that cannot be opened has no characters.
void SplitIntoRuns(TextEngine& engine, std::string_view text, FallbackFonts& fonts, TextRuns& runs);

} // namespace TavrinBased
