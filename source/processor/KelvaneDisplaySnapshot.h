#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace kelvane
{
    class BandFilterEngine;

    // What the processor publishes for the editor to show, and the rules that
    // turn it into what is shown: the levels the bands play at, the Trip's
    // pan and depth, the analysis, the frequencies played notes retuned the
    // bands to, and the ring-mod set. The audio thread writes with relaxed
    // atomic stores; any thread reads, one value at a time, without a lock.
    class KelvaneDisplaySnapshot
    {
    public:
        static constexpr int numBands = 48;
        static constexpr uint64_t allBandsMask = (uint64_t (1) << numBands) - 1;
        using PhaseOrder = std::array<int, numBands>;

        KelvaneDisplaySnapshot (const BandFilterEngine& engineToShow, const std::atomic<uint64_t>& ringModBandsToShow) noexcept
            : engine (engineToShow), ringModBands (ringModBandsToShow)
        {
        }

        //==============================================================================
        // A band's level: its value v (0..1) plays at v * v * 0.99, so the
        // level a band plays at shows as the value that gives it.
        static constexpr float fullLevel = 0.99f;

        static float levelOfBandValue (float value) noexcept
        {
            return juce::jlimit (0.0f, 1.0f, value * value * fullLevel);
        }

        static float bandValueOfLevel (float level) noexcept
        {
            return std::sqrt (unitOrZero (level / fullLevel));
        }

        // The bar of a band: its value, or in MIDI Mode the value the level the
        // notes give it stands for; moved by the Trip while its depth shows.
        float shownBandLevel (int band, float bandValue, bool midiMode, float depth) const noexcept;

        // The Trip's depth (not a number: 0) and its pan, -1..1 (not a number: 0).
        float tripDepth() const noexcept;
        float tripPan() const noexcept;

        // A band's analysed energy, as the engine smooths it.
        float analysis (int band) const noexcept;

        // The frequency a held note retuned the band to; 0 for none or for a
        // value that is not finite.
        float retunedFrequency (int band) const noexcept;
        std::array<float, numBands> retunedFrequencies() const noexcept;

        // The bands chosen for ring modulation.
        uint64_t ringModSet() const noexcept { return ringModBands.load (std::memory_order_relaxed) & allBandsMask; }

        // The order in which the Trip's phases reach the bands.
        PhaseOrder phaseOrder() const noexcept;

        // A band's centre on the MIDI-note grid, and on the default grid shifted
        // by -1, 0 or +1 semitone.
        static float midiGridFrequency (int band) noexcept;
        static float shiftedGridFrequency (int band, int shift) noexcept;

        //==============================================================================
        // Audio thread: what the played notes retuned a band to (0 for none).
        void publishRetunedFrequency (int band, float frequency) noexcept
        {
            auto& published = retunedFrequencyValues[(size_t) band];

            if (published.load (std::memory_order_relaxed) != frequency)
                published.store (frequency, std::memory_order_relaxed);
        }

    private:
        static float unitOrZero (float value) noexcept
        {
            return juce::jlimit (0.0f, 1.0f, std::isnan (value) ? 0.0f : value);
        }

        const BandFilterEngine& engine;
        const std::atomic<uint64_t>& ringModBands;
        std::array<std::atomic<float>, numBands> retunedFrequencyValues {};

        JUCE_DECLARE_NON_COPYABLE (KelvaneDisplaySnapshot)
    };
}
