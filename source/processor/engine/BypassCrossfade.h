#pragma once

#include "FadeSlot.h"

#include <algorithm>

namespace kelvane
{
// The effect switch: a crossfade between the processed signal and the dry
// copy. Once the fade into bypass has finished, the output is the dry copy
// exactly and the chain may skip its work.
class BypassCrossfade
{
public:
    BypassCrossfade() noexcept
    {
        for (auto& slot : fadeSlots)
            slot = FadeSlot { 0.01f, 1.0f, 0.0f, 0 };

        setFadeTime (44100.0, 10.0f);
    }

    // Re-times the fades; every slot is left finished.
    void setFadeTime (double sampleRate, float milliseconds) noexcept { kelvane::setFadeTime (fadeSlots, sampleRate, milliseconds); }

    // Restarts the two fades of the new direction; the same state again changes nothing.
    void setBypassed (bool bypassed) noexcept
    {
        if (bypassed == bypassApplied)
            return;

        bypassApplied = bypassed;
        fullyBypassed = false;

        auto restart = [] (FadeSlot& slot) { slot.value = slot.falling != 0 ? 1.0f : slot.floor; };
        restart (fadeSlots[bypassed ? wetFadeOut : wetFadeIn]);
        restart (fadeSlots[bypassed ? dryFadeIn : dryFadeOut]);
    }

    void process (float* left, float* right, float* dryLeft, float* dryRight, int numSamples) noexcept
    {
        float* wet[] = { left, right };
        float* dry[] = { dryLeft, dryRight };

        if (bypassApplied)
        {
            if (fadeSlots[wetFadeOut].value <= fadeSlots[wetFadeOut].floor && fadeSlots[dryFadeIn].value >= 1.0f)
            {
                std::copy (dryLeft, dryLeft + numSamples, left);
                std::copy (dryRight, dryRight + numSamples, right);
                fullyBypassed = true;
                return;
            }

            applyGainRamp (fadeSlots[wetFadeOut], wet, 2, numSamples);
            applyGainRamp (fadeSlots[dryFadeIn], dry, 2, numSamples);
        }
        else
        {
            if (fadeSlots[wetFadeIn].value >= 1.0f && fadeSlots[dryFadeOut].value <= fadeSlots[dryFadeOut].floor)
                return;

            applyGainRamp (fadeSlots[wetFadeIn], wet, 2, numSamples);
            applyGainRamp (fadeSlots[dryFadeOut], dry, 2, numSamples);
        }

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] += dryLeft[i];
            right[i] += dryRight[i];
        }
    }

    bool isBypassApplied() const noexcept { return bypassApplied; }
    bool isFullyBypassed() const noexcept { return fullyBypassed; }
    const FadeSlot& slot (int index) const noexcept { return fadeSlots[index]; }

private:
    FadeSlot fadeSlots[numFadeSlots];
    bool bypassApplied = false;
    bool fullyBypassed = false;
};
}
