#include "shaped_words.h"

#include <algorithm>
#include <cstring>

namespace TavrinBased {

namespace {

// Characters of context HarfBuzz keeps on each side of what it shapes (HB_BUFFER_CONTEXT_LENGTH
// inside HarfBuzz): a piece at the edge of its run is shaped with as many, as the run would be.
constexpr int kContextCharacters = 5;
// What a kept word costs beyond its key, its glyphs' vector and its flags: its list node's links
// and the cache's cost and span of it, its index node (a link, the key's address, the list
// position and the hash), the key's terminating NUL, and for each of its four blocks (list node,
// index node, key, glyphs) the allocator's header and rounding, at most 24 bytes a block.
constexpr uint64_t kWordBookkeeping =
    2 * sizeof(void*) + 2 * sizeof(uint64_t) + 4 * sizeof(void*) + 1 + 4 * 24;
constexpr hb_glyph_flags_t kUnsafeJoin =
    static_cast<hb_glyph_flags_t>(HB_GLYPH_FLAG_UNSAFE_TO_BREAK | HB_GLYPH_FLAG_UNSAFE_TO_CONCAT);

// What a piece ends with: blanks between words, and the marks between the fields of a time
// code (01:23:45:06, 01:23:45;06 dropping frames, 00:01:23.456), so that a time code changing
// from frame to frame brings a new piece of two digits; the others come back. One byte each.
bool IsSeparator(char c)
{
    return c == ' ' || c == ':' || c == ';' || c == '.';
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The offset `characters` characters of UTF-8 `text` before `at` (or 0).
size_t CharactersBefore(std::string_view text, size_t at, int characters)
{
    for (int i = 0; i < characters && at > 0; ++i) {
        --at;
        while (at > 0 && IsContinuationByte(text[at]))
            --at;
    }
    return at;
}

// The offset `characters` characters of UTF-8 `text` after `at` (or text.size()).
size_t CharactersAfter(std::string_view text, size_t at, int characters)
{
    for (int i = 0; i < characters && at < text.size(); ++i) {
        ++at;
        while (at < text.size() && IsContinuationByte(text[at]))
            ++at;
    }
    return at;
}

template <typename T>
void AppendField(std::string& key, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    key.append(bytes, sizeof(T));
}

void SetUpBuffer(hb_buffer_t* buffer, std::string_view text, size_t begin, size_t end,
                 const RunShaping& shaping, unsigned flags)
{
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()),
                       static_cast<unsigned>(begin), static_cast<int>(end - begin));
    hb_buffer_set_direction(buffer, shaping.direction);
    hb_buffer_set_script(buffer, shaping.script);
    hb_buffer_set_language(buffer, shaping.language);
    hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(flags));
}

} // namespace

void ShapedWords::Shape(hb_buffer_t* buffer, FontFace& face, unsigned size, std::string_view text,
                        size_t begin, size_t end, const RunShaping& shaping,
                        std::vector<ShapedGlyph>& glyphs)
{
    if (begin >= end)
        return;
    // Pieces: cut after each separator that another character follows. At the first join that
    // is not safe the run is kept whole instead, as one piece with the run's own edges.
    pieces_.clear();
    size_t pieceBegin = begin;
    for (size_t at = begin + 1; at <= end; ++at) {
        if (at < end && (!IsSeparator(text[at - 1]) || text[at] == ' '))
            continue;
        const Word& word = Piece(buffer, face, size, text, begin, end, pieceBegin, at, shaping);
        if (!pieces_.empty() && (!pieces_.back().word->joinsAfter || !word.joinsBefore)) {
            ++runsKeptWhole_;
            pieces_.clear();
            pieces_.push_back(
                {&Piece(buffer, face, size, text, begin, end, begin, end, shaping), begin});
            break;
        }
        pieces_.push_back({&word, pieceBegin});
        pieceBegin = at;
    }
    // Right-to-left glyphs come in visual order, the run's last piece first.
    if (HB_DIRECTION_IS_BACKWARD(shaping.direction))
        std::reverse(pieces_.begin(), pieces_.end());
    for (const PlacedPiece& piece : pieces_) {
        const auto offset = static_cast<uint32_t>(piece.begin);
        for (ShapedGlyph glyph : piece.word->glyphs) {
            glyph.cluster += offset;
            glyphs.push_back(glyph);
        }
    }
}

// A piece is shaped with one character of its neighbours on each side inside the run (the
// separator before it, the first character after it), so that HarfBuzz looks across each join and
// marks it where a rule would reach over; at the run's edges it is shaped as the run is, with
// the text outside the run as context and the flags of the text's start and end. The key holds
// every input of that shaping: the font, the size, the run's properties, the features (none
// today), the flags, the offsets and the bytes HarfBuzz reads.
const ShapedWords::Word& ShapedWords::Piece(hb_buffer_t* buffer, FontFace& face, unsigned size,
                                            std::string_view text, size_t begin, size_t end,
                                            size_t pieceBegin, size_t pieceEnd,
                                            const RunShaping& shaping)
{
    const bool first = pieceBegin == begin;
    const bool last = pieceEnd == end;
    const size_t shapeBegin = first ? begin : pieceBegin - 1;
    const size_t shapeEnd = last ? end : CharactersAfter(text, pieceEnd, 1);
    const size_t readBegin = first ? CharactersBefore(text, begin, kContextCharacters) : shapeBegin;
    const size_t readEnd = last ? CharactersAfter(text, end, kContextCharacters) : shapeEnd;
    const std::string_view read = text.substr(readBegin, readEnd - readBegin);
    const unsigned flags =
        (first && begin == 0 ? static_cast<unsigned>(HB_BUFFER_FLAG_BOT) : 0u) |
        (last && end == text.size() ? static_cast<unsigned>(HB_BUFFER_FLAG_EOT) : 0u) |
        HB_BUFFER_FLAG_PRODUCE_UNSAFE_TO_CONCAT;
    const auto item = static_cast<uint32_t>(shapeBegin - readBegin);
    const auto itemLength = static_cast<uint32_t>(shapeEnd - shapeBegin);
    const auto piece = static_cast<uint32_t>(pieceBegin - readBegin);
    const auto pieceLength = static_cast<uint32_t>(pieceEnd - pieceBegin);
    constexpr uint8_t kFeatures = 0; // no features are asked for; their list would follow

    key_.clear();
    AppendField(key_, face.Number());
    AppendField(key_, size);
    AppendField(key_, shaping.script);
    AppendField(key_, shaping.direction);
    AppendField(key_, shaping.language);
    AppendField(key_, flags);
    AppendField(key_, kFeatures);
    AppendField(key_, item);
    AppendField(key_, itemLength);
    AppendField(key_, piece);
    AppendField(key_, pieceLength);
    key_.append(read);
    if (const Word* kept = words_.Find(key_))
        return *kept;

    SetUpBuffer(buffer, read, item, item + itemLength, shaping, flags);
    hb_shape(face.HbFontAt(size), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    Word word;
    // A join is safe where a cluster starts at it and none of its glyphs is marked.
    bool startsBefore = false;
    bool startsAfter = false;
    bool markedBefore = false;
    bool markedAfter = false;
    unsigned inPiece = 0;
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t cluster = infos[i].cluster;
        inPiece += cluster >= piece && cluster < piece + pieceLength ? 1 : 0;
        const bool atBefore = cluster == piece;
        const bool atAfter = cluster == piece + pieceLength;
        startsBefore = startsBefore || atBefore;
        startsAfter = startsAfter || atAfter;
        const bool unsafe = (hb_glyph_info_get_glyph_flags(&infos[i]) & kUnsafeJoin) != 0;
        markedBefore = markedBefore || (atBefore && unsafe);
        markedAfter = markedAfter || (atAfter && unsafe);
    }
    word.joinsBefore = first || (startsBefore && !markedBefore);
    word.joinsAfter = last || (startsAfter && !markedAfter);
    word.glyphs.reserve(inPiece);
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t cluster = infos[i].cluster;
        if (cluster < piece || cluster >= piece + pieceLength)
            continue;
        word.glyphs.push_back(ShapedGlyph{infos[i].codepoint, cluster - piece,
                                          positions[i].x_advance, positions[i].x_offset,
                                          positions[i].y_offset, 0, false});
    }
    return words_.Insert(key_, std::move(word));
}

uint64_t ShapedWords::WordCost::operator()(const std::string& key, const Word& word) const
{
    return sizeof(std::string) + sizeof(Word) + kWordBookkeeping + key.capacity() +
           word.glyphs.capacity() * sizeof(ShapedGlyph);
}

uint64_t ShapedWords::BytesBesideWords() const
{
    return words_.IndexBuckets() * sizeof(void*) + key_.capacity() +
           pieces_.capacity() * sizeof(PlacedPiece);
}

uint64_t ShapedWords::Bytes() const
{
    return words_.TotalCost() + BytesBesideWords();
}

void ShapedWords::KeepWithinBudget()
{
    // Cutting leaves the index's buckets as they are, so what lies beside the words is the same
    // before and after.
    const uint64_t beside = BytesBesideWords();
    const uint64_t forWords = beside < kShapedWordsBudget ? kShapedWordsBudget - beside : 0;
    words_.CutTo(kUnboundedCount, forWords, false, [](const auto&, const auto&, uint64_t) {});
}

} // namespace TavrinBased
