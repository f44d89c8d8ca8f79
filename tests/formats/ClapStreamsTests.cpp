/*
 * Tests writeWholeStream and readWholeStream against Pipe, a fake host stream that can cap the
 * bytes moved per call, fail or stall past a byte count, or report more bytes than it moved. Each
 * test builds its Pipe, sets those knobs and checks that whole transfers succeed byte for byte and
 * that every broken case returns false.
 */
#include "ClapStreams.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kelvane::clap;

namespace
{
    // A host stream whose every call moves at most `most` bytes; after
    // `failAfter` bytes it reports an error, or `stallAfter` bytes it moves nothing.
    struct Pipe
    {
        std::vector<uint8_t> bytes;
        size_t position = 0;
        int64_t most = 1 << 20;
        // A value of -1 turns failAfter or stallAfter off; overclaim is added to every count
        // returned, so 1 makes each call report one byte more than it moved.
        int64_t failAfter = -1, stallAfter = -1, overclaim = 0;
        // Each stream carries this Pipe as its ctx, which the static callbacks cast back.
        clap_istream_t in { this, read };
        clap_ostream_t out { this, write };

        static int64_t read (const clap_istream_t* s, void* buffer, uint64_t size)
        {
            auto& p = *static_cast<Pipe*> (s->ctx);

            // The check uses the read position, so failAfter 0 fails the very first call.
            if (p.failAfter >= 0 && (int64_t) p.position >= p.failAfter)
                return -1;

            // The count is the smallest of the request, the cap and what remains: 100 bytes with
            // most 3 take 33 calls of 3 and a 34th of 1, and then a call returns 0.
            const auto n = (int64_t) std::min<uint64_t> ({ size, (uint64_t) p.most, p.bytes.size() - p.position });
            if (n > 0)
                std::memcpy (buffer, p.bytes.data() + p.position, (size_t) n);

            p.position += (size_t) n;
            return n + p.overclaim;
        }

        static int64_t write (const clap_ostream_t* s, const void* data, uint64_t size)
        {
            auto& p = *static_cast<Pipe*> (s->ctx);

            // A write tests the bytes already stored, since writing only appends.
            if (p.failAfter >= 0 && (int64_t) p.bytes.size() >= p.failAfter)
                return -1;

            // Returns 0 without storing, so the caller sees no progress.
            if (p.stallAfter >= 0 && (int64_t) p.bytes.size() >= p.stallAfter)
                return 0;

            const auto n = (int64_t) std::min<uint64_t> (size, (uint64_t) p.most);
            p.bytes.insert (p.bytes.end(), static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + n);
            return n + p.overclaim;
        }
    };

    std::vector<uint8_t> pattern (size_t n)
    {
        std::vector<uint8_t> bytes (n);

        for (size_t i = 0; i < n; ++i)
            bytes[i] = (uint8_t) (i * 31 + 7);

        return bytes;
    }
}

TEST (ClapStreams, EverythingMovesWhateverEachCallTakes)
{
    struct Case { size_t size; int64_t most; };
    // Among the edges: 0 bytes, 4096 in exactly one call, 4097 needing a second call of 1, and
    // 200000 in calls of 65536 (three full, then 3392).
    const Case cases[] = { { 0, 1 }, { 1, 1 }, { 100, 1 }, { 100, 3 }, { 4096, 4096 }, { 4097, 4096 }, { 200000, 65536 }, { 200000, 1 << 20 } };

    for (const auto& c : cases)
    {
        const auto data = pattern (c.size);

        Pipe written;
        written.most = c.most;
        ASSERT_TRUE (writeWholeStream (&written.out, data.data(), data.size())) << c.size << "/" << c.most;
        EXPECT_EQ (written.bytes, data);

        Pipe reading;
        reading.bytes = data;
        reading.most = c.most;
        juce::MemoryBlock block;
        // The limit, 1048576, is above the largest case of 200000, so it never applies here.
        ASSERT_TRUE (readWholeStream (&reading.in, block, 1u << 20)) << c.size << "/" << c.most;
        ASSERT_EQ (block.getSize(), data.size());
        // The empty case skips memcmp, since an empty vector's data() may be null.
        EXPECT_TRUE (data.empty() || std::memcmp (block.getData(), data.data(), data.size()) == 0);
    }
}

TEST (ClapStreams, ErrorsStallsAndBrokenCountsFail)
{
    const auto data = pattern (10000);

    // At the first call, the second, the middle and the last.
    for (int64_t failAfter : { (int64_t) 0, (int64_t) 1, (int64_t) 5000, (int64_t) 9900 })
    {
        Pipe out;
        out.most = 100;
        out.failAfter = failAfter;
        EXPECT_FALSE (writeWholeStream (&out.out, data.data(), data.size())) << failAfter;

        Pipe in;
        in.bytes = data;
        in.most = 100;
        in.failAfter = failAfter;
        juce::MemoryBlock block;
        EXPECT_FALSE (readWholeStream (&in.in, block, 1u << 20)) << failAfter;
    }

    // A write that moves nothing would loop for ever.
    Pipe stalled;
    // The first call stores 10 bytes and every call after returns 0.
    stalled.stallAfter = 10;
    stalled.most = 10;
    EXPECT_FALSE (writeWholeStream (&stalled.out, data.data(), data.size()));

    // A host claiming more than it was given.
    Pipe liar;
    // The uncapped first call moves all 10000 bytes but reports 10001.
    liar.overclaim = 1;
    EXPECT_FALSE (writeWholeStream (&liar.out, data.data(), data.size()));

    Pipe liarIn;
    liarIn.bytes = data;
    liarIn.overclaim = 1;
    juce::MemoryBlock block;
    EXPECT_FALSE (readWholeStream (&liarIn.in, block, 1u << 20));

    // No stream, no function, no data.
    clap_ostream_t noWrite { nullptr, nullptr };
    clap_istream_t noRead { nullptr, nullptr };
    EXPECT_FALSE (writeWholeStream (nullptr, data.data(), 1));
    EXPECT_FALSE (writeWholeStream (&noWrite, data.data(), 1));
    // The stream is usable here; only the null data makes this fail.
    EXPECT_FALSE (writeWholeStream (&stalled.out, nullptr, 1));
    EXPECT_FALSE (readWholeStream (nullptr, block, 10));
    EXPECT_FALSE (readWholeStream (&noRead, block, 10));
}

TEST (ClapStreams, ReadingStopsAtTheLimit)
{
    // The edges: the limit less one, the limit, one more.
    for (size_t size : { (size_t) 999, (size_t) 1000, (size_t) 1001 })
    {
        Pipe in;
        in.bytes = pattern (size);
        in.most = 7;
        juce::MemoryBlock block;
        // Reads of 7 bytes cross the limit: 1000 bytes end on a call of 6 after 142 of 7, and 1001
        // need exactly 143 calls of 7.
        EXPECT_EQ (readWholeStream (&in.in, block, 1000), size <= 1000) << size;
    }
}
