// The one shape of every cache the text engine keeps: entries under keys, each with a cost, in
// least-recently-used order, cut from the oldest end to a count and a cost bound. Entries looked
// up in the current span are pinned: a cut may be told to stop at them, as they are in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace TavrinBased {

// No bound on the count, or on the cost.
inline constexpr size_t kUnboundedCount = std::numeric_limits<size_t>::max();
inline constexpr uint64_t kUnboundedCost = std::numeric_limits<uint64_t>::max();

// A cost function that counts nothing: the cache is bounded by its count alone.
struct NoCost {
    template <typename Key, typename Value>
    uint64_t operator()(const Key&, const Value&) const
    {
        return 0;
    }
};

// `Cost` is called as cost(key, value) and gives the entry's cost (bytes, say); it is asked again
// when Recount says the entry changed. With `kFindsByAddress` the cache also finds an entry from
// the address of the value it holds (Held), at one more index node an entry.
//
// A hit (Find) moves its entry with std::list::splice and allocates nothing. Values never move
// while they are kept: a pointer to one stays valid until its entry is cut or erased.
template <typename Key, typename Value, typename Cost = NoCost, typename Hash = std::hash<Key>,
          bool kFindsByAddress = false>
class BoundedCache {
public:
    BoundedCache(size_t maxCount, uint64_t maxCost, Cost cost = Cost{})
        : maxCount_(maxCount), maxCost_(maxCost), cost_(std::move(cost))
    {
    }
    BoundedCache(const BoundedCache&) = delete;
    BoundedCache& operator=(const BoundedCache&) = delete;

    size_t Count() const { return entries_.size(); }
    // The sum of the entries' costs.
    uint64_t TotalCost() const { return totalCost_; }
    // The bucket count of the key index, for callers that count its bytes.
    size_t IndexBuckets() const { return index_.bucket_count(); }

    // The value under `key`, made the most recently used and pinned in the current span; null
    // when there is none. Owned by the cache.
    Value* Find(const Key& key)
    {
        const auto found = index_.find(IndexKey(key));
        if (found == index_.end())
            return nullptr;
        entries_.splice(entries_.begin(), entries_, found->second);
        found->second->span = span_;
        return &found->second->value;
    }

    // Keeps `value` under `key` (which the cache must not hold) as the most recently used,
    // pinned in the current span. Nothing is cut: call Cut for that. Owned by the cache.
    Value& Insert(Key key, Value value)
    {
        entries_.push_front(Entry{std::move(key), std::move(value), 0, span_});
        Entry& entry = entries_.front();
        entry.cost = cost_(entry.key, entry.value);
        totalCost_ += entry.cost;
        index_.emplace(IndexKey(entry.key), entries_.begin());
        if constexpr (kFindsByAddress)
            byAddress_.emplace(&entry.value, entries_.begin());
        return entry.value;
    }

    // The cache's own entry whose value is at `value`, for changing it; null when `value` is
    // not one the cache holds.
    Value* Held(const Value* value) requires kFindsByAddress
    {
        const auto found = byAddress_.find(value);
        return found == byAddress_.end() ? nullptr : &found->second->value;
    }

    // Asks the cost of the entry holding `value` (one of the cache's) again, after it changed.
    void RecountHeld(const Value& value) requires kFindsByAddress
    {
        const auto found = byAddress_.find(&value);
        if (found != byAddress_.end())
            Recount(found->second);
    }

    // Asks the cost of the entry under `key` again, after it changed.
    void Recount(const Key& key)
    {
        const auto found = index_.find(IndexKey(key));
        if (found != index_.end())
            Recount(found->second);
    }

    // Starts a new span: the entries looked up or inserted from here on are the pinned ones.
    void StartSpan() { ++span_; }

    // Lets the least recently used entries go while more than the count bound are kept or
    // their cost passes the cost bound. With `keepPinned` the cut stops at the first entry of
    // the current span (every entry after it is of the span too, as look-ups move entries to
    // the front). Calls dropped(key, value, cost) for each entry before it goes; returns how
    // many went.
    template <typename Dropped>
    size_t Cut(bool keepPinned, Dropped dropped)
    {
        return CutTo(maxCount_, maxCost_, keepPinned, dropped);
    }
    size_t Cut(bool keepPinned = false)
    {
        return Cut(keepPinned, [](const Key&, const Value&, uint64_t) {});
    }

    // As Cut, to the bounds given instead of the cache's own.
    template <typename Dropped>
    size_t CutTo(size_t maxCount, uint64_t maxCost, bool keepPinned, Dropped dropped)
    {
        size_t cut = 0;
        while (!entries_.empty() && (entries_.size() > maxCount || totalCost_ > maxCost) &&
               !(keepPinned && entries_.back().span == span_)) {
            Erase(std::prev(entries_.end()), dropped);
            ++cut;
        }
        return cut;
    }

    // Lets every entry for which keep(key, value) is false go, calling dropped as Cut does.
    template <typename Keep, typename Dropped>
    void KeepOnly(Keep keep, Dropped dropped)
    {
        for (auto entry = entries_.begin(); entry != entries_.end();) {
            const auto next = std::next(entry);
            if (!keep(entry->key, entry->value))
                Erase(entry, dropped);
            entry = next;
        }
    }

    // Lets every entry go.
    void Clear()
    {
        byAddress_.clear();
        index_.clear();
        entries_.clear();
        totalCost_ = 0;
    }

    // Calls visit(key, value) for each entry, the most recently used first.
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (const Entry& entry : entries_)
            visit(entry.key, entry.value);
    }

private:
    struct Entry {
        Key key;
        Value value;
        uint64_t cost = 0;
        uint64_t span = 0; // the span it was last looked up in
    };
    using Entries = std::list<Entry>;
    // A key that is plain bytes is copied into the index, where a look-up compares it without
    // reaching into the list; any other key (a string) the index points at in its entry, so it
    // is kept once.
    static constexpr bool kKeyInIndex = std::is_trivially_copyable_v<Key>;
    using IndexedKey = std::conditional_t<kKeyInIndex, Key, const Key*>;
    // The key as the index holds it: a plain key by reference (a copy would be read back
    // before its stores are done), any other by its address.
    static decltype(auto) IndexKey(const Key& key)
    {
        if constexpr (kKeyInIndex)
            return (key);
        else
            return &key;
    }
    struct KeyHash {
        size_t operator()(const IndexedKey& key) const
        {
            if constexpr (kKeyInIndex)
                return Hash{}(key);
            else
                return Hash{}(*key);
        }
    };
    struct KeyEqual {
        bool operator()(const IndexedKey& a, const IndexedKey& b) const
        {
            if constexpr (kKeyInIndex)
                return a == b;
            else
                return *a == *b;
        }
    };
    struct NoIndex {
        template <typename... Args>
        void emplace(Args&&...)
        {
        }
        void erase(const Value*) {}
        void clear() {}
    };
    using AddressIndex =
        std::conditional_t<kFindsByAddress,
                           std::unordered_map<const Value*, typename Entries::iterator>, NoIndex>;

    void Recount(typename Entries::iterator entry)
    {
        totalCost_ -= entry->cost;
        entry->cost = cost_(entry->key, entry->value);
        totalCost_ += entry->cost;
    }

    template <typename Dropped>
    void Erase(typename Entries::iterator entry, Dropped& dropped)
    {
        dropped(entry->key, entry->value, entry->cost);
        totalCost_ -= entry->cost;
        byAddress_.erase(&entry->value);
        index_.erase(IndexKey(entry->key));
        entries_.erase(entry);
    }

    size_t maxCount_;
    uint64_t maxCost_;
    Cost cost_;
    uint64_t span_ = 1;
    uint64_t totalCost_ = 0;
    Entries entries_; // most recently used first
    std::unordered_map<IndexedKey, typename Entries::iterator, KeyHash, KeyEqual> index_;
    AddressIndex byAddress_;
};

} // namespace TavrinBased
