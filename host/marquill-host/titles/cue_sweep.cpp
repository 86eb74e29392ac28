#include "titles/cue_sweep.h"

#include <algorithm>

namespace marquill_host {

CueSweep::CueSweep(const std::vector<Span>& spans) : spans_(spans)
{
    for (size_t i = 0; i < spans_.size(); ++i) {
        if (spans_[i].end > spans_[i].begin)
            byBegin_.push_back(i);
    }
    std::stable_sort(byBegin_.begin(), byBegin_.end(),
                     [&](size_t a, size_t b) { return spans_[a].begin < spans_[b].begin; });
}

bool CueSweep::MoveTo(uint64_t moment, std::vector<size_t>& added, std::vector<size_t>& removed)
{
    added.clear();
    removed.clear();
    while (!ends_.empty() && ends_.top().first <= moment) {
        shown_.erase(ends_.top().second);
        removed.push_back(ends_.top().second);
        ends_.pop();
    }
    for (; next_ < byBegin_.size() && spans_[byBegin_[next_]].begin <= moment; ++next_) {
        const size_t index = byBegin_[next_];
        // A cue that began and ended between two moments is never shown.
        if (spans_[index].end <= moment)
            continue;
        shown_.insert(index);
        ends_.push({spans_[index].end, index});
        added.push_back(index);
    }
    return !added.empty() || !removed.empty();
}

uint64_t CueSweep::NextChange() const
{
    uint64_t next = UINT64_MAX;
    if (!ends_.empty())
        next = ends_.top().first;
    if (next_ < byBegin_.size())
        next = std::min(next, spans_[byBegin_[next_]].begin);
    return next;
}

} // namespace marquill_host
