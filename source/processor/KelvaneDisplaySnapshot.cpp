/*
 * Turns what the engine and the audio thread publish into the values the editor draws, swapping
 * not-a-number for a fallback and clamping to each value's range. Most reads go straight to the
 * engine's display accessors; the retuned frequencies alone live in this class's own atomics,
 * which the audio thread fills through publishRetunedFrequency.
 */
#include "KelvaneDisplaySnapshot.h"

#include "engine/BandFilterEngine.h"

namespace kelvane
{
// Band indices here go straight to the engine's per-band accessors, so both counts must match.
static_assert (KelvaneDisplaySnapshot::numBands == BandFilterEngine::numBands);

namespace
{
    // Below this the Trip's depth does not move the bars.
    constexpr float tripDepthThreshold = 0.0001f;

    inline float numberOr (float value, float fallback) noexcept
    {
        // Only NaN is replaced; infinities pass through to whatever clamp follows.
        return std::isnan (value) ? fallback : value;
    }

    inline float clampUnit (float value) noexcept
    {
        return juce::jlimit (0.0f, 1.0f, numberOr (value, 0.0f));
    }
}

float KelvaneDisplaySnapshot::shownBandLevel (int band, float bandValue, bool midiMode, float depth) const noexcept
{
    // In MIDI Mode the bars show what the played notes give the bands.
    float level = midiMode ? bandValueOfLevel (engine.displayLevels (band)) : clampUnit (bandValue);

    if (depth > tripDepthThreshold)
    {
        // Infinities can meet a zero here: such a product leaves the level as it is.
        const float lfo = numberOr (engine.displayLfo (band), 1.0f);
        // The depth blends between no movement and the full LFO factor: with lfo 0.5, depth 0.5
        // and level 0.8 the factor is (0.5 - 1) * 0.5 + 1 = 0.75, giving 0.6; at depth 1 the level
        // is simply lfo * level.
        level = clampUnit (numberOr (((lfo - 1.0f) * depth + 1.0f) * level, level));
    }

    return level;
}

float KelvaneDisplaySnapshot::tripDepth() const noexcept
{
    return numberOr (engine.displayTripDepth(), 0.0f);
}

float KelvaneDisplaySnapshot::tripPan() const noexcept
{
    return juce::jlimit (-1.0f, 1.0f, numberOr (engine.displayTripPan(), 0.0f));
}

float KelvaneDisplaySnapshot::analysis (int band) const noexcept
{
    return engine.displayAnalysis (band);
}

float KelvaneDisplaySnapshot::retunedFrequency (int band) const noexcept
{
    // An out-of-range band reads as 0, the same as no retune, and never indexes the array.
    if (band < 0 || band >= numBands)
        return 0.0f;

    const float frequency = retunedFrequencyValues[(size_t) band].load (std::memory_order_relaxed);
    return std::isfinite (frequency) ? frequency : 0.0f;
}

std::array<float, KelvaneDisplaySnapshot::numBands> KelvaneDisplaySnapshot::retunedFrequencies() const noexcept
{
    std::array<float, numBands> frequencies {};

    for (int band = 0; band < numBands; ++band)
        frequencies[(size_t) band] = retunedFrequency (band);

    return frequencies;
}

KelvaneDisplaySnapshot::PhaseOrder KelvaneDisplaySnapshot::phaseOrder() const noexcept
{
    PhaseOrder order {};

    for (int band = 0; band < numBands; ++band)
        order[(size_t) band] = engine.phaseOrder (band);

    return order;
}

float KelvaneDisplaySnapshot::midiGridFrequency (int band) noexcept
{
    return bandIndexToFrequency (band);
}

float KelvaneDisplaySnapshot::shiftedGridFrequency (int band, int shift) noexcept
{
    return shiftedBandFrequency (band, shift);
}
}
