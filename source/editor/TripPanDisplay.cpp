/*
 * Stores a pan position clamped to -1..1 and paints it as a framed strip with a faint centre line
 * and a 2-pixel marker, whose column comes from markerCentre.
 */
#include "TripPanDisplay.h"

#include <cmath>

namespace kelvane
{
void TripPanDisplay::setPanPosition (float position) noexcept
{
    // Comparisons with NaN are all false, so clamping alone would not remove it; NaN is sent to
    // the centre first.
    panPosition = std::isnan (position) ? 0.0f : juce::jlimit (-1.0f, 1.0f, position);
}

float TripPanDisplay::markerCentre (float innerWidth, float position) noexcept
{
    const float c = juce::jmax (innerWidth - 6.0f, 0.0f);
    // For innerWidth 100, c is 94: position -1 gives 5, 0 gives 51 and +1 gives 97, so the marker
    // stays 4 pixels inside each edge.
    return (c - 2.0f) * (position + 1.0f) / 2.0f + 5.0f;
}

void TripPanDisplay::paint (juce::Graphics& g)
{
    const float innerWidth = (float) juce::jmax (getWidth() - 2, 0);
    const float innerHeight = (float) juce::jmax (getHeight() - 2, 0);

    g.setColour (fillColour);
    g.fillRect (1.0f, 1.0f, innerWidth, innerHeight);
    g.setColour (lineColour);
    g.drawRect (1.0f, 1.0f, innerWidth, innerHeight, 1.0f);

    const float c = juce::jmax (innerWidth - 6.0f, 0.0f);
    const float d = juce::jmax (innerHeight - 6.0f, 0.0f);

    if (d > 0.0f)
    {
        g.setColour (lineColour.withAlpha ((juce::uint8) 0x73));
        // The centre line lands at roundToInt (c / 2 + 4), which is 51 for innerWidth 100, the
        // same column as the marker at position 0.
        g.fillRect ((float) juce::roundToInt (c / 2.0f + 4.0f), 4.0f, 1.0f, d);
    }

    // The position is kept within -1..1, so the marker stays inside.
    const float m = markerCentre (innerWidth, panPosition);
    g.setColour (lineColour);
    g.fillRect (m - 1.0f, 4.0f, 2.0f, d);
}
}
