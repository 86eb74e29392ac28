/*
 * Packs each cue into a run of bytes and rebuilds it on demand. Add writes an entry through the
 * Put functions and appends it to the last block, while a record keeps the cue's times and the
 * entry's block and offset. Reading finds the entry through its record and moves one cursor, `at`,
 * through the matching Take functions. Entries carry no field names or total size, so each Take
 * must consume exactly what its Put wrote, in the same order.
 */
#include "titles/cue_store.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace marquill_host {
namespace {

// Entries go into blocks of this size; a larger entry (a long markup) has a block of its own.
constexpr size_t kBlockBytes = size_t{1} << 20;

// Style bits of a run.
constexpr uint8_t kBold = 1, kItalic = 2, kUnderline = 4, kStrike = 8, kColor = 16, kFace = 32,
                  kSize = 64;
// Which of a cue's optional values follow its placement's first byte and the flags byte.
constexpr uint8_t kRoomLeft = 1, kRoomWidth = 2, kHeight = 4, kLineNumber = 8, kRegion = 16,
                  kFirstLine = 32, kAnchor = 64, kMargin = 128;

// Small values stay short: anything below 128 takes one byte. 300 is written as 0xAC (its low
// seven bits, 0x2C, with the top bit set) and then 0x02.
void PutNumber(std::string& out, uint64_t value)
{
    // Seven bits a byte, the low ones first; the top bit says that more follow.
    while (value >= 0x80) {
        out += static_cast<char>(0x80 | (value & 0x7F));
        value >>= 7;
    }
    out += static_cast<char>(value);
}

// Leaves `at` just past the number, which ends at the first byte with a clear top bit. The bytes
// 0xAC 0x02 give 0x2C + (2 << 7) = 300.
uint64_t TakeNumber(const char*& at)
{
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<uint8_t>(*at++);
        value |= uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0)
            return value;
    }
}

// The length goes first, so the text may hold any byte, zero included, and an empty text costs a
// single byte.
void PutText(std::string& out, std::string_view text)
{
    PutNumber(out, text.size());
    out += text;
}

std::string TakeText(const char*& at)
{
    const size_t size = TakeNumber(at);
    std::string text(at, size);
    at += size;
    return text;
}

template <typename T>
void PutRaw(std::string& out, T value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

// T must be the very type PutRaw was given, since the entry records neither type nor size. The
// bytes are copied out with memcpy because values lie at whatever offset the packing left, often
// unaligned for T.
template <typename T>
T TakeRaw(const char*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// A region's fields are written only for a cue in a region (or with any of them set apart from
// their defaults): its index plus one (0 for none), its lines, then its top and anchor.
bool HasRegion(const CuePlacement& placement)
{
    // Comparing with a default placement keeps values set without a region from being lost, while
    // an ordinary cue spends no bytes on them.
    const CuePlacement plain;
    return placement.region || placement.regionLines != plain.regionLines ||
           placement.regionTop != plain.regionTop || placement.regionAnchor != plain.regionAnchor;
}

void PutPlacement(std::string& out, const CuePlacement& placement, bool placed, size_t firstLine)
{
    // Bit 0 is `placed`, bits 1-2 the vertical, 3-4 the horizontal and 5-6 the side alignment, so
    // the values of Align must stay within 0 to 3. A placed cue with vertical 1, horizontal 2 and
    // side 0 gives 1 + 2 + 16 = 19.
    out += static_cast<char>((placed ? 1 : 0) | static_cast<int>(placement.vertical) << 1 |
                             static_cast<int>(placement.horizontal) << 3 |
                             static_cast<int>(placement.side) << 5);
    const bool region = HasRegion(placement);
    // The values follow in the order of their bits, lowest first. All eight bits are taken, so one
    // more optional value would need another flags byte.
    out += static_cast<char>(
        (placement.roomLeft ? kRoomLeft : 0) | (placement.roomWidth ? kRoomWidth : 0) |
        (placement.height ? kHeight : 0) | (placement.lineNumber ? kLineNumber : 0) |
        (region ? kRegion : 0) | (firstLine != 0 ? kFirstLine : 0) |
        (placement.anchorX || placement.anchorY ? kAnchor : 0) | (placement.margin ? kMargin : 0));
    if (placement.roomLeft)
        PutRaw(out, *placement.roomLeft);
    if (placement.roomWidth)
        PutRaw(out, *placement.roomWidth);
    if (placement.height)
        PutRaw(out, *placement.height);
    if (placement.lineNumber)
        PutRaw(out, *placement.lineNumber);
    if (region) {
        // Region 0 is stored as 1, which leaves 0 free to mean no region.
        PutNumber(out, placement.region ? uint64_t{*placement.region} + 1 : 0);
        PutNumber(out, placement.regionLines);
        PutRaw(out, placement.regionTop);
        PutRaw(out, placement.regionAnchor);
    }
    if (firstLine != 0)
        PutNumber(out, firstLine);
    if (placement.anchorX || placement.anchorY) {
        PutRaw(out, placement.anchorX.value_or(0));
        PutRaw(out, placement.anchorY.value_or(0));
    }
    if (placement.margin)
        PutRaw(out, *placement.margin);
}

// The placement PutPlacement wrote; `placed` and `firstLine`, when not null, are told the rest.
CuePlacement TakePlacement(const char*& at, bool* placed, size_t* firstLine)
{
    // The bytes are made unsigned before they are shifted and masked, as char may be signed.
    const auto first = static_cast<uint8_t>(*at++);
    const auto present = static_cast<uint8_t>(*at++);
    CuePlacement placement(static_cast<Align>((first >> 1) & 3),
                           static_cast<Align>((first >> 3) & 3));
    placement.side = static_cast<Align>((first >> 5) & 3);
    if (placed != nullptr)
        *placed = (first & 1) != 0;
    if ((present & kRoomLeft) != 0)
        placement.roomLeft = TakeRaw<double>(at);
    if ((present & kRoomWidth) != 0)
        placement.roomWidth = TakeRaw<double>(at);
    if ((present & kHeight) != 0)
        placement.height = TakeRaw<double>(at);
    if ((present & kLineNumber) != 0)
        placement.lineNumber = TakeRaw<int64_t>(at);
    if ((present & kRegion) != 0) {
        if (const uint64_t region = TakeNumber(at); region != 0)
            placement.region = static_cast<size_t>(region - 1);
        placement.regionLines = static_cast<uint32_t>(TakeNumber(at));
        placement.regionTop = TakeRaw<double>(at);
        placement.regionAnchor = TakeRaw<double>(at);
    }
    // The count is read even when the caller does not want it, because the anchor and margin lie
    // behind it.
    const size_t lines = (present & kFirstLine) != 0 ? TakeNumber(at) : 0;
    if (firstLine != nullptr)
        *firstLine = lines;
    if ((present & kAnchor) != 0) {
        placement.anchorX = TakeRaw<double>(at);
        placement.anchorY = TakeRaw<double>(at);
    }
    if ((present & kMargin) != 0)
        placement.margin = TakeRaw<double>(at);
    return placement;
}

// A cue's own look: a byte saying whether there is one, then its fields.
void PutLook(std::string& out, const std::optional<TitleLook>& look)
{
    // 0 means no look, 1 a look without a box and 2 a look with one, so this byte also tells
    // TakeLook whether a box colour follows the shadow's.
    out += static_cast<char>(!look ? 0 : look->box ? 2 : 1);
    if (!look)
        return;
    PutRaw(out, look->outline);
    PutRaw(out, look->outlineColour);
    PutRaw(out, look->shadowX);
    PutRaw(out, look->shadowY);
    PutRaw(out, look->shadowColour);
    if (look->box)
        PutRaw(out, *look->box);
    PutNumber(out, look->boxPadding);
}

std::optional<TitleLook> TakeLook(const char*& at)
{
    const auto kind = static_cast<uint8_t>(*at++);
    if (kind == 0)
        return std::nullopt;
    TitleLook look;
    look.outline = TakeRaw<double>(at);
    look.outlineColour = TakeRaw<Colour>(at);
    look.shadowX = TakeRaw<int32_t>(at);
    look.shadowY = TakeRaw<int32_t>(at);
    look.shadowColour = TakeRaw<Colour>(at);
    if (kind == 2)
        look.box = TakeRaw<Colour>(at);
    look.boxPadding = static_cast<uint32_t>(TakeNumber(at));
    return look;
}

// Counts come before the lines and before each line's runs, so TakeLines can size its vectors up
// front. An empty colour or face is marked only by its clear bit and comes back as the empty
// string a new run starts with.
void PutLines(std::string& out, const std::vector<StyledLine>& lines)
{
    PutNumber(out, lines.size());
    for (const StyledLine& line : lines) {
        PutNumber(out, line.runs.size());
        for (const StyledRun& run : line.runs) {
            const TextStyle& style = run.style;
            out += static_cast<char>((style.bold ? kBold : 0) | (style.italic ? kItalic : 0) |
                                     (style.underline ? kUnderline : 0) |
                                     (style.strike ? kStrike : 0) |
                                     (style.color.empty() ? 0 : kColor) |
                                     (style.face.empty() ? 0 : kFace) | (style.size ? kSize : 0));
            if (!style.color.empty())
                PutText(out, style.color);
            if (!style.face.empty())
                PutText(out, style.face);
            if (style.size)
                PutRaw(out, *style.size);
            PutText(out, run.text);
        }
    }
}

std::vector<StyledLine> TakeLines(const char*& at)
{
    std::vector<StyledLine> lines(TakeNumber(at));
    for (StyledLine& line : lines) {
        line.runs.resize(TakeNumber(at));
        for (StyledRun& run : line.runs) {
            // The bits must be read first, as they decide which of colour, face and size stand
            // between them and the run's text.
            const auto bits = static_cast<uint8_t>(*at++);
            run.style.bold = (bits & kBold) != 0;
            run.style.italic = (bits & kItalic) != 0;
            run.style.underline = (bits & kUnderline) != 0;
            run.style.strike = (bits & kStrike) != 0;
            if ((bits & kColor) != 0)
                run.style.color = TakeText(at);
            if ((bits & kFace) != 0)
                run.style.face = TakeText(at);
            if ((bits & kSize) != 0)
                run.style.size = TakeRaw<double>(at);
            run.text = TakeText(at);
        }
    }
    return lines;
}

} // namespace

CueStore::CueStore(const std::vector<TitleCue>& cues)
{
    for (const TitleCue& cue : cues)
        Add(cue);
}

void CueStore::Add(const TitleCue& cue)
{
    // The entry is packed in a buffer kept from one cue to the next, then copied into its block.
    std::string& entry = entry_;
    entry.clear();
    // The line number and placement lead the entry so that Line and Placement can stop before the
    // text.
    PutNumber(entry, cue.line);
    PutPlacement(entry, cue.placement, cue.placed, cue.firstLine);
    PutText(entry, cue.markup);
    PutLines(entry, cue.lines);
    PutLook(entry, cue.look);
    for (const StyledLine& line : cue.lines) {
        for (const StyledRun& run : line.runs) {
            const std::string& face = run.style.face;
            // The size is tested before the search, so no run is compared with more than kMaxFaces
            // faces, and once the list is full no search is made at all.
            if (!face.empty() && faces_.size() < kMaxFaces &&
                std::find(faces_.begin(), faces_.end(), face) == faces_.end())
                faces_.push_back(face);
        }
    }
    // An entry is never split. With a capacity of 1048576 bytes and 1048500 in use, an entry of
    // 100 bytes opens a new block and the rest of the old one stays unused. Testing against the
    // capacity also means that appending never makes a block reallocate.
    if (blocks_.empty() || blocks_.back().size() + entry.size() > blocks_.back().capacity()) {
        // A record holds its block's index in 32 bits.
        if (blocks_.size() == UINT32_MAX)
            throw std::length_error("too many cues");
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(kBlockBytes, entry.size()));
    }
    std::string& block = blocks_.back();
    // The record must be made before the entry is appended, while the block's size is still the
    // offset at which the entry will start.
    records_.push_back({cue.start, cue.end, static_cast<uint32_t>(blocks_.size() - 1),
                        static_cast<uint32_t>(block.size())});
    block += entry;
}

// `cue` must be below size(); it is not checked here or in the readers built on this.
const char* CueStore::Entry(size_t cue) const
{
    const Record& record = records_[cue];
    return blocks_[record.block].data() + record.offset;
}

TitleCue CueStore::operator[](size_t cue) const
{
    const char* at = Entry(cue);
    TitleCue title;
    // The times come from the record, not the entry, which lets start() and end() answer without
    // unpacking anything.
    title.start = records_[cue].start;
    title.end = records_[cue].end;
    title.line = TakeNumber(at);
    title.placement = TakePlacement(at, &title.placed, &title.firstLine);
    title.markup = TakeText(at);
    title.lines = TakeLines(at);
    title.look = TakeLook(at);
    return title;
}

size_t CueStore::Line(size_t cue) const
{
    const char* at = Entry(cue);
    return TakeNumber(at);
}

CuePlacement CueStore::Placement(size_t cue) const
{
    const char* at = Entry(cue);
    // The line number has no fixed length, so it must be read through to reach the placement.
    TakeNumber(at);
    return TakePlacement(at, nullptr, nullptr);
}

// Looks at every cue, since the store keeps them in the order added and the last one need not end
// last: ends of 5000 and 3000 give 5000.
uint32_t LastEnd(const CueStore& cues)
{
    uint32_t end = 0;
    for (size_t i = 0; i < cues.size(); ++i)
        end = std::max(end, cues.end(i));
    return end;
}

} // namespace marquill_host
