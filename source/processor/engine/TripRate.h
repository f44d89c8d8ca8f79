#pragma once

#include <cmath>

// The Trip modulator's rate, shared by the parameter texts and the audio side
// so that what the user reads is what runs.
namespace kelvane::trip
{
    inline constexpr int numSyncDivisions = 26;

    inline constexpr const char* syncDivisionNames[numSyncDivisions] = {
        "64 BARS", "32 BARS", "16 BARS", "8 BARS", "4 BARS", "3 BARS", "2 BARS", "1 BAR",
        "1/2D", "1/1T", "1/2", "1/4D", "1/2T", "1/4", "1/8D", "1/4T", "1/8", "1/16D",
        "1/8T", "1/16", "1/32D", "1/16T", "1/32", "1/64D", "1/32T", "1/64"
    };

    // Length of each division in bars of four beats.
    inline constexpr double syncDivisionBars[numSyncDivisions] = {
        64.0, 32.0, 16.0, 8.0, 4.0, 3.0, 2.0, 1.0,
        0.75, 2.0 / 3.0, 0.5, 0.375, 1.0 / 3.0, 0.25, 0.1875, 1.0 / 6.0, 0.125, 0.09375,
        1.0 / 12.0, 0.0625, 0.046875, 1.0 / 24.0, 0.03125, 0.0234375, 1.0 / 48.0, 0.015625
    };

    // Division for a normalised Trip Speed value: value x 25 in single
    // precision, to the nearest integer with ties to even, within 0..25.
    inline int syncDivisionIndex (float normalisedSpeed) noexcept
    {
        const float scaled = normalisedSpeed * 25.0f;

        if (! (scaled > 0.0f))
            return 0;

        if (scaled >= 25.0f)
            return 25;

        return (int) std::nearbyint (scaled); // the default rounding mode: ties to even
    }

    // The fastest the modulator runs when synced to a host tempo: far beyond
    // any music, and slow enough that the phase never jumps by more whole
    // cycles per sample than its count can take.
    inline constexpr double maximumSyncedRateHz = 1.0e6;

    // Free-running rate in Hz: logarithmic from 0.01 Hz to 2000 Hz.
    inline float freeRateHz (float normalisedSpeed) noexcept
    {
        return std::exp (std::log (0.01f) + normalisedSpeed * (std::log (2000.0f) - std::log (0.01f)));
    }
}
