// The words of runs as HarfBuzz shaped them, kept by this thread's engine so that a title that
// changes in one word (a time code) reshapes only that word. A run is cut after its blanks and
// the separators of time codes; the pieces are joined only where HarfBuzz marks the join safe,
// else the run is shaped and kept whole, so the glyphs are always those of shaping the whole run.
#pragma once

#include "bounded_cache.h"
#include "font_face.h"
#include "shaped_glyph.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace TavrinBased {

// Bytes of shaped words kept between rasterisations; the glyph images, faces and lists take the
// rest of kTextCacheBound.
inline constexpr uint64_t kShapedWordsBudget = uint64_t{2} * 1024 * 1024;

// How a run is shaped: everything but its text and font that the glyphs depend on.
struct RunShaping {
    hb_direction_t direction = HB_DIRECTION_LTR;
    hb_script_t script = HB_SCRIPT_COMMON;
    hb_language_t language = nullptr;
};

class ShapedWords {
public:
    // Appends to `glyphs` the glyphs of bytes [begin, end) of `text` (well-formed UTF-8) in
    // `face` at `size`, the same as shaping them as one run with the text around them as
    // HarfBuzz's context (and the flags of the text's start and end where the run has them)
    // gives; clusters are byte offsets into `text`. They come from the kept words where their
    // joins are safe, else from the run kept whole; what is missing is shaped and kept. The
    // words shaped stay kept until KeepWithinBudget, however many there are.
    void Shape(hb_buffer_t* buffer, FontFace& face, unsigned size, std::string_view text,
               size_t begin, size_t end, const RunShaping& shaping,
               std::vector<ShapedGlyph>& glyphs);

    // Lets the least recently used words go until what is kept is within kShapedWordsBudget.
    // Call it between rasterisations.
    void KeepWithinBudget();

    // The bytes kept, as counted against the budget: keys, glyphs, each word's bookkeeping, the
    // index's buckets and the scratch reused from run to run.
    uint64_t Bytes() const;
    // ---- For tests: words kept, and the runs kept whole because a join was not safe.
    size_t Count() const { return words_.Count(); }
    uint64_t RunsKeptWhole() const { return runsKeptWhole_; }

private:
    // One piece of a run as shaped: its glyphs with clusters from the piece's first byte, and
    // whether HarfBuzz lets it be joined to what comes before it and after it.
    struct Word {
        std::vector<ShapedGlyph> glyphs;
        bool joinsBefore = false;
        bool joinsAfter = false;
    };
    // A word's bytes: its key, its glyphs and its bookkeeping.
    struct WordCost {
        uint64_t operator()(const std::string& key, const Word& word) const;
    };
    // A kept piece as a run uses it: from byte `begin` of the text.
    struct PlacedPiece {
        const Word* word;
        size_t begin;
    };

    // The piece [pieceBegin, pieceEnd) of the run [begin, end), kept or shaped now; valid until
    // KeepWithinBudget.
    const Word& Piece(hb_buffer_t* buffer, FontFace& face, unsigned size, std::string_view text,
                      size_t begin, size_t end, size_t pieceBegin, size_t pieceEnd,
                      const RunShaping& shaping);
    // The bytes counted against the budget beside the words' own.
    uint64_t BytesBesideWords() const;

    // Cut only by KeepWithinBudget, to what the budget leaves beside the index and the scratch.
    BoundedCache<std::string, Word, WordCost> words_{kUnboundedCount, kUnboundedCost};
    uint64_t runsKeptWhole_ = 0;
    // Reused from run to run, so a title whose words are all kept allocates nothing here.
    std::string key_;
    std::vector<PlacedPiece> pieces_;
};

} // namespace TavrinBased
