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
        for (auto& slot : slots)
            slot = FadeSlot { 0.01f, 1.0f, 0.0f, 0 };

        setFadeTime (44100.0, 10.0f);
    }

    // Re-times the fades; every slot is left finished.
    void setFadeTime (double sampleRate, float milliseconds) noexcept { kelvane::setFadeTime (slots, sampleRate, milliseconds); }

    // Restarts the two fades of the new direction; the same state again changes nothing.
    void setBypassed (bool bypassed) noexcept
    {
        if (bypassed == bypassApplied)
            return;

        bypassApplied = bypassed;
        fullyBypassed = false;

        auto restart = [] (FadeSlot& slot) { slot.value = slot.falling != 0 ? 1.0f : slot.floor; };
        restart (slots[bypassed ? wetFadeOut : wetFadeIn]);
        restart (slots[bypassed ? dryFadeIn : dryFadeOut]);
    }

    void process (float* left, float* right, float* dryLeft, float* dryRight, int numSamples) noexcept
    {
        float* wet[] = { left, right };
        float* dry[] = { dryLeft, dryRight };

        if (bypassApplied)
        {
            if (slots[wetFadeOut].value <= slots[wetFadeOut].floor && slots[dryFadeIn].value >= 1.0f)
            {
                std::copy (dryLeft, dryLeft + numSamples, left);
                std::copy (dryRight, dryRight + numSamples, right);
                fullyBypassed = true;
                return;
            }

            applyGainRamp (slots[wetFadeOut], wet, 2, numSamples);
            applyGainRamp (slots[dryFadeIn], dry, 2, numSamples);
        }
        else
        {
            if (slots[wetFadeIn].value >= 1.0f && slots[dryFadeOut].value <= slots[dryFadeOut].floor)
                return;

            applyGainRamp (slots[wetFadeIn], wet, 2, numSamples);
            applyGainRamp (slots[dryFadeOut], dry, 2, numSamples);
        }

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] += dryLeft[i];
            right[i] += dryRight[i];
        }
    }

    bool isBypassApplied() const noexcept { return bypassApplied; }
    bool isFullyBypassed() const noexcept { return fullyBypassed; }
    const FadeSlot& slot (int index) const noexcept { return slots[index]; }

private:
    FadeSlot slots[numFadeSlots];
    bool bypassApplied = false;
    bool fullyBypassed = false;
};
}
