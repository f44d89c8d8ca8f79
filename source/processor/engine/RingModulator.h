#pragma once

#include "LinearRamp.h"

#include <cmath>

namespace kelvane
{
// Ring modulation of the band engine's output by its carrier, through a 5 Hz
// one-pole DC blocker, faded in and out by its own ramp. The engine only makes
// carriers while this stage runs (on, or still fading).
class RingModulator
{
public:
    void prepare (double sampleRate) noexcept
    {
        coefficient = (float) std::exp (-fiveHertzTimesTwoPi / (sampleRate > 1.0 ? sampleRate : 1.0));
        amount.prepare (sampleRate, 0.01f);
        reset();
    }

    void reset() noexcept
    {
        clearDcBlocker();
        active = false;
    }

    void setAmount (float target) noexcept { amount.setTarget (target); }
    void jumpToTarget() noexcept           { amount.jumpToTarget(); }

    // Whether this chunk runs; a stage that starts again starts from a clean DC blocker.
    bool beginChunk() noexcept
    {
        const bool running = amount.target > 0.0f || amount.isRamping();

        if (running && ! active)
            clearDcBlocker();

        active = running;
        return running;
    }

    void process (float* left, float* right, const float* carrierLeft, const float* carrierRight, int numSamples) noexcept
    {
        float* channels[] = { left, right };
        const float* carriers[] = { carrierLeft, carrierRight };

        for (int i = 0; i < numSamples; ++i)
        {
            const float r = amount.tick();

            for (int c = 0; c < 2; ++c)
            {
                float& x = channels[c][i];
                const float m = x * carriers[c][i];
                const float y = m - previousInput[c] + coefficient * previousOutput[c];
                previousInput[c] = m;
                previousOutput[c] = y;
                x = x + r * (y - x);
            }
        }
    }

    void clearDcBlocker() noexcept
    {
        previousInput[0] = previousInput[1] = 0.0f;
        previousOutput[0] = previousOutput[1] = 0.0f;
    }

    float dcCoefficient() const noexcept { return coefficient; }
    const LinearRamp& amountRamp() const noexcept { return amount; }

private:
    static constexpr double fiveHertzTimesTwoPi = 31.41592653589793;

    LinearRamp amount;
    float previousInput[2] {}, previousOutput[2] {};
    float coefficient = 0.999f;
    bool active = false;
};
}
