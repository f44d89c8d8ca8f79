#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane
{
    // The band field's geometry and the one-line readout, as plain functions
    // of the bars' bounds and the band's values, so the window's mouse
    // handlers and their tests share them.

    inline constexpr int bandFieldBandCount = 48;

    // The strip beside the outer bars that still belongs to them.
    inline constexpr int bandAreaMargin = 4;

    // Bars 0 and 47 together (the one that is not empty when the other is),
    // widened by the margin on both sides.
    juce::Rectangle<int> bandAreaOf (juce::Rectangle<int> firstBar, juce::Rectangle<int> lastBar);

    // The band under x: the span from bar 0's left to bar 47's right cut into
    // 48 equal parts, clamped to 0..47, so the margins give the outer bars.
    int bandIndexOf (int x, juce::Rectangle<int> firstBar, juce::Rectangle<int> lastBar);

    // The level a press at height y gives: 1 at the bar's top, 0 at its
    // bottom edge, clamped to 0..1.
    double bandLevelOf (int y, juce::Rectangle<int> firstBar);

    // The nearest MIDI note (A4 = 69) of a frequency, halves to even; below
    // 1 Hz (and a NaN) counts as 1 Hz.
    int nearestMidiNote (float hz);

    // "A1", "C#4", "C-4": the note's name and its octave (note 60 is C4).
    juce::String midiNoteName (int note);

    // A level as a whole percentage, halves to even; NaN reads 0.
    int levelPercent (double level);

    // BAND 1 - FREQ: 55.0 HZ (A1) - LEVEL 50%. The band (0-based) is clamped
    // to 0..47; the frequency keeps one decimal and never a "k" (that form is
    // the strip under the bars'); a frequency no band can have (not finite,
    // negative) reads 0.0.
    juce::String bandReadoutText (int band, float hz, double level);

    // Moving the ODD knob (parity 1) dims the even-index bands, EVEN (parity
    // 0) the odd-index ones.
    constexpr bool isDimmedByPan (int band, int parity) noexcept { return (band & 1) != parity; }
}
