#pragma once

#include "LinearRamp.h"

#include <cstdint>

namespace kelvane
{
// The downsampler: holds a sample for 4 host-rate samples whatever the
// oversampling, faded in and out by its own ramp.
class SampleAndHold
{
public:
    void prepare (double sampleRate, int oversamplingFactor) noexcept
    {
        periodMask = 4 * (oversamplingFactor > 0 ? oversamplingFactor : 1) - 1;
        amount.prepare (sampleRate, 0.01f);
        reset();
    }

    void reset() noexcept
    {
        counter = 0;
        held[0] = held[1] = 0.0f;
        active = false;
    }

    void setAmount (float target) noexcept { amount.setTarget (target); }
    void jumpToTarget() noexcept           { amount.jumpToTarget(); }

    void process (float* left, float* right, int numSamples) noexcept
    {
        if (! (amount.target > 0.0f || amount.isRamping()))
        {
            active = false;
            counter = 0;
            return;
        }

        // A period starts afresh when the stage comes back on.
        if (! active)
            counter = 0;

        active = true;

        for (int i = 0; i < numSamples; ++i)
        {
            if (counter == 0)
            {
                held[0] = left[i];
                held[1] = right[i];
            }

            const float d = amount.tick();
            left[i] = left[i] + d * (held[0] - left[i]);
            right[i] = right[i] + d * (held[1] - right[i]);
            counter = (counter + 1) & periodMask;
        }
    }

    // After a non-finite sample went through.
    void forgetHeldSamples() noexcept { held[0] = held[1] = 0.0f; }

    const LinearRamp& amountRamp() const noexcept { return amount; }

private:
    LinearRamp amount;
    float held[2] {};
    int32_t counter = 0, periodMask = 3;
    bool active = false;
};
}
