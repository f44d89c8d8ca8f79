/*
 * Builds the expected host view of the parameters: 48 band rows first, then 22 fixed rows, 70 in
 * all. Each call returns a fresh vector.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kelvane::testing
{
    // The 70 parameters as a host sees them: in host order, with the version
    // hint, the default (normalised) and the text the default shows.
    struct ParameterRow
    {
        juce::String name;
        int versionHint;
        float defaultValue;
        juce::String defaultText;
    };

    inline std::vector<ParameterRow> parameterTable()
    {
        std::vector<ParameterRow> rows;

        // Names run from "Band 1" to "Band 48", each with default 0.5 shown as "50%", so the band
        // rows fill indices 0 to 47.
        for (int band = 1; band <= 48; ++band)
            rows.push_back ({ "Band " + juce::String (band), 1, 0.5f, "50%" });

        // Only "Oversampling" carries version hint 2; every other row carries 1.
        const ParameterRow rest[] = {
            { "Mix", 1, 1.0f, "100%" },
            { "Input", 1, 0.5f, "0.0 dB" },
            { "Output", 1, 0.5f, "0.0 dB" },
            { "Shift", 1, 0.5f, "OFF" },
            { "24 dB Oct", 1, 0.0f, "off" },
            { "Resonance", 1, 0.45f, "45%" },
            { "Trip Speed", 1, 0.18f, "0.09 Hz" },
            { "Trip Shape", 1, 0.0f, "0%" },
            { "Trip Intensity", 1, 0.0f, "0%" },
            { "Trip To Pan", 1, 0.0f, "0%" },
            { "Pan Odd", 1, 0.5f, "-" },
            { "Pan Even", 1, 0.5f, "-" },
            { "Band Bypass", 1, 0.0f, "off" },
            { "SoftClip", 1, 1.0f, "on" },
            { "DSPBypass", 1, 1.0f, "on" },
            { "Trip On", 1, 1.0f, "on" },
            { "Trip Phase", 1, 0.0f, "off" },
            { "RingMod", 1, 0.0f, "off" },
            { "Trip Sync", 1, 0.0f, "off" },
            { "Downsample", 1, 0.0f, "off" },
            { "MIDI Mode", 1, 0.0f, "off" },
            { "Oversampling", 2, 0.0f, "OFF" },
        };

        // Appending after the bands puts "Mix" at index 48 and "Oversampling" at index 69.
        rows.insert (rows.end(), std::begin (rest), std::end (rest));
        return rows;
    }
}
