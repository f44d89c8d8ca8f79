#include "editor/PixelFont.h"
#include "editor/RetroLookAndFeel.h"
#include "toolkit/TavricFonts.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

// In a namespace of its own: the test programs are unity builds.
namespace kelvane::retro_font_tests
{
using namespace kelvane::testing;

namespace
{
    const juce::Colour paper = juce::Colours::black;
    const juce::Colour ink = juce::Colours::white;

    struct RetroButtonCase
    {
        const char* text;
        const char* id;
        int width;
        float fontHeight;
    };

    // The button's inside, within its outline.
    juce::Image inside (const juce::Image& image)
    {
        return image.getClippedImage (image.getBounds().reduced (2)).createCopy();
    }
}

TEST (RetroFont, ATextButtonDrawsInThePixelFace)
{
    RetroLookAndFeel lookAndFeel;   // F white, S black

    const RetroButtonCase cases[] = {
        { "RANDOM", "", 80, 13.0f },
        { "-1 ST", "", 60, 10.0f },
        { "CLEAR", "ringModAction", 60, 10.0f },
        // Too wide for one line: squeezed and broken, still on the face.
        { "MADE WITH QUENNICK", "quennick", 50, 10.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::TextButton button (c.text);
        button.setComponentID (c.id);
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, c.width, 24);

        const auto drawn = paintToImage (button, 1.0f, paper);
        button.setLookAndFeel (nullptr);

        // The same text set directly in the shared face.
        const auto reference = paintToImage (c.width, 24, [&] (juce::Graphics& g)
                                             {
                                                 g.setColour (ink);
                                                 g.setFont (juce::Font (pixelTypeface()).withHeight (c.fontHeight));
                                                 g.drawFittedText (c.text, 0, 0, c.width, 24, juce::Justification::centred, 2);
                                             },
                                             paper);

        EXPECT_GT (countInk (inside (drawn), paper), 20);
        EXPECT_TRUE (imagesMatch (inside (drawn), inside (reference), 0));
    }
}

TEST (RetroFont, TheDefaultSansSerifFontLandsOnThePixelFace)
{
    RetroLookAndFeel lookAndFeel;
    const juce::Font plain (14.0f);
    ASSERT_EQ (plain.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    const auto resolved = tavric::resolveFont (lookAndFeel, plain);
    EXPECT_EQ (resolved.getTypefacePtr(), pixelTypeface());

    auto draw = [] (const juce::Font& font)
    {
        return paintToImage (120, 24, [&] (juce::Graphics& g)
                             {
                                 g.setColour (ink);
                                 g.setFont (font);
                                 g.drawText ("PIXEL 42", 0, 0, 120, 24, juce::Justification::centred, false);
                             },
                             paper);
    };

    const auto drawn = draw (resolved);
    EXPECT_GT (countInk (drawn, paper), 20);
    EXPECT_TRUE (imagesMatch (drawn, draw (juce::Font (pixelTypeface()).withHeight (14.0f)), 0));

    // Without the look it is the default look's font: nothing, with no font installed.
    EXPECT_EQ (countInk (draw (plain), paper), 0);
}

TEST (RetroFont, PopupMenuItemsDrawInThePixelFace)
{
    RetroLookAndFeel lookAndFeel;

    const auto drawn = paintToImage (160, 24, [&] (juce::Graphics& g)
                                     {
                                         lookAndFeel.drawPopupMenuItem (g, { 0, 0, 160, 24 }, false, true, false, false, false,
                                                                        "CRT Display", {}, nullptr, nullptr);
                                     },
                                     lookAndFeel.findColour (juce::PopupMenu::backgroundColourId));

    EXPECT_GT (countInk (drawn, juce::Colours::black), 20);
}

// A menu's section header draws in the face and colour its items draw in:
// the pixel face at the items' height, in the palette's bright tone.
TEST (RetroFont, PopupMenuSectionHeadersDrawInTheItemsFace)
{
    RetroLookAndFeel lookAndFeel;
    const juce::Colour bright (0xff3dc437), dark (0xff091808);
    lookAndFeel.setPaletteColours (bright, dark);

    const auto header = paintToImage (160, 30, [&] (juce::Graphics& g)
                                      {
                                          lookAndFeel.drawPopupMenuSectionHeaderWithOptions (g, { 0, 0, 160, 30 }, "MOVE TO",
                                                                                             juce::PopupMenu::Options());
                                      },
                                      dark);

    // The same text set directly in the items' face and colour, where the header puts it.
    const auto reference = paintToImage (160, 30, [&] (juce::Graphics& g)
                                         {
                                             g.setColour (bright);
                                             g.setFont (juce::Font (pixelTypeface()).withHeight (lookAndFeel.getPopupMenuFont().getHeight()));
                                             g.drawFittedText ("MOVE TO", 12, 0, 144, 24, juce::Justification::bottomLeft, 1);
                                         },
                                         dark);

    EXPECT_GT (countInk (header, dark), 20);
    EXPECT_TRUE (imagesMatch (header, reference, 0));
}
}
