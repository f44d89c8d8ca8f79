/*
 * Paints the loading overlay and runs its dot animation. The timer callback grows the dot string
 * and repaints. paint draws the veil, the caption and dots meeting 50 px right of the centre, and
 * a dashed frame 7 px inside the edges.
 */
#include "LoadingOverlay.h"

#include "TavricFonts.h"

#include "ground/HiddenText.h"

namespace tavric
{
juce::String getLoadingCaption()
{
    static constexpr HiddenText hidden ("LOADING");
    // Revealed once, on the first call; every later call returns the same string.
    static const juce::String caption = hidden.reveal();
    return caption;
}

void LoadingOverlay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const juce::Colour ink (0xff3d3d3d);

    g.fillAll (juce::Colour (0x8cc9c9c9));

    g.setFont (resolveFont (*this, juce::Font (50.0f)));
    g.setColour (ink);
    // The caption's box ends at w/2 + 50, where the dots' box begins, so the caption and dots meet
    // there. Both are 50 high and centred vertically at h/2 - 25.
    g.drawText (getLoadingCaption(), 0, h / 2 - 25, w / 2 + 50, 50, juce::Justification::centredRight, true);
    g.drawText (dots, w / 2 + 50, h / 2 - 25, w / 2, 50, juce::Justification::centredLeft, true);

    const float dashes[] = { 12.0f, 12.0f };
    const float l = 7.0f, t = 7.0f, r = (float) w - 7.0f, b = (float) h - 7.0f;

    for (auto& line : { juce::Line<float> (l, t, r, t), juce::Line<float> (r, t, r, b),
                        juce::Line<float> (r, b, l, b), juce::Line<float> (l, b, l, t) })
        g.drawDashedLine (line, dashes, 2, 5.0f);
}

void LoadingOverlay::timerCallback()
{
    dots += ".";

    // The dots run "", ".", "..", "...". The fourth dot makes the length 4, which clears the
    // string, so the cycle has four steps.
    if (dots.length() > 3)
        dots.clear();

    repaint();
}
}
