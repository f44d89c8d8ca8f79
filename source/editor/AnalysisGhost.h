#pragma once

#include <array>
#include <cstddef>

namespace kelvane
{
    // The "ghost" of the analysed spectrum over the band bars: each poll eases
    // a per-band level towards the square root of the band's energy, relative
    // to a slowly falling loudest band, and keeps a peak mark that holds, then
    // sinks. Free of components so it can be checked on its own.
    struct AnalysisGhost
    {
        static constexpr int numBands = 48;

        using Levels = std::array<float, (std::size_t) numBands>;
        using Times = std::array<double, (std::size_t) numBands>;

        static constexpr float maxDecay = 0.985f;       // per poll
        static constexpr float signalThreshold = 0.000001f;
        static constexpr float riseRate = 0.28f;        // of the distance, per poll
        static constexpr float fallRate = 0.1f;
        static constexpr float peakFallRate = 0.04f;
        static constexpr float silentBelow = 0.0001f;
        static constexpr double peakHoldMilliseconds = 1500.0;

        // The window keeps these as members of its own; the step works on references.
        struct State
        {
            Levels& ghost;
            Levels& peak;
            Times& peakHoldUntil;
            float& decayingMax;
        };

        // One poll at time now (ms) with the processor's published band energies. An energy
        // that is negative or not finite counts as silence. True when any band
        // carried signal.
        static bool step (State state, const Levels& energies, double now) noexcept;

        // The ghost level a band aims at: sqrt (energy / norm) within 0..1.
        static float target (float energy, float norm) noexcept;

        // Whether a bar's shown ghost or peak (-1 hides the mark; an absent
        // property counts as -1) should be written over the stored one: on a
        // change of 0.001 or more, or when it falls exactly to 0.
        static bool shouldShow (double stored, double shown) noexcept;
    };
}
