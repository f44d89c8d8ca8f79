#pragma once

#include "Palettes.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace kelvane
{
    // Everything the window's painting reads, so it paints without the window.
    struct WindowPaintInputs
    {
        PaletteColours colours;
        int width = 960, height = 530;
        std::array<juce::Rectangle<int>, 48> bars;
        bool midiMode = false;
        bool keyboardShown = false;
        std::array<float, 48> retunedFrequencies {};
        std::array<float, 48> bandFrequencies {};
    };

    // The window below its children.
    void paintWindow (juce::Graphics& g, const WindowPaintInputs& inputs);

    // The CRT overlay (made into the cache when its size is not the window's)
    // and the roll bar, over every child; nothing while the CRT look is off.
    void paintWindowOverChildren (juce::Graphics& g, juce::Image& crtOverlayCache, bool crtOn, float rollBarPosition,
                                  juce::Colour foreground, int width, int height);

    // The frequency a band shows: in MIDI mode its retuned frequency, or the
    // MIDI grid's without one; else the default grid shifted by the "Shift"
    // choice (0 "-1 ST", 1 "OFF", 2 "+1 ST"; -1 when there is no "Shift").
    float bandFrequency (bool midiMode, const std::array<float, 48>& retuned, int shiftIndexOrMinus1, int band);
}
