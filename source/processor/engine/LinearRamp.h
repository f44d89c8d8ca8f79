#pragma once

#include <cmath>
#include <cstdint>

namespace kelvane
{
// A linear parameter ramp. Plain data so the engine can keep arrays of them
// and the audio thread never allocates.
struct LinearRamp
{
    double sampleRate = 44100.0;
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int32_t remaining = -1;
    int32_t length = 0;

    void setTarget (float newTarget) noexcept
    {
        if (newTarget == target)
            return;

        target = newTarget;
        remaining = length;

        if (length > 0)
            step = (newTarget - current) / (float) length;
        else
            current = newTarget;
    }

    float tick() noexcept
    {
        if (remaining <= 0)
            return target;

        --remaining;
        current = remaining > 0 ? current + step : target;
        return current;
    }

    // The time is a single-precision constant on purpose: 10 ms at 44.1 kHz
    // gives 440 samples, 20 ms gives 881.
    void prepare (double rate, float timeSeconds) noexcept
    {
        sampleRate = rate;
        length = (int32_t) std::floor (rate * (double) timeSeconds);
        jumpToTarget();
    }

    void jumpToTarget() noexcept
    {
        remaining = -1;
        current = target;
    }

    bool isRamping() const noexcept { return remaining > 0; }

    void applyToStereo (float* left, float* right, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float gain = tick();
            left[i] *= gain;
            right[i] *= gain;
        }
    }
};
}
