/*
 * Tests the shared pixel typeface. The same instance must come back from every call, including two
 * threads asking at once, and it must be findable in the toolkit's registry by name and style.
 * Text drawn through pixelFont, through a font re-resolved by name via the toolkit look, and
 * through a Label under that look must all match the face's own rendering pixel for pixel.
 * Everything is drawn white on black into small images, and ink is counted against the black.
 */
#include "editor/PixelFont.h"
#include "toolkit/TavricFonts.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kelvane;
using namespace kelvane::testing;

namespace
{
    const juce::Colour paper = juce::Colours::black;
    const juce::Colour ink = juce::Colours::white;

    // Draws the text centred in a 120 x 24 white-on-black image; countInk against paper then
    // measures how much was drawn.
    juce::Image drawWith (const juce::Font& font, const juce::String& text = "PIXEL 42")
    {
        return paintToImage (120, 24, [&] (juce::Graphics& g)
                             {
                                 g.setColour (ink);
                                 g.setFont (font);
                                 g.drawText (text, 0, 0, 120, 24, juce::Justification::centred, false);
                             },
                             paper);
    }

    // The text as the shared pixel face itself draws it, the reference every
    // path must match.
    juce::Image drawnInPixelFace (float height, const juce::String& text = "PIXEL 42")
    {
        // Built from the typeface pointer itself, with no lookup by name.
        return drawWith (juce::Font (pixelTypeface()).withHeight (height), text);
    }
}

TEST (NoInstalledFonts, JuceSeesNoInstalledFamily)
{
    // With the font path redirected, JUCE finds no family and a named system font draws nothing,
    // so any ink in the other tests comes from the pixel face.
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().isEmpty());
    EXPECT_EQ (countInk (drawWith (juce::Font ("DejaVu Sans", 14.0f, juce::Font::plain)), paper), 0);
}

TEST (PixelFont, IsOneSharedFaceRegisteredUnderItsFamily)
{
    auto face = pixelTypeface();
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (pixelTypeface(), face);
    // The registry must return the same face for its name and style.
    EXPECT_EQ (tavric::TypefaceRegistry::find (face->getName(), face->getStyle()), face);

    const auto font = pixelFont (14.0f);
    EXPECT_EQ (font.getTypefacePtr(), face);
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    EXPECT_EQ (font.getTypefaceName(), face->getName());
}

TEST (PixelFont, DrawsInkAtEveryHeightTheEditorUses)
{
    for (float height : { 9.0f, 10.0f, 13.0f, 14.0f })
    {
        SCOPED_TRACE (height);
        const auto drawn = drawWith (pixelFont (height));
        EXPECT_GT (countInk (drawn, paper), 20);
        // Tolerance 0: every pixel must equal the reference exactly.
        EXPECT_TRUE (imagesMatch (drawn, drawnInPixelFace (height), 0));
    }
}

TEST (PixelFont, AFontResolvedAgainByNameLandsOnTheRegisteredFace)
{
    // What JUCE does when a font has to find its typeface again: by name and
    // style, through a look-and-feel.
    const auto original = pixelFont (14.0f);
    // This font carries only the face's name, style and height, not its typeface pointer.
    const juce::Font byName (original.getTypefaceName(), original.getTypefaceStyle(), 14.0f);

    tavric::TavricLookAndFeel lookAndFeel;
    const auto resolved = tavric::resolveFont (lookAndFeel, byName);

    EXPECT_EQ (resolved.getTypefacePtr(), pixelTypeface());
    EXPECT_TRUE (imagesMatch (drawWith (resolved), drawnInPixelFace (14.0f), 0));
}

TEST (PixelFont, ALabelUnderTheToolkitLookDrawsInThePixelFace)
{
    tavric::TavricLookAndFeel lookAndFeel;
    juce::Label label ({}, "PIXEL 42");
    label.setLookAndFeel (&lookAndFeel);
    label.setFont (pixelFont (14.0f));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, ink);
    label.setBorderSize ({});
    label.setBounds (0, 0, 120, 24);

    const auto drawn = paintToImage (label, 1.0f, paper);
    // The look is removed before it goes out of scope.
    label.setLookAndFeel (nullptr);

    EXPECT_GT (countInk (drawn, paper), 20);
    EXPECT_TRUE (imagesMatch (drawn, drawnInPixelFace (14.0f), 0));
}

TEST (PixelFont, TwoThreadsAskingAtOnceGetTheSameFace)
{
    std::atomic<bool> go { false };
    juce::Typeface::Ptr first, second;
    // Both threads spin on go, so their first calls to pixelTypeface come as close together as
    // possible; equal pointers show that both got one face.
    std::thread a ([&] { while (! go) {} first = pixelTypeface(); });
    std::thread b ([&] { while (! go) {} second = pixelTypeface(); });
    go = true;
    a.join();
    b.join();

    EXPECT_EQ (first, second);
    EXPECT_EQ (first, pixelTypeface());
}
