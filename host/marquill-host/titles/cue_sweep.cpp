/*
 * Keeps the set of spans shown at a moment that only moves forward. Construction settles a walking
 * order by begin, sorting indices only when the spans are not already in order. MoveTo then takes
 * ended spans off a min-heap of ends before it walks on through those that have begun.
 */
#include "titles/cue_sweep.h"

#include <algorithm>

namespace marquill_host {

// The lambda reads owned_ through `this`, so a copied sweep would still read the old object's
// spans. count_ sees the moved-in spans because owned_ is declared first.
CueSweep::CueSweep(std::vector<Span> spans)
    : owned_(std::move(spans)), spanOf_([this](size_t i) { return owned_[i]; }),
      count_(owned_.size())
{
    Order();
}

CueSweep::CueSweep(size_t count, std::function<Span(size_t)> spanOf)
    : spanOf_(std::move(spanOf)), count_(count)
{
    Order();
}

void CueSweep::Order()
{
    uint64_t lastBegin = 0;
    for (size_t i = 0; i < count_ && sorted_; ++i) {
        const Span span = spanOf_(i);
        if (span.end <= span.begin)
            continue;
        sorted_ = span.begin >= lastBegin;
        lastBegin = span.begin;
    }
    if (sorted_) {
        ordered_ = count_;
        SkipEmpty();
        return;
    }
    for (size_t i = 0; i < count_; ++i) {
        const Span span = spanOf_(i);
        if (span.end > span.begin)
            byBegin_.push_back(i);
    }
    std::stable_sort(byBegin_.begin(), byBegin_.end(),
                     [&](size_t a, size_t b) { return spanOf_(a).begin < spanOf_(b).begin; });
    ordered_ = byBegin_.size();
}

void CueSweep::SkipEmpty()
{
    if (!sorted_)
        return;
    // next_ has to rest on a span that can show, or NextChange would report the begin of an empty
    // one.
    while (next_ < ordered_) {
        const Span span = spanOf_(next_);
        if (span.end > span.begin)
            break;
        ++next_;
    }
}

bool CueSweep::MoveTo(uint64_t moment, std::vector<size_t>& added, std::vector<size_t>& removed)
{
    added.clear();
    removed.clear();
    // `end` is exclusive: at moment 20 the span [10, 20) goes off, and [20, 30) comes on in the
    // same call.
    while (!ends_.empty() && ends_.top().first <= moment) {
        shown_.erase(ends_.top().second);
        removed.push_back(ends_.top().second);
        ends_.pop();
    }
    while (next_ < ordered_) {
        const size_t index = Ordered(next_);
        const Span span = spanOf_(index);
        if (span.begin > moment)
            break;
        ++next_;
        SkipEmpty();
        // A cue that began and ended between two moments is never shown.
        if (span.end <= moment)
            continue;
        shown_.insert(index);
        ends_.push({span.end, index});
        added.push_back(index);
    }
    return !added.empty() || !removed.empty();
}

uint64_t CueSweep::NextChange() const
{
    uint64_t next = UINT64_MAX;
    if (!ends_.empty())
        next = ends_.top().first;
    // MoveTo has walked past every span begun by its moment, so this begin lies after it.
    if (next_ < ordered_)
        next = std::min(next, spanOf_(Ordered(next_)).begin);
    return next;
}

} // namespace marquill_host
