// The bounded cache every cache of the text engine is an instance of: its cut by count and by
// cost, its least-recently-used order, its pinned span, and the same answers as a slow model.

#include "bounded_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace TavrinBased;

namespace {

struct Sized {
    uint64_t bytes = 0;
};
struct SizedCost {
    // The cost is read from the value itself, so a test can change an entry's cost by writing
    // `bytes` and then asking for a recount.
    uint64_t operator()(int, const Sized& value) const { return value.bytes; }
};
using Cache = BoundedCache<int, Sized, SizedCost, std::hash<int>, true>;

// The keys kept, the most recently used first.
std::vector<int> KeysOf(const Cache& cache)
{
    std::vector<int> keys;
    cache.ForEach([&](int key, const Sized&) { keys.push_back(key); });
    return keys;
}

TEST(BoundedCache, CutsTheLeastRecentlyUsedToItsBounds)
{
    struct Case {
        const char* name;
        size_t maxCount;
        uint64_t maxCost;
        std::vector<uint64_t> costs; // of keys 0, 1, 2, ... inserted in order
        std::vector<int> findAfter;  // looked up after the inserts, in order
        std::vector<int> kept;       // after the cut, the most recent first
    };
    // Entries go from the least recently used end until both bounds hold, and a total equal to the
    // bound is allowed. By cost, 40 against 25 drops keys 0 and 1 and leaves 20. In "look-ups
    // reorder" the order before the cut is 1, 2, 3, 0, so key 0 goes. The large old entry takes
    // the total from 35 to 10 at once, and the small ones stay.
    const Case cases[] = {
        {"under both bounds", 4, 100, {10, 10, 10}, {}, {2, 1, 0}},
        {"by count", 2, kUnboundedCost, {1, 1, 1, 1}, {}, {3, 2}},
        {"by cost", kUnboundedCount, 25, {10, 10, 10, 10}, {}, {3, 2}},
        {"cost exactly at the bound", kUnboundedCount, 20, {10, 10, 10}, {}, {2, 1}},
        {"one entry over the bound alone", kUnboundedCount, 5, {10}, {}, {}},
        {"a look-up saves the oldest", 2, kUnboundedCost, {1, 1, 1}, {0}, {0, 2}},
        {"look-ups reorder", 3, kUnboundedCost, {1, 1, 1, 1}, {1, 2, 1}, {1, 2, 3}},
        {"count and cost, the tighter wins", 3, 15, {5, 5, 5, 5}, {}, {3, 2, 1}},
        {"a large old entry goes first", kUnboundedCount, 30, {25, 5, 5}, {}, {2, 1}},
        {"zero count keeps nothing", 0, kUnboundedCost, {1, 1}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cache cache(c.maxCount, c.maxCost);
        uint64_t dropped = 0;
        for (size_t i = 0; i < c.costs.size(); ++i)
            cache.Insert(static_cast<int>(i), Sized{c.costs[i]});
        // Inserting does not cut: key 0 is still found here in a cache with room for two that
        // holds three, and the look-up then protects it from the cut.
        for (const int key : c.findAfter)
            ASSERT_NE(cache.Find(key), nullptr);
        const uint64_t before = cache.TotalCost();
        cache.Cut(false, [&](int, const Sized&, uint64_t cost) { dropped += cost; });
        EXPECT_EQ(KeysOf(cache), c.kept);
        EXPECT_LE(cache.Count(), c.maxCount);
        EXPECT_LE(cache.TotalCost(), c.maxCost);
        EXPECT_EQ(before - cache.TotalCost(), dropped);
        // These look-ups change the order of use, so they come after KeysOf has been compared.
        for (size_t i = 0; i < c.costs.size(); ++i) {
            const bool kept =
                std::find(c.kept.begin(), c.kept.end(), static_cast<int>(i)) != c.kept.end();
            EXPECT_EQ(cache.Find(static_cast<int>(i)) != nullptr, kept) << i;
        }
    }
}

TEST(BoundedCache, KeepsTheCurrentSpanWhenToldTo)
{
    // Each entry costs 8, so any two together are over the bound of 10 and one alone is under it.
    Cache cache(kUnboundedCount, 10);
    cache.Insert(1, Sized{8});
    cache.Insert(2, Sized{8});
    cache.StartSpan();
    cache.Insert(3, Sized{8});
    ASSERT_NE(cache.Find(1), nullptr); // pinned again in this span

    // 2 is of an earlier span and goes; 1 and 3 stay above the bound.
    cache.Cut(true);
    // Key 1 comes first because its look-up was later than the insert of 3.
    EXPECT_EQ(KeysOf(cache), (std::vector<int>{1, 3}));
    EXPECT_EQ(cache.TotalCost(), 16u);

    // In a new span nothing is pinned any more.
    cache.StartSpan();
    // The total of 16 is over the bound again and 3 is the older by use, so it goes; the 8 left is
    // within the bound and 1 stays.
    cache.Cut(true);
    EXPECT_EQ(KeysOf(cache), std::vector<int>{1});

    // Without keepPinned even the entries of the current span go.
    cache.Insert(4, Sized{8});
    cache.Cut(false);
    EXPECT_EQ(KeysOf(cache), std::vector<int>{4});
}

TEST(BoundedCache, ChangesAHeldValueAndCountsItsNewCost)
{
    Cache cache(kUnboundedCount, 20);
    const Sized& first = cache.Insert(1, Sized{5});
    cache.Insert(2, Sized{5});
    // Held turns the read-only address that Insert returned into a pointer that may be written
    // through, provided the cache holds that value.
    Sized* held = cache.Held(&first);
    ASSERT_EQ(held, &first);
    held->bytes = 30;
    cache.RecountHeld(*held);
    EXPECT_EQ(cache.TotalCost(), 35u);
    // The total of 35 is over 20. Key 1 is still the older entry, as neither Held nor RecountHeld
    // counts as a use, so dropping it alone brings the total to 5. Had it moved to the front, key
    // 2 would have gone first.
    cache.Cut();
    EXPECT_EQ(KeysOf(cache), std::vector<int>{2});
    EXPECT_EQ(cache.TotalCost(), 5u);

    // A value the cache does not hold, or no longer holds, is not found.
    const Sized stranger{1};
    EXPECT_EQ(cache.Held(&stranger), nullptr);
    EXPECT_EQ(cache.Held(&first), nullptr);

    // Recount by key.
    cache.Find(2)->bytes = 7;
    cache.Recount(2);
    EXPECT_EQ(cache.TotalCost(), 7u);
}

TEST(BoundedCache, KeepsOnlyWhatIsAskedFor)
{
    Cache cache(kUnboundedCount, kUnboundedCost);
    // Each key is its own cost, so the dropped odd keys add up to 9 and the kept even ones to 6.
    for (int key = 0; key < 6; ++key)
        cache.Insert(key, Sized{static_cast<uint64_t>(key)});
    uint64_t dropped = 0;
    // Both bounds are unlimited here, so entries go by the predicate alone; those kept stay in
    // their order of use.
    cache.KeepOnly([](int key, const Sized&) { return key % 2 == 0; },
                   [&](int, const Sized&, uint64_t cost) { dropped += cost; });
    EXPECT_EQ(KeysOf(cache), (std::vector<int>{4, 2, 0}));
    EXPECT_EQ(dropped, 1u + 3u + 5u);
    EXPECT_EQ(cache.TotalCost(), 6u);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.TotalCost(), 0u);
    EXPECT_EQ(cache.Find(0), nullptr);
}

TEST(BoundedCache, StringKeysAreFoundByValue)
{
    BoundedCache<std::string, int> cache(2, kUnboundedCost);
    cache.Insert("one", 1);
    cache.Insert("two", 2);
    // Built at run time so that its characters lie apart from the literal's; only a comparison by
    // content can find the entry.
    const std::string asked = std::string("on") + "e";
    // This look-up also makes "one" more recent than "two", which is why "two" is the one cut when
    // "three" comes in.
    ASSERT_NE(cache.Find(asked), nullptr);
    EXPECT_EQ(*cache.Find(asked), 1);
    cache.Insert("three", 3);
    cache.Cut();
    EXPECT_EQ(cache.Find("two"), nullptr);
    EXPECT_NE(cache.Find("one"), nullptr);
}

// ---- Against a slow obvious model: a vector in recency order, scanned from the back to cut.

struct ModelEntry {
    int key;
    uint64_t cost;
    // The span in which the entry was last inserted or found; it is pinned while this equals the
    // model's current span.
    uint64_t span;
};

// The front of the vector is the most recently used entry. Insert does not look for an existing
// key, so the caller has to ask Has first to keep keys unique.
class Model {
public:
    Model(size_t maxCount, uint64_t maxCost) : maxCount_(maxCount), maxCost_(maxCost) {}

    bool Find(int key)
    {
        const auto found = Position(key);
        if (found == entries_.end())
            return false;
        // Copied before the erase, which makes `found` invalid.
        ModelEntry entry = *found;
        entry.span = span_;
        entries_.erase(found);
        entries_.insert(entries_.begin(), entry);
        return true;
    }
    void Insert(int key, uint64_t cost) { entries_.insert(entries_.begin(), {key, cost, span_}); }
    // Changes the cost in place, without counting as a use.
    void Resize(int key, uint64_t cost)
    {
        const auto found = Position(key);
        if (found != entries_.end())
            found->cost = cost;
    }
    void StartSpan() { ++span_; }
    void Cut(bool keepPinned)
    {
        // The loop may stop at the first pinned entry: entries are in order of use and spans only
        // grow, so if the last one is of the current span, all those before it are too. The total
        // is added up anew on each turn, so no running sum can go wrong.
        while (!entries_.empty() && (entries_.size() > maxCount_ || Total() > maxCost_) &&
               !(keepPinned && entries_.back().span == span_))
            entries_.pop_back();
    }
    uint64_t Total() const
    {
        uint64_t total = 0;
        for (const ModelEntry& entry : entries_)
            total += entry.cost;
        return total;
    }
    std::vector<int> Keys() const
    {
        std::vector<int> keys;
        for (const ModelEntry& entry : entries_)
            keys.push_back(entry.key);
        return keys;
    }
    bool Has(int key) { return Position(key) != entries_.end(); }

private:
    std::vector<ModelEntry>::iterator Position(int key)
    {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&](const ModelEntry& entry) { return entry.key == key; });
    }
    size_t maxCount_;
    uint64_t maxCost_;
    uint64_t span_ = 1;
    std::vector<ModelEntry> entries_;
};

// The long runs draw an operation by casting a number from 0 to 5, so a change in the number of
// values here needs the same change there.
enum class Op { Find, Insert, Resize, Span, CutPinned, Cut };
struct Step {
    Op op;
    int key = 0;
    uint64_t cost = 0;
};

// Runs `steps` on both and checks they agree after each.
void RunAgainstModel(size_t maxCount, uint64_t maxCost, const std::vector<Step>& steps)
{
    Cache cache(maxCount, maxCost);
    Model model(maxCount, maxCost);
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.op) {
        case Op::Find:
            ASSERT_EQ(cache.Find(step.key) != nullptr, model.Find(step.key));
            break;
        case Op::Insert:
            // The model takes each key once. `continue` goes on to the next step of the loop, past
            // the comparison, as nothing has changed.
            if (model.Has(step.key))
                continue;
            cache.Insert(step.key, Sized{step.cost});
            model.Insert(step.key, step.cost);
            break;
        case Op::Resize:
            // Find moves the entry to the front of the cache, so the model has to find it as well
            // before its cost is changed, or the orders would differ.
            if (Sized* value = cache.Find(step.key)) {
                ASSERT_TRUE(model.Find(step.key));
                value->bytes = step.cost;
                cache.RecountHeld(*value);
                model.Resize(step.key, step.cost);
            }
            break;
        case Op::Span:
            cache.StartSpan();
            model.StartSpan();
            break;
        case Op::CutPinned:
        case Op::Cut:
            cache.Cut(step.op == Op::CutPinned);
            model.Cut(step.op == Op::CutPinned);
            // A cut that keeps pinned entries may leave the cache over its bounds, so they are
            // checked only after a full cut.
            if (step.op == Op::Cut) {
                EXPECT_LE(cache.Count(), maxCount);
                EXPECT_LE(cache.TotalCost(), maxCost);
            }
            break;
        }
        // Compared after each step, so a difference shows at the step that caused it and not at
        // some later cut.
        ASSERT_EQ(KeysOf(cache), model.Keys());
        ASSERT_EQ(cache.TotalCost(), model.Total());
    }
}

TEST(BoundedCache, AgreesWithASlowModelOnATableOfSteps)
{
    // The first cut has 60 against 50 and drops key 1, so the look-up after it misses. Later key
    // 6, at 60, is over the bound by itself: the pinned cut drops the older 4 and 5 but keeps 6,
    // and the same cut one span later leaves nothing.
    const std::vector<Step> steps = {
        {Op::Insert, 1, 10}, {Op::Insert, 2, 20}, {Op::Insert, 3, 30}, {Op::Cut},
        {Op::Find, 1},       {Op::Insert, 4, 5},  {Op::Cut},           {Op::Span},
        {Op::Find, 2},       {Op::Find, 9},       {Op::Insert, 5, 40}, {Op::CutPinned},
        {Op::Resize, 5, 1},  {Op::Cut},           {Op::Span},          {Op::Insert, 6, 60},
        {Op::CutPinned},     {Op::Span},          {Op::CutPinned},     {Op::Insert, 7, 0},
        {Op::Find, 5},       {Op::Resize, 7, 3},  {Op::Cut},
    };
    RunAgainstModel(3, 50, steps);
}

TEST(BoundedCache, AgreesWithASlowModelOnLongRuns)
{
    struct Bounds {
        size_t maxCount;
        uint64_t maxCost;
    };
    // Keys run from 0 to 11 and costs from 0 to 49, so the runs are cut by count alone, by cost
    // alone and by both; under {1, 10} a single entry is often too dear to stay.
    const Bounds bounds[] = {{4, kUnboundedCost}, {kUnboundedCount, 100}, {6, 120}, {1, 10}};
    for (const Bounds& bound : bounds) {
        SCOPED_TRACE(std::to_string(bound.maxCount) + " / " + std::to_string(bound.maxCost));
        // A fixed start makes each run repeatable, and each pair of bounds gets the same steps.
        uint32_t state = 12345;
        const auto next = [&state](uint32_t below) {
            state = state * 1103515245u + 12345u;
            // Taken from the upper half of the state, because the low bits of such a generator
            // repeat after a short cycle.
            return (state >> 16) % below;
        };
        std::vector<Step> steps;
        for (int i = 0; i < 3000; ++i) {
            const Op op = static_cast<Op>(next(6));
            // Values in braces are evaluated from left to right, so the key is drawn before the
            // cost with every compiler.
            steps.push_back({op, static_cast<int>(next(12)), next(50)});
        }
        RunAgainstModel(bound.maxCount, bound.maxCost, steps);
    }
}

} // namespace
