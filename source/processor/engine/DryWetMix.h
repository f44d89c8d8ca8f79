/*
 * Blends the processed stereo buffers in place back toward the dry copy, the mix amount following
 * a 10 ms linear ramp so that a change never steps.
 */
#pragma once

#include "LinearRamp.h"

namespace kelvane
{
// The dry/wet mix: wet = dry + m * (wet - dry), with m ramped.
class DryWetMix
{
public:
    void prepare (double sampleRate) noexcept { amount.prepare (sampleRate, 0.01f); }
    void setAmount (float target) noexcept    { amount.setTarget (target); }
    void jumpToTarget() noexcept              { amount.jumpToTarget(); }

    void process (float* left, float* right, const float* dryLeft, const float* dryRight, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float m = amount.tick();
            // An m of 0 gives dry and 1 gives wet; dry 0.2, wet 0.6 and m 0.25 give 0.3.
            left[i] = dryLeft[i] + m * (left[i] - dryLeft[i]);
            right[i] = dryRight[i] + m * (right[i] - dryRight[i]);
        }
    }

    const LinearRamp& amountRamp() const noexcept { return amount; }

private:
    LinearRamp amount;
};
}
