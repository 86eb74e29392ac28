// The cues on screen as a stream moves forward in time: a sweep over the cues' spans sorted by
// their start, so that moving through a whole stream costs time linear in its moments and its
// cues (with a logarithm for the sort), however many cues the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
    explicit CueSweep(std::vector<Span> spans);
    // Over `count` spans that `spanOf` gives by index, asked for again whenever needed rather
    // than copied; `spanOf` must stay valid as long as the sweep.
    CueSweep(size_t count, std::function<Span(size_t)> spanOf);
    CueSweep(const CueSweep&) = delete;
    CueSweep& operator=(const CueSweep&) = delete;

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

    // The index of the `n`th span that can show, by begin.
    size_t Ordered(size_t n) const { return sorted_ ? n : byBegin_[n]; }
    // Finds whether the spans come by begin, and orders them when not.
    void Order();
    // Moves next_ past the spans that can never show, when the spans are walked in index order.
    void SkipEmpty();

    std::vector<Span> owned_;
    std::function<Span(size_t)> spanOf_;
    size_t count_ = 0;
    // True when the spans that can show come by begin in index order, as in most files: they
    // are then walked as they are, and byBegin_ stays empty.
    bool sorted_ = true;
    std::vector<size_t> byBegin_; // otherwise the indices of the spans that can show, by begin
    size_t next_ = 0;             // the first of them not yet shown
    size_t ordered_ = 0;          // how many there are to walk: count_, or byBegin_'s size
    std::set<size_t> shown_;
    std::priority_queue<EndAndIndex, std::vector<EndAndIndex>, std::greater<>> ends_;
};

} // namespace marquill_host
