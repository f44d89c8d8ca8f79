#include "BandReadout.h"

#include <cfloat>
#include <cmath>

namespace kelvane
{
juce::Rectangle<int> bandAreaOf (juce::Rectangle<int> firstBar, juce::Rectangle<int> lastBar)
{
    // getUnion gives the other one when either is empty.
    const auto both = firstBar.getUnion (lastBar);
    return { both.getX() - bandAreaMargin, both.getY(), both.getWidth() + 2 * bandAreaMargin, both.getHeight() };
}

int bandIndexOf (int x, juce::Rectangle<int> firstBar, juce::Rectangle<int> lastBar)
{
    // In float, as the field is drawn; also no int overflow at the far ends.
    const float bandWidth = ((float) lastBar.getRight() - (float) firstBar.getX()) / (float) bandFieldBandCount;

    // Bars laid out backwards or not at all: nothing to cut into bands.
    if (! (bandWidth > 0.0f))
        return 0;

    const float index = std::floor (((float) x - (float) firstBar.getX()) / bandWidth);
    return (int) juce::jlimit (0.0f, (float) (bandFieldBandCount - 1), index);
}

double bandLevelOf (int y, juce::Rectangle<int> firstBar)
{
    // A bar with no height has only a top: at or above it is full, below it empty.
    if (firstBar.getHeight() <= 0)
        return y <= firstBar.getY() ? 1.0 : 0.0;

    const double level = 1.0 - ((double) y - (double) firstBar.getY()) / (double) firstBar.getHeight();
    return juce::jlimit (0.0, 1.0, level);
}

int nearestMidiNote (float hz)
{
    // Written so that a NaN becomes 1 Hz too; infinity stops at the largest float.
    const double f = hz >= 1.0f ? (double) juce::jmin (hz, FLT_MAX) : 1.0;
    return (int) std::nearbyint (12.0 * std::log2 (f / 440.0) + 69.0);
}

juce::String midiNoteName (int note)
{
    static constexpr const char* names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    const int inOctave = ((note % 12) + 12) % 12;
    const int octave = (note - inOctave) / 12 - 1; // floor, also below zero
    return juce::String (names[inOctave]) + juce::String (octave);
}

int levelPercent (double level)
{
    if (std::isnan (level))
        return 0;

    // Far beyond what a level can be, and still an int.
    return (int) std::nearbyint (juce::jlimit (-1.0e6, 1.0e6, level * 100.0));
}

juce::String bandReadoutText (int band, float hz, double level)
{
    const int shownBand = juce::jlimit (0, bandFieldBandCount - 1, band);
    const float shownHz = std::isfinite (hz) && hz >= 0.0f ? hz : 0.0f;

    return "BAND " + juce::String (shownBand + 1)
         + " - FREQ: " + juce::String ((double) shownHz, 1)
         + " HZ (" + midiNoteName (nearestMidiNote (shownHz)) + ")"
         + " - LEVEL " + juce::String (levelPercent (level)) + "%";
}
}
