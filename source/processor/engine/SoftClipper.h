/*
 * Saturates the stereo output in place with the engine's tanh, a 10 ms linear ramp of the amount
 * moving between untouched and saturated samples.
 */
#pragma once

#include "FastMath.h"
#include "LinearRamp.h"


namespace kelvane
{
// tanh saturation of the output, switched with a ramp; off and settled, it
// leaves the samples alone.
class SoftClipper
{
public:
    void prepare (double sampleRate) noexcept { amount.prepare (sampleRate, 0.01f); }
    void setAmount (float target) noexcept    { amount.setTarget (target); }
    void jumpToTarget() noexcept              { amount.jumpToTarget(); }

    void process (float* left, float* right, int numSamples) noexcept
    {
        // Mid-ramp, each sample blends toward its tanh by the ramp value. Once settled above zero,
        // the whole buffer takes tanh four samples at a time; settled at zero, it is left alone.
        if (amount.isRamping())
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float s = amount.tick();
                left[i] = left[i] + s * (fastmath::tanh (left[i]) - left[i]);
                right[i] = right[i] + s * (fastmath::tanh (right[i]) - right[i]);
            }
        }
        else if (amount.current > 0.0f)
        {
            fastmath::tanhInPlace (left, numSamples);
            fastmath::tanhInPlace (right, numSamples);
        }
    }

    const LinearRamp& amountRamp() const noexcept { return amount; }

private:
    LinearRamp amount;
};
}
