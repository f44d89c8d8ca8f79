#pragma once

#include <algorithm>
#include <cmath>

namespace kelvane
{
// Where the 48 bands sit and how sharp they are: the one home of the grid,
// the band edges, the note-to-band mapping and the section Qs.
namespace BandGrid
{
    constexpr int numBands = 48;

    // Default grid: 55 Hz, times 1.125 per band, moved by -1..+1 semitones.
    constexpr float defaultBase = 55.0f;
    constexpr float defaultStep = 1.125f;
    constexpr float lowestFrequency = 20.0f;
    constexpr float highestFrequency = 20000.0f;

    // sqrt (1.125): the edges lie halfway between grid steps, so on the
    // default grid one band's high edge is the next band's low edge.
    constexpr float edgeRatio = 1.0606601f;

    inline float defaultGridFrequency (int band, int shift) noexcept
    {
        const float f = defaultBase * std::pow (defaultStep, (float) band) * std::pow (2.0f, (float) shift / 12.0f);
        return std::clamp (f, lowestFrequency, highestFrequency);
    }

    // MIDI grid: notes 21 to 117 spread over the bands.
    inline float midiGridFrequency (int band) noexcept
    {
        const float b = (float) std::clamp (band, 0, numBands - 1);
        return 440.0f * std::pow (2.0f, (b * 96.0f / 47.0f + 21.0f - 69.0f) / 12.0f);
    }

    // Highest frequency a band reaches at a rate: below Nyquist, so the
    // prewarp never reaches the tangent's pole. The level compensation works
    // in double precision, the sections in single.
    constexpr double highestCutoff = 22000.0;

    inline double frequencyLimitInDouble (double sampleRate) noexcept
    {
        return std::min (highestCutoff, (sampleRate - 2.0) * 0.5);
    }

    inline float frequencyLimit (double sampleRate) noexcept
    {
        return std::min ((float) highestCutoff, (float) ((sampleRate - 2.0) * 0.5));
    }

    inline float lowEdge (float centre) noexcept  { return std::clamp (centre / edgeRatio, lowestFrequency, highestFrequency); }
    inline float highEdge (float centre) noexcept { return std::clamp (centre * edgeRatio, lowestFrequency, highestFrequency); }

    inline float noteFrequency (int note) noexcept
    {
        return (float) (440.0 * std::pow (2.0, (note - 69) / 12.0));
    }

    // The band a played note opens: on the MIDI grid by note number, otherwise
    // the nearest step of the shifted default grid; ties go to the even band.
    inline int bandForNote (int note, bool midiGrid, int shift) noexcept
    {
        float position;

        if (midiGrid)
        {
            position = (float) (note - 21) * 47.0f / 96.0f;
        }
        else
        {
            const float base = std::clamp (defaultBase * std::pow (2.0f, (float) std::clamp (shift, -1, 1) / 12.0f),
                                           lowestFrequency, highestFrequency);
            position = std::log (noteFrequency (note) / base) / std::log (defaultStep);
        }

        return std::clamp ((int) std::lrint ((double) position), 0, numBands - 1);
    }

    // Resonance 0..1 gives q 0.1..10 on a log scale.
    inline double resonanceQ (double resonance) noexcept
    {
        return std::pow (10.0, resonance * 2.0 - 1.0);
    }

    // The first and second sections' share of q. The sections take them in
    // single precision; the level compensation's response tables in double.
    constexpr float firstSectionFactor = 0.8148f;
    constexpr float secondSectionFactor = 0.80639994f;
    constexpr double firstSectionFactorInDouble = 0.8148;
    constexpr double secondSectionFactorInDouble = 0.8064;

    // 1 / (gain of one high-pass and one low-pass second section at the band
    // centre), from the prewarped centre and edges: the steep path peaks at unity.
    inline float peakNormalisation (float centre, float low, float high, float secondQ) noexcept
    {
        const float c = centre, l = low, h = high;
        const float hp = c * c / std::hypot (l * l - c * c, l * c / secondQ);
        const float lp = h * h / std::hypot (h * h - c * c, h * c / secondQ);
        const float product = hp * lp;
        return product > 0.0f ? 1.0f / product : 1.0f;
    }
}
}
