// The byte queue: the order and counts of pushes and pops (locked and unlocked), agreement with
// a plain model over random operations, refused allocations, and 100 MB through eight
// producers and eight consumers at once.

#include "error_codes.h"
#include "sysutils/data_buffer.h"
#include "zelkor_exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Huge requests must come back as a failed malloc, not end the sanitized test.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}

using namespace ZelkorBased;

namespace {

// One step of a script run on a queue. Pop steps pop `count` bytes and expect `bytes` back;
// every step expects `sizeAfter` unread bytes afterwards.
struct Step {
    enum Op { Push, PushNull, PushFront, Pop, PopDiscard, Clear } op;
    std::string bytes;
    unsigned long count;
    unsigned long sizeAfter;
};

void RunScript(CDataBuffer2& queue, const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        switch (step.op) {
        case Step::Push:
            queue.Push(step.bytes.data(), step.count);
            break;
        case Step::PushNull:
            queue.Push(nullptr, step.count);
            queue.PushFront(nullptr, step.count);
            break;
        case Step::PushFront:
            queue.PushFront(step.bytes.data(), step.count);
            break;
        case Step::Pop: {
            std::string out(step.count, '\0');
            const unsigned long got = queue.Pop(out.data(), step.count);
            out.resize(got);
            EXPECT_EQ(out, step.bytes);
            break;
        }
        case Step::PopDiscard:
            EXPECT_EQ(queue.Pop(nullptr, step.count), step.bytes.size());
            break;
        case Step::Clear:
            queue.Clear();
            break;
        }
        EXPECT_EQ(queue.GetDataSize(), step.sizeAfter);
    }
}

TEST(CDataBuffer2, PushesAndPopsInOrderAcrossChunks)
{
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"pops cut across chunk boundaries",
         {{Step::Push, "abc", 3, 3},
          {Step::Push, "de", 2, 5},
          {Step::Pop, "ab", 2, 3},
          {Step::Pop, "cde", 10, 0},
          {Step::Pop, "", 5, 0}}},
        {"a null destination discards",
         {{Step::Push, "abc", 3, 3}, {Step::PopDiscard, "ab", 2, 1}, {Step::Pop, "c", 3, 0}}},
        {"a front push goes ahead of a partly read chunk",
         {{Step::Push, "abc", 3, 3},
          {Step::Pop, "a", 1, 2},
          {Step::PushFront, "xy", 2, 4},
          {Step::Pop, "xyb", 3, 1},
          {Step::Pop, "c", 1, 0}}},
        {"zero sizes and null data are ignored",
         {{Step::Push, "abc", 0, 0},
          {Step::PushFront, "abc", 0, 0},
          {Step::PushNull, "", 3, 0},
          {Step::Push, "abc", 3, 3},
          {Step::Pop, "", 0, 3}}},
        {"a pop ending exactly at a chunk's end takes the whole chunk",
         {{Step::Push, "abc", 3, 3},
          {Step::Push, "de", 2, 5},
          {Step::Pop, "abc", 3, 2},
          {Step::PushFront, "z", 1, 3},
          {Step::Pop, "zd", 2, 1},
          {Step::Pop, "e", 1, 0}}},
        {"clear empties and the queue works on",
         {{Step::Push, "abc", 3, 3},
          {Step::Push, "de", 2, 5},
          {Step::Pop, "a", 1, 4},
          {Step::Clear, "", 0, 0},
          {Step::Pop, "", 4, 0},
          {Step::Push, "fg", 2, 2},
          {Step::Pop, "fg", 2, 0}}},
        {"bytes are copied whole, NULs included",
         {{Step::Push, std::string("a\0b", 3), 3, 3}, {Step::Pop, std::string("a\0b", 3), 3, 0}}},
    };
    for (bool locked : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (locked ? ", locked" : ", unlocked"));
            CDataBuffer2 queue(locked);
            RunScript(queue, c.steps);
        }
    }
}

TEST(CDataBuffer2, PushKeepsACopyOfTheCallersBytes)
{
    CDataBuffer2 queue(false);
    char bytes[] = "abc";
    queue.Push(bytes, 3);
    bytes[0] = 'X';
    char out[3] = {};
    ASSERT_EQ(queue.Pop(out, 3), 3u);
    EXPECT_EQ(std::string(out, 3), "abc");
}

TEST(CDataBuffer2, AgreesWithAPlainModelOverRandomOperations)
{
    std::mt19937 random(20261223);
    CDataBuffer2 queue(true);
    std::deque<unsigned char> model;
    unsigned char next = 0;
    for (int i = 0; i < 20000; ++i) {
        const auto op = random() % 10;
        const unsigned long size = random() % 300;
        std::vector<unsigned char> block(size);
        for (auto& byte : block)
            byte = next++;
        if (op < 4) {
            queue.Push(block.data(), size);
            model.insert(model.end(), block.begin(), block.end());
        } else if (op < 5) {
            queue.PushFront(block.data(), size);
            model.insert(model.begin(), block.begin(), block.end());
        } else if (op < 9) {
            std::vector<unsigned char> out(size + 1);
            const unsigned long got = queue.Pop(op == 8 ? nullptr : out.data(), size);
            const unsigned long expected = std::min<unsigned long>(size, model.size());
            ASSERT_EQ(got, expected) << "operation " << i;
            if (op != 8) {
                ASSERT_TRUE(
                    std::equal(out.begin(), out.begin() + static_cast<long>(got), model.begin()))
                    << "operation " << i;
            }
            model.erase(model.begin(), model.begin() + static_cast<long>(got));
        } else if (random() % 20 == 0) {
            queue.Clear();
            model.clear();
        }
        ASSERT_EQ(queue.GetDataSize(), model.size()) << "operation " << i;
    }
}

TEST(CDataBuffer2, RefusesABlockItCannotHoldAndStaysUnchanged)
{
    CDataBuffer2 queue(true);
    queue.Push("abc", 3);
    const char byte = 'x';
    for (bool atFront : {false, true}) {
        SCOPED_TRACE(atFront ? "PushFront" : "Push");
        try {
            // The size alone is asked of malloc, which refuses it before anything is read.
            if (atFront)
                queue.PushFront(&byte, ULONG_MAX);
            else
                queue.Push(&byte, ULONG_MAX);
            ADD_FAILURE() << "no exception";
        } catch (CBaseException& e) {
            EXPECT_EQ(e.GetCode(), ErrorCode::NoMemory);
            EXPECT_STREQ(e.GetMsg(), "No enough memory");
        }
        EXPECT_EQ(queue.GetDataSize(), 3u);
    }
    char out[3] = {};
    EXPECT_EQ(queue.Pop(out, 3), 3u); // and the lock was released on the way out
    EXPECT_EQ(std::string(out, 3), "abc");
}

// ---- Many producers and consumers at once ----------------------------------------------------

// Each producer's stream is a run of 16-byte records: its number, a 7-byte sequence number, and
// 8 check bytes derived from both. Blocks pushed and pops taken are random multiples of 16
// bytes, so every pop holds whole records although pushes and pops never line up.
constexpr size_t kRecord = 16;

uint64_t CheckBytes(unsigned producer, uint64_t sequence)
{
    uint64_t x = (sequence << 8 | producer) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    return x * 0xBF58476D1CE4E5B9ull;
}

void WriteRecord(unsigned char* at, unsigned producer, uint64_t sequence)
{
    const uint64_t head = sequence << 8 | producer;
    const uint64_t check = CheckBytes(producer, sequence);
    std::memcpy(at, &head, 8);
    std::memcpy(at + 8, &check, 8);
}

TEST(CDataBuffer2, EightProducersAndEightConsumersMove100MegabytesIntact)
{
    constexpr unsigned kProducers = 8;
    constexpr unsigned kConsumers = 8;
    constexpr uint64_t kTotalBytes = 100ull << 20;
    constexpr uint64_t kRecordsPerProducer = kTotalBytes / kRecord / kProducers;

    CDataBuffer2 queue(true);
    std::atomic<uint64_t> popped{0};
    std::atomic<uint64_t> badRecords{0};
    // What each consumer saw, per producer: the sequence numbers in the order popped.
    std::vector<std::vector<std::vector<uint32_t>>> seen(
        kConsumers, std::vector<std::vector<uint32_t>>(kProducers));

    std::vector<std::thread> threads;
    for (unsigned p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            std::mt19937 random(p);
            std::vector<unsigned char> block;
            uint64_t sequence = 0;
            while (sequence < kRecordsPerProducer) {
                const uint64_t records =
                    std::min<uint64_t>(1 + random() % 512, kRecordsPerProducer - sequence);
                block.resize(records * kRecord);
                for (uint64_t r = 0; r < records; ++r)
                    WriteRecord(block.data() + r * kRecord, p, sequence++);
                queue.Push(block.data(), block.size());
            }
        });
    for (unsigned c = 0; c < kConsumers; ++c)
        threads.emplace_back([&, c] {
            std::mt19937 random(100 + c);
            std::vector<unsigned char> buffer(1024 * kRecord);
            while (popped.load() < kTotalBytes) {
                const unsigned long want = (1 + random() % 1024) * kRecord;
                const unsigned long got = queue.Pop(buffer.data(), want);
                if (got == 0) {
                    std::this_thread::yield();
                    continue;
                }
                popped += got;
                if (got % kRecord != 0) {
                    ++badRecords;
                    continue;
                }
                for (unsigned long at = 0; at < got; at += kRecord) {
                    uint64_t head = 0, check = 0;
                    std::memcpy(&head, buffer.data() + at, 8);
                    std::memcpy(&check, buffer.data() + at + 8, 8);
                    const auto producer = static_cast<unsigned>(head & 0xFF);
                    const uint64_t sequence = head >> 8;
                    if (producer >= kProducers || sequence >= kRecordsPerProducer ||
                        check != CheckBytes(producer, sequence)) {
                        ++badRecords;
                        continue;
                    }
                    seen[c][producer].push_back(static_cast<uint32_t>(sequence));
                }
            }
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(popped.load(), kTotalBytes);
    EXPECT_EQ(badRecords.load(), 0u);
    EXPECT_EQ(queue.GetDataSize(), 0u);
    // Every record exactly once, and each consumer saw each producer's records in order.
    for (unsigned p = 0; p < kProducers; ++p) {
        SCOPED_TRACE(testing::Message() << "producer " << p);
        std::vector<bool> got(kRecordsPerProducer, false);
        uint64_t duplicates = 0, outOfOrder = 0, count = 0;
        for (unsigned c = 0; c < kConsumers; ++c) {
            const auto& sequences = seen[c][p];
            for (size_t i = 0; i < sequences.size(); ++i) {
                if (i > 0 && sequences[i] <= sequences[i - 1])
                    ++outOfOrder;
                if (got[sequences[i]])
                    ++duplicates;
                got[sequences[i]] = true;
                ++count;
            }
        }
        EXPECT_EQ(count, kRecordsPerProducer);
        EXPECT_EQ(duplicates, 0u);
        EXPECT_EQ(outOfOrder, 0u);
    }
}

} // namespace
