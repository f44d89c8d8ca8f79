#pragma once

#include <cstdint>

namespace kelvane
{
// One gain of the bypass crossfade: it either falls to its floor or rises to 1.
struct FadeSlot
{
    float step = 0.01f;
    float value = 1.0f;
    float floor = 0.0f;
    int32_t falling = 0;

    bool hasFinished() const noexcept { return falling != 0 ? value <= floor : value >= 1.0f; }
};

// The four slots of a processor's bypass crossfade, in this order.
enum FadeSlotIndex
{
    wetFadeIn = 0,
    dryFadeIn = 1,
    wetFadeOut = 2,
    dryFadeOut = 3,
    numFadeSlots = 4
};

// Re-times all four slots and leaves each one finished.
inline void setFadeTime (FadeSlot (&slots)[numFadeSlots], double sampleRate, float milliseconds) noexcept
{
    const float step = (float) (1.0 / (((double) milliseconds / 1000.0) * sampleRate));

    for (int i = 0; i < numFadeSlots; ++i)
    {
        auto& slot = slots[i];
        slot.step = step;
        slot.falling = (i == wetFadeOut || i == dryFadeOut) ? 1 : 0;
        slot.value = slot.falling != 0 ? slot.floor : 1.0f;
    }
}

// Applies one slot's gain to every channel, advancing once per sample frame.
inline void applyGainRamp (FadeSlot& slot, float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        if (slot.falling != 0)
        {
            if (slot.floor > slot.value)
                slot.value = slot.floor;

            for (int c = 0; c < numChannels; ++c)
                channels[c][i] *= slot.value;

            slot.value -= slot.step;
        }
        else
        {
            if (slot.value < 1.0f)
                for (int c = 0; c < numChannels; ++c)
                    channels[c][i] *= slot.value;

            slot.value += slot.step;
        }
    }
}
}
