// The cues on screen as a stream moves forward in time: a sweep over the cues' spans sorted by
// their start, so that moving through a whole stream costs time linear in its moments and its
// cues (with a logarithm for the sort), however many cues the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <queue>
#include <set>
#include <utility>
#include <vector>

namespace marquill_host {

// A cue's span in the unit of the sweep (milliseconds or frames): shown from `begin` up to,
// but not including, `end`. A span with end <= begin is never shown.
struct Span {
    uint64_t begin = 0;
    uint64_t end = 0;
};

class CueSweep {
public:
    explicit CueSweep(const std::vector<Span>& spans);

    // Moves to `moment`, which is no earlier than the moment of the last call. `added` and
    // `removed` get the cues that came on and went off (by index into the spans); true when
    // either is not empty.
    bool MoveTo(uint64_t moment, std::vector<size_t>& added, std::vector<size_t>& removed);

    // The cues shown at the current moment, in index order.
    const std::set<size_t>& shown() const { return shown_; }

    // The first moment after the current one at which what is shown changes; UINT64_MAX when
    // nothing changes any more.
    uint64_t NextChange() const;

private:
    using EndAndIndex = std::pair<uint64_t, size_t>;

    std::vector<Span> spans_;
    std::vector<size_t> byBegin_; // the indices of the spans that can show, by begin
    size_t next_ = 0;             // the first of byBegin_ not yet shown
    std::set<size_t> shown_;
    std::priority_queue<EndAndIndex, std::vector<EndAndIndex>, std::greater<>> ends_;
};

} // namespace marquill_host
