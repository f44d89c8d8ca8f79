/*
 * Checks that the painted window's level scale, frequency marks and section titles match, pixel
 * for pixel, the same text drawn alone in the pixel typeface. windowInputs builds the window's
 * paint inputs, inPixelFace redraws one text over a box filled with its paper colour, and sameIn
 * compares two images inside an area. Each text must also carry some ink, so a blank draw on both
 * sides cannot pass.
 */
#include "editor/PixelFont.h"
#include "editor/WindowPainting.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace window_painting_font_tests
{
    using namespace kelvane;
    using namespace kelvane::testing;

    constexpr int W = 960, H = 530;
    const juce::Colour B (0xff101010), S (0xff000000), F (0xffffffff);

    WindowPaintInputs windowInputs (bool midiMode)
    {
        WindowPaintInputs inputs;
        inputs.colours = { B, S, F };
        inputs.bars = bandBarBounds (midiMode);
        inputs.midiMode = midiMode;

        // Every band's frequency comes from bandFrequency with choice index 1, the window's rule,
        // so the marks read the default grid.
        for (int band = 0; band < 48; ++band)
            inputs.bandFrequencies[(size_t) band] = bandFrequency (midiMode, inputs.retunedFrequencies, 1, band);

        return inputs;
    }

    // The text drawn straight in the registered pixel face, as the window places it.
    juce::Image inPixelFace (const juce::String& text, juce::Rectangle<int> box, float height, juce::Justification justification,
                             juce::Colour ink, juce::Colour paper)
    {
        return paintToImage (W, H, [&] (juce::Graphics& g)
                             {
                                 // Filling the box first gives the reference the same background
                                 // the window has under the text, which an exact match needs.
                                 g.setColour (paper);
                                 g.fillRect (box);
                                 g.setColour (ink);
                                 g.setFont (juce::Font (pixelTypeface()).withHeight (height));
                                 g.drawText (text, box, justification, false);
                             },
                             paper);
    }

    bool sameIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        // Tolerance 0 means any differing pixel in the area fails.
        return imagesMatch (a.getClippedImage (area), b.getClippedImage (area), 0);
    }
}

using namespace window_painting_font_tests;

// With no font installed, the level scale, the frequency marks and the
// section titles draw, and draw exactly what the pixel face gives.
TEST (WindowPaintingFont, ScaleMarksAndTitlesDrawInThePixelFace)
{
    // MIDI mode off gives the 266-pixel bars, hence levelScaleTexts (266) below.
    const auto inputs = windowInputs (false);
    const auto image = paintToImage (W, H, [&] (juce::Graphics& g) { paintWindow (g, inputs); });

    for (const auto& text : levelScaleTexts (266))
    {
        SCOPED_TRACE (text.text);
        // More than eight pixels must stand out from the background, so text missing from both
        // images cannot pass on the match alone.
        EXPECT_GT (countInk (image, B, 40, text.box), 8);
        EXPECT_TRUE (sameIn (image, inPixelFace (text.text, text.box, 13.0f, juce::Justification::centredRight, F, B), text.box));
    }

    for (const auto& mark : frequencyMarks (inputs))
    {
        SCOPED_TRACE (mark.text);
        ASSERT_TRUE (mark.text.isNotEmpty());
        const auto area = mark.box.withLeft (std::max (mark.box.getX(), 44));   // clear of the scale's "0"
        EXPECT_GT (countInk (image, B, 40, area), 8);
        EXPECT_TRUE (sameIn (image, inPixelFace (mark.text, mark.box, 13.0f, juce::Justification::centred, F, B), area));
    }

    for (const auto& header : sectionHeaders)
    {
        SCOPED_TRACE (header.title);
        const auto inner = header.box().reduced (1);   // clear of the rounded corners
        EXPECT_GT (countInk (image, F, 40, inner), 8);
        // Titles are secondary ink on the foreground bar at height 11, unlike the 13-high scale
        // and marks.
        EXPECT_TRUE (sameIn (image, inPixelFace (header.title, header.box(), 11.0f, juce::Justification::centred, S, F), inner));
    }
}
