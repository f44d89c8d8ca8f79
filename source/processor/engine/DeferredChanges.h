#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kelvane
{
// Changes that wait for a given sample of the coming processing: what a MIDI
// event does to the band levels lands at the event's sample without the block
// being cut there. Times count samples from the start of the processing that
// follows the moment the queue was last empty, and never go down. Fixed size:
// the audio thread fills and drains it without allocating.
class DeferredChanges
{
public:
    enum class Kind : uint8_t { bandLevel, riseFallTimes, levelCompensation };

    struct Change
    {
        int64_t time;
        Kind kind;
        int band;
        float first, second;
    };

    static constexpr int capacity = 1024;
    static constexpr int64_t never = std::numeric_limits<int64_t>::max();

    // False when full: the caller applies the change at once instead.
    bool push (const Change& change) noexcept
    {
        if (count == capacity)
            return false;

        changes[count++] = change;
        return true;
    }

    int space() const noexcept                   { return capacity - count; }
    bool isEmpty() const noexcept                { return next == count; }
    int64_t nextTime() const noexcept            { return next < count ? changes[next].time : never; }
    const Change& front() const noexcept         { return changes[next]; }

    // Empty again, the whole queue is free.
    void pop() noexcept
    {
        if (++next == count)
            next = count = 0;
    }

    // The waiting times counted again from `now`, at a rate `ratio` times
    // the old one: the engine changed its rate with changes still waiting.
    void rebase (int64_t now, double ratio) noexcept
    {
        for (int i = next; i < count; ++i)
            changes[i].time = std::llround (std::clamp ((double) (changes[i].time - now) * ratio, 0.0, 1.0e18));
    }

private:
    Change changes[capacity];
    int next = 0, count = 0;
};
}
