// The titles of a run held compactly: per cue its span and where its entry lies, and the entries
// (the file line, the placement, a cue file's markup or a subtitle cue's styled lines, and the
// look of its own an ASS event has) packed one after another in large blocks. A cue is unpacked
// when it is shown, so that a file of a million cues costs a few tens of bytes each rather than the
// objects of all of them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "titles/placement.h"
#include "titles/title_cues.h"

namespace marquill_host {

class CueStore {
public:
    CueStore() = default;
    explicit CueStore(const std::vector<TitleCue>& cues);

    // Adds `cue` after the others.
    void Add(const TitleCue& cue);

    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    uint32_t start(size_t cue) const { return records_[cue].start; }
    uint32_t end(size_t cue) const { return records_[cue].end; }

    // Cue `cue` as it was added.
    TitleCue operator[](size_t cue) const;
    // Its file line and its placement alone, without unpacking its text.
    size_t Line(size_t cue) const;
    CuePlacement Placement(size_t cue) const;

    // The most faces faces() keeps.
    static constexpr size_t kMaxFaces = 64;

    // The faces the cues' runs name, each once, in the order first added: the first kMaxFaces,
    // noted as the cues are added so that no pass over the store is needed to find them.
    const std::vector<std::string>& faces() const { return faces_; }

private:
    struct Record {
        uint32_t start;
        uint32_t end;
        uint32_t block;  // index into blocks_
        uint32_t offset; // of the entry in its block
    };

    const char* Entry(size_t cue) const;

    std::deque<Record> records_; // in blocks, so that growing never copies them all
    std::vector<std::string> blocks_;
    std::string entry_; // where Add packs an entry before it goes into its block
    std::vector<std::string> faces_;
};

// The end of the cue that ends last; 0 for none.
uint32_t LastEnd(const CueStore& cues);

} // namespace marquill_host
