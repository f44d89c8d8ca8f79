/*
 * Tests that the keyboard's C labels and the SHIFT button's text are drawn in the expected faces.
 * Each test paints the real component into an image and compares it pixel for pixel, with zero
 * tolerance, against a reference drawn directly in that face. Ink counts beforehand make sure the
 * compared images are not blank.
 */
#include "editor/BandKeyboard.h"
#include "editor/CycleButtons.h"
#include "editor/PixelFont.h"
#include "toolkit/TavricFonts.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace kelvane;
using namespace kelvane::testing;

namespace
{
    // Paper is the background each image is painted on, and ink is the label colour that gets
    // counted against it.
    const juce::Colour labelPaper = juce::Colours::black;
    const juce::Colour labelInk = juce::Colours::white;
}

// The keyboard's C labels with no font installed: labelInk, and exactly what the
// registered pixel face draws.
TEST (KeyboardFont, TheCLabelsDrawInThePixelFace)
{
    juce::MidiKeyboardState state;
    BandKeyboard keyboard (state);
    keyboard.setSize (862, 47);

    const juce::Rectangle<float> area { 0.0f, 0.0f, 15.12f, 47.0f };
    const auto drawKey = [&] (int note)
    {
        // Only the note number changes between calls, so any difference between two keys' images
        // comes from the label alone.
        return paintToImage (16, 47, [&] (juce::Graphics& g) { keyboard.drawWhiteNote (note, g, area, false, false, {}, {}); });
    };

    // C4 and D4 differ only by the label.
    const auto c4 = drawKey (60);
    const auto d4 = drawKey (62);
    // D4's colour at (8, 40) is label-free key paper, so more than 8 differing pixels in the
    // bottom strip means C4 drew a label.
    EXPECT_GT (countInk (c4, d4.getPixelAt (8, 40), 40, { 1, 34, 14, 13 }), 8);

    // An unlabelled D4 with "C4" drawn over it in the pixel face at height 9, in the bottom 13
    // pixels, should equal C4 exactly.
    const auto reference = paintToImage (16, 47, [&] (juce::Graphics& g)
                                         {
                                             keyboard.drawWhiteNote (62, g, area, false, false, {}, {});
                                             g.setColour (labelInk);
                                             g.setFont (juce::Font (pixelTypeface()).withHeight (9.0f));
                                             g.drawText ("C4", juce::Rectangle<float> (0.0f, 34.0f, 15.12f, 13.0f),
                                                         juce::Justification::centred, false);
                                         });
    EXPECT_TRUE (imagesMatch (c4, reference, 0));

    // And so in the whole keyboard.
    const auto whole = paintToImage (keyboard);
    // C4's rectangle locates its label strip within the whole keyboard, and the key's centre at y
    // 30, above the strip, supplies the paper colour.
    const auto key = keyboard.getRectangleForKey (60);
    EXPECT_GT (countInk (whole, whole.getPixelAt (juce::roundToInt (key.getCentreX()), 30), 40,
                         { juce::roundToInt (key.getX()) + 1, 34, 13, 12 }), 8);
}

// The SHIFT button's text under the toolkit's look, which draws button
// texts in its embedded Open Sans.
TEST (KeyboardFont, TheShiftTextUnderTheToolkitLookDraws)
{
    tavric::TavricLookAndFeel lookAndFeel;
    ChoiceCycleButton shift;
    shift.setLookAndFeel (&lookAndFeel);
    shift.setButtonText ("+1 ST");
    shift.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    shift.setColour (juce::TextButton::textColourOffId, labelInk);
    shift.setBounds (0, 0, 60, 24);

    const auto drawn = paintToImage (shift, 1.0f, labelPaper);
    // The font is taken while the look is still set, since it comes from the look.
    const auto font = lookAndFeel.getTextButtonFont (shift, 24);
    shift.setLookAndFeel (nullptr);

    EXPECT_GT (countInk (drawn, labelPaper), 20);

    // The same text drawn straight in the embedded face, where the look puts it.
    const auto reference = paintToImage (60, 24, [&] (juce::Graphics& g)
                                         {
                                             g.setColour (labelInk);
                                             g.setFont (tavric::makeOpenSansFont (font.getHeight()));
                                             // For a 24-high button, 24 / 8 + 2 gives an indent of
                                             // 5 unless the font is smaller, leaving a 50 by 16
                                             // text box at (5, 4).
                                             const int indent = juce::jmin (24 / 8 + 2, juce::roundToInt (font.getHeight()));
                                             g.drawText ("+1 ST", indent, 4, 60 - 2 * indent, 24 - 8, juce::Justification::centred, true);
                                         },
                                         labelPaper);
    EXPECT_TRUE (imagesMatch (drawn, reference, 0));
    // Comparing typeface pointers shows the look uses the embedded face itself, not merely a
    // similar one.
    EXPECT_EQ (font.getTypefacePtr(), tavric::makeOpenSansFont (font.getHeight()).getTypefacePtr());
}
