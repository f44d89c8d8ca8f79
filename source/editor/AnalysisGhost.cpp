#include "AnalysisGhost.h"

#include <algorithm>
#include <cmath>

namespace kelvane
{
float AnalysisGhost::target (float energy, float norm) noexcept
{
    const float ratio = energy / norm;

    // NaN (0 / 0, or a bad energy) is no signal; infinity is full scale.
    if (! (ratio > 0.0f))
        return 0.0f;

    return std::clamp (std::sqrt (ratio), 0.0f, 1.0f);
}

bool AnalysisGhost::step (State state, const Levels& energies, double now) noexcept
{
    // The audio thread publishes plain numbers; a broken one must not stick
    // in the decaying maximum for good.
    Levels e {};
    float loudest = 0.0f;

    for (size_t i = 0; i < e.size(); ++i)
    {
        const float energy = energies[i];
        e[i] = std::isfinite (energy) && energy > 0.0f ? energy : 0.0f;
        loudest = std::max (loudest, e[i]);
    }

    float decayed = state.decayingMax * maxDecay;
    if (! std::isfinite (decayed) || decayed < 0.0f)
        decayed = 0.0f;

    state.decayingMax = std::max (decayed, loudest);

    const bool signal = loudest > signalThreshold;
    const float norm = std::max (signalThreshold, state.decayingMax);

    for (size_t i = 0; i < e.size(); ++i)
    {
        const float m = signal ? target (e[i], norm) : 0.0f;

        float& ghost = state.ghost[i];
        float g = ghost + (m - ghost) * (m > ghost ? riseRate : fallRate);
        if (g < silentBelow)
            g = 0.0f;
        ghost = g;

        float& peak = state.peak[i];
        if (g >= peak)
        {
            peak = g;
            state.peakHoldUntil[i] = now + peakHoldMilliseconds;
        }
        else if (now >= state.peakHoldUntil[i])
        {
            peak += (g - peak) * peakFallRate;
            if (peak < silentBelow)
                peak = 0.0f;
        }
    }

    return signal;
}

bool AnalysisGhost::shouldShow (double stored, double shown) noexcept
{
    // Written as "not within 0.001", so a stored value that is no number is replaced.
    return ! (std::abs (shown - stored) < 0.001) || (shown == 0.0 && stored != 0.0);
}
}
